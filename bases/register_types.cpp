/*
 * Makes the component classes of the bases known to the engine's registry, each under a string
 * equal to its class name. It is a single function that adds eleven types to the registry it is
 * handed, keeps no state and creates no component.
 */
#include "core/registration.h"

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/building_slot.h"
#include "bases/offline_production.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"

namespace korvel {

void RegisterBasesTypes(engine::ComponentRegistry& r) {
  r.Add<ResourceWallet>("ResourceWallet");
  r.Add<ResearchEffectManager>("ResearchEffectManager");
  r.Add<BaseController>("BaseController");
  r.Add<BuildingSlotController>("BuildingSlotController");
  r.Add<BuildingSlotPlaneController>("BuildingSlotPlaneController");
  r.Add<BuildController>("BuildController");
  r.Add<OfflineProduction>("OfflineProduction");
  r.Add<BuildingModel>("BuildingModel");
  r.Add<BuildingPropRemover>("BuildingPropRemover");
  r.Add<BuildingSupportContainer>("BuildingSupportContainer");
  r.Add<BuildingOrderManager>("BuildingOrderManager");
}

}  // namespace korvel

/*
 * Switches a production building between two conveyors, depending on whether a second building is
 * active. When this object's model is enabled, the activator building is checked: if it is already
 * active, the activated conveyor is used at once. Otherwise the inactive one is used and a
 * subscription waits for that building, then moves the items across and switches.
 */
#include "logistics/conveyor_activator.h"

#include "bases/building_model.h"
#include "buildings/production_building_tier1_controller.h"
#include "engine/core/component_registry.h"
#include "engine/core/object_refs.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/non_main_conveyor.h"
#include "save/savegame.h"

namespace korvel {

void ConveyorActivator::describe(engine::Fields& f) {
  f("ActivatedConveyorGO", ActivatedConveyorGO)("InactiveConveyorGO", InactiveConveyorGO)(
      "ActivatedConveyor", ActivatedConveyor)("InactiveConveyor", InactiveConveyor)(
      "ProductionBuilding", ProductionBuilding)("ActivatorBuilding", ActivatorBuilding);
}

void ConveyorActivator::Awake() {
  model = GetComponent<BuildingModel>();
  if (BuildingModel* m = model.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelEnabled(); });
}

void ConveyorActivator::OnDestroy() {
  modelEnabled_.Reset();
  buildingEnabled_.Reset();
}

void ConveyorActivator::Activate(bool activated) {
  if (ProductionBuildingTier1Controller* p = ProductionBuilding.get()) {
    p->Conveyor = activated ? ActivatedConveyor : InactiveConveyor;
  }
  if (engine::GameObject* go = InactiveConveyorGO.get()) go->SetActive(!activated);
  if (engine::GameObject* go = ActivatedConveyorGO.get()) go->SetActive(activated);
}

void ConveyorActivator::OnModelEnabled() {
  BuildingModel* activator = ActivatorBuilding.get();
  if (activator != nullptr && activator->enabled() && activator->gameObject()->activeInHierarchy()) {
    Activate(true);
    return;
  }
  Activate(false);
  // The model can be enabled more than once; a second subscription would run the switch twice for
  // one event.
  if (buildingEnabled_) return;
  buildingEnabled_ = Savegame::OnBuildingModelEnabled.Subscribe(
      [this](const std::string&, BuildingId id, BuildingModel* enabledModel) {
        // The event also reports other buildings, so the id alone is not enough: the model must be
        // this object's own activator.
        if (id != BuildingId::IronDriller || enabledModel == nullptr || enabledModel != ActivatorBuilding.get()) return;
        NonMainConveyor* from = InactiveConveyor.get();
        NonMainConveyor* to = ActivatedConveyor.get();
        // Items move over at their old distances before the switch, so goods under way carry on
        // along the new conveyor. With either conveyor missing, only the switch happens.
        if (from != nullptr && to != nullptr) {
          for (const auto& [item, distance] : from->RemoveAllItems()) to->AddItem(item, distance);
        }
        Activate(true);
      });
}

void FollowUpInserter::describe(engine::Fields& f) { f("Inserter", Inserter); }

void ConveyorFreeCheckerController::describe(engine::Fields& f) { f("Tubes", Tubes); }

void ConveyorFreeCheckerController::Start() {
  // The tubes start hidden, whatever state the scene gives them.
  if (engine::GameObject* tubes = Tubes.get()) tubes->SetActive(false);
}

}  // namespace korvel

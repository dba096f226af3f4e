#include "events/bug_farm_controller.h"

#include "bases/building_model.h"
#include "engine/core/component_registry.h"
#include "engine/core/object.h"

namespace korvel {

bool BugFarmController::HasFreeSlot() const {
  BuildingModel* model = GetComponent<BuildingModel>();
  BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
  if (record == nullptr || !record->BugFarm) return false;
  return static_cast<int>(record->BugFarm->Bugs.size()) < kBugSlots;
}

}  // namespace korvel

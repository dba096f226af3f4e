#include "ui/drone_rewards_popup.h"

#include "bases/building_model.h"
#include "ui/clickable_building.h"
#include "ui/popup_manager.h"

namespace korvel {

void DroneRewardsPopupController::SetValues(const Savegame::DroneReward& reward, PopupManager* manager,
                                            BuildingModel* droneHangarModel) {
  gains = reward.res;
  manager_ = manager;
  hangar_ = droneHangarModel;
  collected_ = false;
  ++shows;
}

void DroneRewardsPopupController::OnHide() {
  BuildingModel* hangar = hangar_.get();
  hangar_ = nullptr;
  if (hangar == nullptr) return;
  if (ClickableBuilding* clickable = ClickableOf(hangar)) clickable->Tap();
}

void BuildDroneRewardsPopup(DroneRewardsPopupController& popup, PopupManager&) {
  BuildGainsPopup(popup, "Drone rewards");
}

}  // namespace korvel

// DroneRewardsPopupController: the oldest reward of a finished drone mission (PopupType
// DroneRewards), opened by the HUD's drone-reward button (no hangar) or a hangar's menu. It holds
// the reward's resources until collected; opened from a hangar, closing taps that hangar again so
// its menu comes back.
#pragma once

#include "engine/core/ref.h"
#include "save/savegame.h"
#include "ui/gains_popup.h"

namespace korvel {

class BuildingModel;
class PopupManager;

class DroneRewardsPopupController : public GainsPopupController {
 public:
  void SetValues(const Savegame::DroneReward& reward, PopupManager* manager, BuildingModel* droneHangarModel);
  // Opened from a hangar: closing taps that hangar again, so its menu comes back.
  void OnHide() override;
  BuildingModel* hangar() const { return hangar_.get(); }

 private:
  engine::Ref<BuildingModel> hangar_;
};

void BuildDroneRewardsPopup(DroneRewardsPopupController& popup, PopupManager& popups);

}  // namespace korvel

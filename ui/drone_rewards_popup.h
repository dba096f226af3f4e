// DroneRewardsPopupController: the oldest reward of a finished drone mission (PopupType
// DroneRewards), opened by the HUD's drone-reward button (no hangar) or a hangar's menu. It
// focuses the camera on the reward's hangar, lists the resources and the artifacts, and holds them
// until collected (collect button, back key, or the video button, whose watched video doubles the
// resources first). Collecting credits the resources, stores the artifacts unseen, removes the
// reward from the save's queue and refreshes the HUD's badge. A close by another popup leaves the
// reward first in the queue, shown again next time. Opened from a hangar, closing taps that hangar
// again so its menu comes back.
#pragma once

#include <vector>

#include "engine/core/ref.h"
#include "save/savegame.h"
#include "ui/gains_popup.h"

namespace engine {
class Image;
}

namespace korvel {

class BuildingModel;
class KorvelStandardButton;
class PopupManager;

class DroneRewardsPopupController : public GainsPopupController {
 public:
  engine::Ref<engine::GameObject> ResourceLayoutGroup;
  engine::Ref<engine::GameObject> ArtifactDisplay;
  engine::Ref<engine::GameObject> ArtifactLayoutGroup;
  engine::Ref<KorvelStandardButton> VideoButton;

  void SetValues(const Savegame::DroneReward& reward, PopupManager* manager, BuildingModel* droneHangarModel);
  void OnVideoButton() { DoubleWithVideo(); }
  void DoubleResources() { TripleIt(); }
  void SaveAndClose() override;
  // Opened from a hangar: closing taps that hangar again, so its menu comes back.
  void OnHide() override;
  BuildingModel* hangar() const { return hangar_.get(); }
  const Savegame::DroneReward& activeReward() const { return activeReward_; }
  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  engine::Ref<BuildingModel> hangar_;
  Savegame::DroneReward activeReward_;
  std::vector<engine::Ref<ResourceDisplayController>> rows_;
  std::vector<engine::Ref<engine::Image>> tiles_;
};

void BuildDroneRewardsPopup(DroneRewardsPopupController& popup, PopupManager& popups);

}  // namespace korvel

// DroneHangarBuildingMenu: the drone hangar's sliding menu (MenuType DroneHangar). The player picks
// one of up to three unlocked destinations, sends the drone on a short, medium or long mission,
// watches its return time, calls it back at once for gems (free in the last 30 s), collects the
// queued rewards through the drone rewards popup and upgrades the hangar.
//
// The mission itself belongs to DroneHangarController; this menu starts it, reads its record and
// shortens it. A paid call-back moves the return time to now once: a second press before the
// hangar noticed the return finds no time left and pays nothing.
#pragma once

#include <vector>

#include "content/enums.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/effects.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/building_menu.h"

namespace korvel {

class DroneHangarController;
class KorvelStandardButton;
class ProgressBarController;
class UpgradePanelUpdater;

class DroneHangarBuildingMenu : public BuildingMenu {
 public:
  static constexpr int kFreeCallbackSeconds = 30;
  static constexpr int kDelayedCheckTries = 11;

  engine::Ref<engine::Text> Headline;
  engine::Ref<ProgressBarController> ProgressBar;
  engine::Ref<KorvelStandardButton> Button1, Button2, Button3;
  engine::Ref<engine::Text> DescriptionText;
  engine::Ref<engine::GameObject> InstantCallback;
  engine::Ref<engine::Text> InstantCallbackPrice;
  engine::Ref<engine::Image> InstantCallbackIcon;
  engine::Ref<engine::Button> CallbackButton;
  engine::Ref<engine::Text> CallbackButtonText;
  engine::Ref<engine::ShineEffect> CallbackButtonShinyEffect;
  engine::Ref<engine::GameObject> CollectReward;
  engine::Ref<engine::Text> CollectRewardText;
  engine::Ref<engine::Text> ArtifactChanceShort, ArtifactChanceMedium, ArtifactChanceLong;
  std::vector<engine::Ref<engine::Button>> AreaButtons;
  std::vector<engine::Ref<engine::Image>> AreaButtonBackgrounds;
  std::vector<engine::Ref<engine::Image>> AreaButtonPics;
  std::vector<engine::Ref<engine::Image>> LockedImages;
  std::vector<engine::Ref<engine::GameObject>> ResourceGroups;
  std::vector<engine::Ref<engine::Image>> ResourceIcons1, ResourceIcons2, ResourceIcons3;
  engine::Ref<UpgradePanelUpdater> UpgradePanel;

  // From the menu controller after the slide-in.
  void SetBuilding(BuildingModel* model, MenuController*) override { SetHangarModel(model); }
  void SetHangarModel(BuildingModel* model);
  void OnHide() override;

  void ShortMission();
  void MediumMission();
  void LongMission();
  void OnAreaButton1() { SelectArea(1); }
  void OnAreaButton2() { SelectArea(2); }
  void OnAreaButton3() { SelectArea(3); }
  void OnCallbackButton();
  void OnRewardButton();
  void UnfocusBuilding();
  void OnDroneReturn() { CheckButtons(); }
  void CheckButtons();
  bool CheckCallbackButtonStatus();
  void CheckAreaButtons();
  void ActivateAreaButtons();

  // One gem per started minute beyond the free last 30 seconds.
  static int CalcDroneCallbackPrice(int secondsOut);
  // Whole seconds until the shown hangar's drone returns; 0 at home or without a hangar.
  int SecondsOut() const;
  int selectedArea() const { return selectedArea_; }
  int lastPrice() const { return lastPrice_; }
  DroneHangarController* hangar() const { return droneHangar_.get(); }

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  void SelectArea(int area);
  void Takeoff(int minutes, DroneMissionType type);
  void WritePrice();
  engine::Routine CheckDroneReturnButtonDelayed();
  engine::Routine UpdateDroneCallbackPrice();

  engine::Ref<DroneHangarController> droneHangar_;
  engine::Subscription droneReturn_;
  engine::RoutineHandle priceRefresh_;
  bool priceRefreshRunning_ = false;
  int selectedArea_ = 1;
  int lastPrice_ = 0;
};

void BuildDroneHangarMenu(DroneHangarBuildingMenu& menu);

}  // namespace korvel

// PowerPlantMenuController: an energy building's sliding menu (MenuType PowerPlant): its icon and
// upgrade panel, two cycle arrows over the planet's nuclear plants, and the speed-boost button.
//
// The boost is a reward: the button serves a rewarded video and only a watched video starts the
// boost (Savegame::BoostSpeedFromAd for the planet's AdBoostDuration), as every other boost of the
// game is given. While a boost runs the button gives way to its countdown, hours kept.
//
// A shown energy building that is not one of the nuclear plants (a solar panel) is not in the
// cycling list; the arrows then go to the list's first plant forward and its last backward.
#pragma once

#include <vector>

#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/building_menu.h"

namespace korvel {

class ClickableBuilding;
class KorvelStandardButton;
class UpgradePanelUpdater;

class PowerPlantMenuController : public BuildingMenu {
 public:
  engine::Ref<UpgradePanelUpdater> UpgradePanel;
  engine::Ref<engine::Image> BuildingIcon;
  engine::Ref<KorvelStandardButton> AdBoostButton;
  engine::Ref<engine::Text> ActiveDuration;
  engine::Ref<engine::GameObject> CycleButtons;
  engine::Ref<KorvelStandardButton> CycleNext;
  engine::Ref<KorvelStandardButton> CyclePrevious;

  void SetBuilding(BuildingModel* model, MenuController* menu) override { SetBuildingModel(model, menu); }
  void SetBuildingModel(BuildingModel* model, MenuController* menu);
  void SetupCycleButtons();
  void OnAdBoostButton();
  void OnCycleNext();
  void OnCyclePrevious();
  void OnHide() override;

  int thisBuildingsListIndex() const { return thisBuildingsListIndex_; }
  size_t cyclingCount() const { return allClickablesForCycling_.size(); }

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  void Cycle(bool forward);

  engine::Ref<MenuController> menu_;
  std::vector<engine::Ref<ClickableBuilding>> allClickablesForCycling_;
  int thisBuildingsListIndex_ = -1;
};

void BuildPowerPlantMenu(PowerPlantMenuController& menu);

}  // namespace korvel

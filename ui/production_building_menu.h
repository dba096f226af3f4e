// ProductionBuildingMenu: the sliding menu of every producing building. The menu controller owns
// four instances (tier-1, tier-2, harvester station, bug farm), each with its own layout, and binds
// one to a building when its menu slides in.
//
// Pure presentation: every number comes from the building's save record, ResearchEffectManager,
// the content store and the wallet; every purchase goes through the building's BaseController.
// Optional elements a layout leaves out are skipped. While the menu object is active it refreshes
// the cycle progress, the overcharge and (tier-2) the input stocks every frame.
//
// Binding (SetProductionBuildingModel) subscribes to the wallet, the end of an anomaly and the
// robot-arm price; OnHide, which the menu controller calls on every closing of the menus, drops
// them and unfocuses the building. The model stays bound after a hide so the texts stay as shown.
//
// Tier-2 inputs go through the building's ProductionBuildingTier2Controller (its start check and
// storage listeners run); a building without one gets them straight into its record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bases/resource_wallet.h"
#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/effects.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"  // before selectable.h, which needs it complete
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/building_menu.h"

namespace korvel {

class ClickableBuilding;
class KorvelStandardButton;
class PriceDisplayNew;
class ProgressBarController;
class ResourceDisplayController;

class ProductionBuildingMenu : public BuildingMenu {
 public:
  static constexpr float kRobotArmSoundVolume = 1.8f;

  // ---- scene elements -------------------------------------------------------------------------
  engine::Ref<engine::Text> Headline;
  engine::Ref<engine::Text> Description;
  engine::Ref<engine::Text> Level;
  engine::Ref<engine::Image> BuildingIcon;
  engine::Ref<engine::Image> OutputIcon;
  engine::Ref<engine::Text> OutputAmount;
  engine::Ref<engine::Text> ProductionDurationText;
  engine::Ref<ProgressBarController> ProgressBar;
  engine::Ref<ProgressBarController> OverchargeBar;
  engine::Ref<engine::Image> InputIcon1, InputIcon2;
  engine::Ref<engine::Text> InputAmount1Text, InputAmount2Text;
  engine::Ref<engine::Image> StorageResourceIcon1, StorageResourceIcon2;
  engine::Ref<engine::Text> LoadedAmount1, LoadedAmount2;
  engine::Ref<ProgressBarController> StorageProgressBar1, StorageProgressBar2;
  std::vector<engine::Ref<engine::GameObject>> OnlyOnMultiInput, OnlyOnSingleInput;
  engine::Ref<KorvelStandardButton> ChooseRecipeButton;
  engine::Ref<engine::GameObject> RobotArmPriceDisplay, RobotArmBoughtDisplay;
  engine::Ref<PriceDisplayNew> RobotArmPrice1;
  engine::Ref<engine::Button> RobotArmBuyButton;
  engine::Ref<engine::Text> RobotArmButtonText;
  engine::Ref<engine::ShineEffect> RobotArmBuyButtonShinyEffect;
  engine::Ref<engine::Slider> RobotArmSlider;
  engine::Ref<engine::Text> RobotArmPercentSliderValue;
  // The vehicle's load slots: one LoadBarSlotController per slot under this object.
  engine::Ref<engine::GameObject> HarvesterLoadBar;
  engine::Ref<engine::Text> HarvesterStatusText;
  engine::Ref<engine::GameObject> CycleButtons;
  engine::Ref<KorvelStandardButton> CycleNext, CyclePrevious;
  engine::Ref<engine::GameObject> LayoutParent;
  engine::Ref<engine::GameObject> UpgradePanel;
  engine::Ref<KorvelStandardButton> UpgradeButton;
  std::vector<engine::Ref<ResourceDisplayController>> UpgradeCosts;
  engine::Ref<engine::Text> UpgradeCurrentLevel;
  engine::Ref<engine::Text> UpgradeNextRewardLevel;
  engine::Ref<engine::Text> UpgradeNextRewardType;
  engine::Ref<engine::Text> UpgradeNextRewardOutput;
  engine::Ref<ProgressBarController> UpgradeProgressBar;

  // ---- called by the menu controller -----------------------------------------------------------
  void SetProductionBuildingModel(BuildingModel* model, MenuController* menu);
  void SetBuilding(BuildingModel* model, MenuController* menu) override { SetProductionBuildingModel(model, menu); }
  void OnHide() override;

  // ---- bound to the layout's controls ----------------------------------------------------------
  void BuyUpgrade();
  void OnBuyRobotArmButton();
  void OnFillButton1();
  void OnFillButton2();
  void OnChooseRecipeButton();
  void OnCycleNext();
  void OnCyclePrevious();

  // ---- subscriptions ---------------------------------------------------------------------------
  void OnWalletChange(ResourceType resource, int64_t oldValue, int64_t newValue);
  void OnAnomalyEnd();
  void RobotArmBuyButtonCanAfford(bool canAfford);
  void OnRobotArmSliderChanged(float value);

  // ---- state, read by tests and the state print ------------------------------------------------
  BuildingModel* model() const { return model_.get(); }
  const ProductionRecipeDefinition* activeRecipe() const { return activeRecipe_; }
  const std::vector<ClickableBuilding*> cyclingList() const;
  int thisBuildingsListIndex() const { return thisBuildingsListIndex_; }
  bool layoutRebuildPending() const { return layoutRebuildPending_; }

  void describe(engine::Fields& f) override;

 protected:
  void Start() override { Init(); }
  void Update() override;
  void OnDestroy() override;

 private:
  // Registers the menu's buttons that tutorial steps point at for this building.
  void RegisterTutorialTargets(const BuildingModel& building);
  void Init();
  void SetupRecipe(const ProductionRecipeDefinition* recipe);
  void UpdateUpgradeCostDisplay();
  void CheckUpgradeButtonStatus();
  void SetupCycleButtons();
  void SetupHarvesterStuff();
  void SetupBugFarm(BuildingModel& model);
  void OnHarvesterStatusChange(HarvesterState state);
  void UpdateHarvesterLoad();
  void UpdateStorageDisplay();
  void Fill(ResourceType item);
  void RebuildLayout();
  engine::Routine ResetLayoutDelayed();
  void WriteInputAmounts();
  BuildingType Type();
  void Unsubscribe();

  engine::Ref<BuildingModel> model_;
  const UpgradeRewardDefinition* upgradeDefinition = nullptr;
  engine::Ref<MenuController> menu_;
  bool initialized_ = false;
  const ProductionRecipeDefinition* activeRecipe_ = nullptr;
  float productionDuration = 0;
  float maxOvercharge = 10;
  std::vector<engine::Ref<ClickableBuilding>> allClickablesForCycling;
  int thisBuildingsListIndex_ = -1;
  ResourceWallet::Listener walletHandle;
  engine::Subscription anomalyEnd_;
  engine::Subscription robotArmAfford_;
  engine::Subscription sliderChanged_;
  HarvesterState lastHarvesterState = HarvesterState::Idle;
  // The direct children of LayoutParent that were shown when a rebuild hid them.
  std::vector<engine::Ref<engine::GameObject>> hiddenForRebuild_;
  bool layoutRebuildPending_ = false;
  engine::RoutineHandle rebuild_;
};

// The menu's screen for one production kind: header, cycle, overcharge, the kind's own sections
// (tier-2 recipe, stocks and robot arm; harvester vehicle) and the upgrade panel.
void BuildProductionMenu(ProductionBuildingMenu& menu, BuildingType kind);

}  // namespace korvel

// The upgrade section of the building menus: the costs of the next level, the current level, the
// next milestone with its reward and the progress towards it (or, for a nuclear building, the
// energy the next level adds), and the upgrade button.
//
// One computation serves every screen: the rows show BaseController::GetUpgradeCosts, the price
// the purchase pays; the milestone texts come from DescribeMilestone, which both the production
// menu and UpgradePanelUpdater call, so the two screens never disagree about the next reward.
// Past the last milestone (or without milestones) the section shows the top level as reached and
// a full bar; it never divides by an empty range.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bases/resource_wallet.h"
#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"

namespace korvel {

class BaseController;
class BuildingModel;
class KorvelStandardButton;
class ProgressBarController;
class ResourceDisplayController;

namespace ui {

// What the milestone texts and bar show for a building at a level.
struct MilestoneView {
  int level = 0;
  int last = 0;
  int next = 0;
  bool topReached = false;  // no milestone above the level
  std::string nextLevelText;
  std::string rewardTypeText;
  std::string rewardGainText;
  int barMax = 0;
  float barFill = 1.0f;
};

inline constexpr const char* kAllMilestonesReached = "All milestones reached";

// The milestone view of `model` at `level` under `upgrade`. A ResourceValue reward is the extra
// units per cycle the milestone brings (production at `next` minus at `next - 1`) for buildings
// with a recipe; for the others it is value x next / 100, rounded half to even.
MilestoneView DescribeMilestone(const UpgradeRewardDefinition& upgrade, int level, BuildingModel* model);

// The level the upgrade of `model` prices and raises: a nuclear building's own level, else the
// level of its kind.
int UpgradeLevelOf(BuildingModel* model);

// The base the model belongs to, or null.
BaseController* BaseOf(BuildingModel* model);

// Writes one row per cost entry (in order) and hides the rest; with no costs every row hides.
void WriteCostRows(const std::vector<engine::Ref<ResourceDisplayController>>& rows,
                   const std::optional<ResourceAmounts>& costs);

// Whether the wallet's map holds every cost resource at least in its amount. A resource the
// wallet never held fails even at a cost of 0; no costs (price list run out) fail too.
bool WalletCovers(const std::optional<ResourceAmounts>& costs);

}  // namespace ui

class UpgradePanelUpdater : public engine::Component {
 public:
  using OnUpgradeBoughtDelegate = engine::Event<>;

  std::vector<engine::Ref<ResourceDisplayController>> UpgradeCosts;
  engine::Ref<engine::Text> UpgradeCurrentLevel;
  engine::Ref<engine::Text> UpgradeNextRewardLevel;
  engine::Ref<engine::Text> UpgradeNextRewardType;
  engine::Ref<engine::Text> UpgradeNextRewardOutput;
  engine::Ref<ProgressBarController> UpgradeProgressBar;
  engine::Ref<engine::GameObject> EnergyUpgrade;
  engine::Ref<engine::Text> EnergyBonusOnUpgrade;
  engine::Ref<KorvelStandardButton> UpgradeButton;

  OnUpgradeBoughtDelegate OnUpgradeBought;

  void SetBuildingModel(BuildingModel* model);
  void BuyUpgrade();
  void UpdateDisplays();
  void CheckUpgradeButtonStatus();
  void OnWalletChange(ResourceType resource, int64_t oldValue, int64_t newValue);

  BuildingModel* model() const { return model_.get(); }
  void describe(engine::Fields& f) override;

 protected:
  void OnDisable() override { walletHandle.Reset(); }

 private:
  engine::Ref<BuildingModel> model_;
  const UpgradeRewardDefinition* upgradeDefinition = nullptr;
  ResourceWallet::Listener walletHandle;
};

}  // namespace korvel

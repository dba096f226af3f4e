// The bug farm's own section of the production building menu: one BugMenuSlotController row per
// farm slot (portrait, level, yield per cycle, production bar, feed bar, price and feed button) and
// the feed-all block that lifts every bug to the next multiple of five for one summed price.
// BugFarmMenuController sits beside the ProductionBuildingMenu on the bug farm's menu object; the
// menu calls Init when it is given a farm. Feeding and the prices belong to BugFarmController.
//
// The wallet subscription is one, held by its handle: a new Init drops the old one first, and
// OnHide and disabling drop it, so showing the menu again never adds a second listener.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace korvel {

class BugFarmController;
class BugFarmMenuController;
class BuildingModel;
class KorvelStandardButton;
class ProductionBuildingMenu;
class ProgressBarController;
class ResourceWallet;

class BugMenuSlotController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> BoughtContent, NotBoughtContent;
  engine::Ref<engine::Image> BugPortrait;
  std::string BugPortraitCaught = "UI/BugCaught", BugPortraitEmpty = "UI/BugEmpty";
  engine::Ref<engine::Text> BugPortraitEmptyText, LevelNumber, OutputAmount, FeedPriceText;
  engine::Ref<ProgressBarController> ProductionProgress, FeedProgress;
  engine::Ref<engine::Image> FeedPriceIcon;
  engine::Ref<KorvelStandardButton> FeedButton;

  int SlotIndex = -1;
  bool IsBought = false;
  float ProductionDuration = 0;

  void Init(int index, BuildingModel* model, ResourceWallet* wallet, BugFarmMenuController* menu);
  // -1 reads the wallet itself.
  void RefreshDisplay(int64_t walletAmount);
  void OnFeedButton();

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  engine::Ref<BuildingModel> model_;
  engine::Ref<BugFarmController> farm_;
  engine::Ref<ResourceWallet> wallet_;
  engine::Ref<BugFarmMenuController> menu_;
};

class BugFarmMenuController : public engine::Component {
 public:
  std::vector<engine::Ref<BugMenuSlotController>> Slots;
  engine::Ref<engine::Text> FeedAllCosts, FeedAllNextLevel;
  engine::Ref<engine::Image> FeedAllCostsIcon;
  engine::Ref<engine::GameObject> UpgradeAllContent;
  engine::Ref<KorvelStandardButton> UpgradeAllButton;

  ResourceType FeedAllCostResource = ResourceType::None;
  std::string ResourceHandle;

  void Init(BuildingModel* model);
  void RefreshDisplay(bool refreshSlots);
  void OnResourceChange(ResourceType resource, int64_t oldValue, int64_t newValue);
  void OnFeedAllButton();
  // Drops the wallet subscription (the menus closing, the object disabled).
  void OnHide();

  BugFarmController* Farm() const { return farm_.get(); }

  void describe(engine::Fields& f) override;

 protected:
  void OnDisable() override { OnHide(); }
  void OnDestroy() override { OnHide(); }

 private:
  engine::Ref<BuildingModel> model_;
  engine::Ref<BugFarmController> farm_;
  engine::Ref<ResourceWallet> wallet_;
};

// Builds the rows and the feed-all block under the menu's section parent and puts the controller
// beside the menu.
void BuildBugFarmSection(ProductionBuildingMenu& menu, engine::Transform* sections, float width);

}  // namespace korvel

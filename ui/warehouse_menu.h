// WarehouseMenuController: a storage building's sliding menu (MenuType Storage). One row per
// resource the storage handles shows the planet-wide offline storage limit of that resource and
// sells one more step for gems; two cycle arrows step through the storages of the unlocked bases.
//
// The step a row shows is the amount a purchase really adds to the limit (the bought step times
// BaseTotals::kOfflineStorageFactor), so the shown "+ X" and the rise of the limit agree.
#pragma once

#include <vector>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "ui/building_menu.h"

namespace korvel {

class ClickableBuilding;
class KorvelStandardButton;

class WarehouseStorageEntryController : public engine::Component {
 public:
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::Text> ResourceName;
  engine::Ref<engine::Text> CurrentStorage;
  engine::Ref<engine::Text> StorageIncrease;
  engine::Ref<engine::Text> PriceText;
  engine::Ref<engine::GameObject> LockedContent;
  engine::Ref<engine::GameObject> UnlockedContent;

  ResourceType Resource = ResourceType::None;
  int PremiumPrice = 0;

  void Setup(ResourceType res, int currentStorage);
  // Buys one step for PremiumPrice gems; a refused payment changes nothing.
  void OnButton();
  // What one bought step adds to the shown limit.
  static int StepSize();

  void describe(engine::Fields& f) override;
};

class WarehouseMenuController : public BuildingMenu {
 public:
  engine::Ref<engine::GameObject> EntriesParent;
  engine::Ref<engine::ScrollRect> scrollRect;
  engine::Ref<engine::GameObject> CycleButtons;
  engine::Ref<KorvelStandardButton> CycleNext;
  engine::Ref<KorvelStandardButton> CyclePrevious;
  std::vector<engine::Ref<WarehouseStorageEntryController>> Entries;

  void SetBuilding(BuildingModel* model, MenuController* menu) override;
  void SetUpEntries();
  void SetupCycleButtons();
  void OnCycleNext();
  void OnCyclePrevious();

  int thisBuildingsListIndex() const { return thisBuildingsListIndex_; }
  size_t cyclingCount() const { return allClickablesForCycling_.size(); }

  void describe(engine::Fields& f) override;

 private:
  engine::Ref<MenuController> menu_;
  std::vector<engine::Ref<ClickableBuilding>> allClickablesForCycling_;
  int thisBuildingsListIndex_ = -1;
};

void BuildWarehouseMenu(WarehouseMenuController& menu);

}  // namespace korvel

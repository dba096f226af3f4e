// DomeMenuController: the dome's sliding menu (MenuType Dome): the whole inventory as one plain
// list (the saved list itself is sorted, higher rarity first), the dome's equipped slots, its
// active effects, and cycle buttons to the domes of the other unlocked bases. It shares the tiles,
// slots and effect rows of the dome popup; a tap on a tile opens the artifact popup. Each opening
// rebuilds from the save and then marks every artifact seen (the tiles built keep their "new"
// badge until the next opening).
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "ui/building_menu.h"
#include "ui/korvel_standard_button.h"

namespace korvel {

class ArtifactInventoryItemController;
class ClickableBuilding;

class DomeMenuController : public BuildingMenu {
 public:
  engine::Ref<engine::GameObject> InventoryParent;
  std::vector<engine::Ref<engine::GameObject>> SlotParents;
  engine::Ref<engine::GameObject> ActiveEffectParent;
  engine::Ref<engine::GameObject> LayoutParent;
  engine::Ref<engine::GameObject> CycleButtons;
  // Shown in place of the tiles while the inventory is empty.
  engine::Ref<engine::GameObject> EmptyText;
  engine::Ref<KorvelStandardButton> CycleNext, CyclePrevious;
  // Opens this dome's popup (grouped inventory, show-all); the tutorial's hint target
  // "DomePopupButton".
  engine::Ref<KorvelStandardButton> DomePopupButton;

  std::vector<engine::Ref<ClickableBuilding>> allClickablesForCycling;
  int thisBuildingsListIndex = -1;

  void SetBuilding(BuildingModel* model, MenuController* menu) override;
  void OnCycleNext();
  void OnCyclePrevious();
  void OnOpenDomePopup();

  std::vector<ArtifactInventoryItemController*> InventoryTiles() const;
  void describe(engine::Fields& f) override;

 private:
  void rebuildInventory();
  void SetupCycleButtons();
  engine::Ref<MenuController> menu_;
};

void BuildDomeMenu(DomeMenuController& menu);

}  // namespace korvel

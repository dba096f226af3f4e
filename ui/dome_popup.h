// DomePopupController: the artifacts of one base (PopupType Dome), opened by a tap on a dome, by
// the HUD's dome button and on the next free frame after the artifact popup closes or a cycle
// button was used. Top down: the up to three artifacts equipped in this dome, the effects active
// through them, a show-all switch and the inventory grouped by the building each artifact boosts
// ("Other" last), as tiles; a tap on a tile opens the artifact popup. Without show-all only the
// artifacts that can act in this base are listed. The cycle buttons step through the domes of the
// unlocked bases. Each showing rebuilds everything from the save; closing marks every artifact
// seen. The first inventory tile of each showing is the tutorial's hint target 7.
#pragma once

#include <string>
#include <vector>

#include "content/enums.h"
#include "save/savegame.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/korvel_standard_button.h"
#include "ui/popup_controller.h"

namespace korvel {

class ArtifactInventoryItemController;
class BaseController;
class BuildingModel;
class ClickableBuilding;
class PopupManager;
class ToggleSwitchController;

class DomePopupController : public PopupController {
 public:
  static constexpr int kTutorialTargetSlot = 7;

  // The dome shown (the model).
  engine::Ref<BuildingModel> dome;
  engine::Ref<BaseController> homeBase;

  engine::Ref<engine::Text> Headline;
  engine::Ref<engine::GameObject> InventoryParent;
  std::string OtherCategoryIcon = "UI/OtherCategory";
  std::vector<engine::Ref<engine::GameObject>> SlotParents;
  engine::Ref<engine::GameObject> ActiveEffectParent;
  engine::Ref<engine::GameObject> LayoutParent;
  engine::Ref<ToggleSwitchController> ToggleShowAll;
  engine::Ref<engine::GameObject> CycleButtons;
  engine::Ref<KorvelStandardButton> CycleNext, CyclePrevious;
  engine::Ref<PopupManager> popups;

  std::vector<engine::Ref<ClickableBuilding>> allClickablesForCycling;
  int thisBuildingsListIndex = -1;

  void SetBuildingModel(BuildingModel* model);
  void OnCycleNext();
  void OnCyclePrevious();
  void OnToggleSwitchShowAll(bool newValue);

  // The inventory tiles in screen order, and the equipped ones in slot order.
  std::vector<ArtifactInventoryItemController*> InventoryTiles() const;
  std::vector<ArtifactInventoryItemController*> EquippedTiles() const;
  // The group headlines in screen order ("- empty -" when nothing is listed).
  std::vector<std::string> GroupHeadlines() const;

  void describe(engine::Fields& f) override;

 protected:
  void OnDisable() override;

 private:
  void rebuildInventory();
  void AddElements();
  void SetUpBuildingInventory(BuildingId building, std::vector<std::shared_ptr<Savegame::InventoryArtifact>> list);
  ArtifactInventoryItemController* setupArtifactItem(engine::Transform* parent, ArtifactId id, ArtifactRarity rarity,
                                                     bool isEquipped, bool isSeen, bool canFuse);
  void SetupCycleButtons();
  void Cycle(int step);

  engine::Subscription showAll_;
  bool firstTileRegistered_ = false;
};

void BuildDomePopup(DomePopupController& popup, PopupManager& popups);

}  // namespace korvel

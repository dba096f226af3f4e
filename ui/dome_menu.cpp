/*
 * Shows a dome's artifacts, its active effects and the arrows that step from dome to dome.
 * SetBuilding refreshes all of it: rebuildInventory makes the tiles anew and refills slots and
 * effects, then SetupCycleButtons fetches the list of domes. OnCycleNext and OnCyclePrevious work
 * from that stored list and index, so SetBuilding must come first. They hand the target to the
 * menu controller and do not refill this menu themselves. BuildDomeMenu lays out the panel and
 * sets the references the other methods work on.
 */
#include "ui/dome_menu.h"

#include <algorithm>

#include "bases/building_model.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"
#include "events/artifact_rules.h"
#include "save/savegame.h"
#include "ui/artifact_tile.h"
#include "ui/building_menu_parts.h"
#include "ui/clickable_building.h"
#include "ui/menu_controller.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

constexpr float kSpacing = 10.0f;

}  // namespace

void DomeMenuController::SetBuilding(BuildingModel* model, MenuController* menu) {
  // The steps after this read building, so the base call has to come first.
  BuildingMenu::SetBuilding(model, menu);
  menu_ = menu;
  rebuildInventory();
  SetupCycleButtons();
  if (KorvelStandardButton* open = DomePopupButton.get()) ui::RegisterHintTarget("DomePopupButton", open->gameObject());
}

void DomeMenuController::OnOpenDomePopup() {
  BuildingModel* model = building.get();
  KorvelSystem* system = KorvelSystem::Instance();
  IPopupManager* popups = system != nullptr ? system->Popups.get() : nullptr;
  if (model != nullptr && popups != nullptr) popups->ShowDomePopup(model);
}

void DomeMenuController::rebuildInventory() {
  if (engine::GameObject* parent = InventoryParent.get()) {
    for (auto* tile : parent->GetComponentsInChildren<ArtifactInventoryItemController>(true)) {
      // Switching the tile off first keeps it from showing beside the new ones should its removal
      // come only later.
      tile->gameObject()->SetActive(false);
      engine::Destroy(tile->gameObject());
    }
    // This is a reference, so the sort below reorders the savegame's own list, not a copy.
    auto& list = Savegame::GetArtifactInventory();
    // The stable sort lets artifacts that Compare ranks as equal keep their order from one opening
    // to the next.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return a && b && Savegame::InventoryArtifactComparer::Compare(*a, *b) < 0;
    });
    for (const auto& entry : list) {
      if (!entry) continue;
      ArtifactInventoryItemController* tile = ui::MakeArtifactTile(parent->transform(), entry->ID, entry->Rarity);
      tile->Setup(entry->ID, entry->Rarity, false, entry->Seen, artifacts::CanFuse(entry->ID, entry->Rarity, false));
      tile->SetDomeBuildingModel(building.get());
    }
    if (engine::GameObject* empty = EmptyText.get()) empty->SetActive(list.empty());
  }
  // Slots and effects stand outside the InventoryParent check, so they are refreshed even without
  // an inventory panel.
  ui::FillEquippedSlots(SlotParents, building.get());
  const int rows = ui::FillActiveEffects(ActiveEffectParent.get(), building.get());
  // With no effect rows the whole block is switched off, so that it does not show as an empty
  // section.
  if (engine::GameObject* effects = ActiveEffectParent.get()) effects->SetActive(rows > 0);
  if (engine::GameObject* layout = LayoutParent.get()) {
    // Runs after tiles and effect rows have changed, so the sections are placed for their new
    // content at once.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(engine::GetRectTransform(layout));
  }
  // Comes after the tiles have read entry->Seen; marked any earlier, new artifacts would look like
  // old ones.
  Savegame::MarkArtifactsAsSeen();
}

void DomeMenuController::SetupCycleButtons() {
  // The list and thisBuildingsListIndex belong together: the cycle handlers use the index to find
  // the current dome in this list.
  allClickablesForCycling = ui::DomeCycle(building.get(), thisBuildingsListIndex);
  // Cycling needs at least two domes; with one or none the arrows' container is hidden.
  const bool cycle = allClickablesForCycling.size() > 1;
  if (engine::GameObject* buttons = CycleButtons.get()) buttons->SetActive(cycle);
  if (!cycle) return;
  if (KorvelStandardButton* b = CycleNext.get()) b->SetActive(true);
  if (KorvelStandardButton* b = CyclePrevious.get()) b->SetActive(true);
}

void DomeMenuController::OnCycleNext() {
  const size_t n = allClickablesForCycling.size();
  MenuController* menu = menu_.get();
  if (n < 2 || menu == nullptr) return;
  const int from = thisBuildingsListIndex;
  // An index outside the list skips only the unfocusing; a target is still chosen below.
  if (from >= 0 && static_cast<size_t>(from) < n) {
    if (ClickableBuilding* c = allClickablesForCycling[static_cast<size_t>(from)].get()) c->Unfocus();
  }
  // CycleTarget gets the current index, the list's length and the direction, true for next and
  // false for previous.
  const int to = ui::CycleTarget(from, n, true);
  ClickableBuilding* target = allClickablesForCycling[static_cast<size_t>(to)].get();
  if (target == nullptr) return;
  engine::Log::Info("this one is " + std::to_string(from) + " opening " + std::to_string(target->OrderFlag));
  menu->OpenNextFrame(target, false);
}

void DomeMenuController::OnCyclePrevious() {
  const size_t n = allClickablesForCycling.size();
  MenuController* menu = menu_.get();
  if (n < 2 || menu == nullptr) return;
  const int from = thisBuildingsListIndex;
  if (from >= 0 && static_cast<size_t>(from) < n) {
    if (ClickableBuilding* c = allClickablesForCycling[static_cast<size_t>(from)].get()) c->Unfocus();
  }
  ClickableBuilding* target = allClickablesForCycling[static_cast<size_t>(ui::CycleTarget(from, n, false))].get();
  if (target == nullptr) return;
  // The old dome's Unfocus had to run before this: it also ends the camera's follow, so run later
  // it would act on the new focus.
  target->FocusOnThis();
  menu->OpenNextFrame(target, false);
}

// The false leaves inactive tiles out, so those that rebuildInventory has just switched off do not
// count.
std::vector<ArtifactInventoryItemController*> DomeMenuController::InventoryTiles() const {
  engine::GameObject* parent = InventoryParent.get();
  return parent != nullptr ? parent->GetComponentsInChildren<ArtifactInventoryItemController>(false)
                           : std::vector<ArtifactInventoryItemController*>{};
}

// Lists the references laid out with the panel. The cycle list, its index and menu_ are set again
// by each SetBuilding and are left out.
void DomeMenuController::describe(engine::Fields& f) {
  f("InventoryParent", InventoryParent)("SlotParents", SlotParents)("ActiveEffectParent", ActiveEffectParent)(
      "LayoutParent", LayoutParent)("CycleButtons", CycleButtons)("EmptyText", EmptyText)(
      "DomePopupButton", DomePopupButton)("CycleNext", CycleNext)("CyclePrevious", CyclePrevious);
}

void BuildDomeMenu(DomeMenuController& menu) {
  using namespace screen;
  constexpr float kHeight = kMenuMaxHeight;
  PrepareMenuPanel(menu.gameObject(), kHeight);
  Transform* root = menu.transform();
  TextAt("Headline", root, {0, 1}, {0, 1}, {16, -16}, {kMenuInner - 160, 56}, "Dome", 38, kGold);
  KorvelStandardButton* previous = nullptr;
  KorvelStandardButton* next = nullptr;
  // CycleArrows returns the container and hands both buttons back through raw pointers, hence the
  // two locals that are then copied into the fields.
  menu.CycleButtons = CycleArrows(root, &menu, &previous, &next);
  menu.CyclePrevious = previous;
  menu.CycleNext = next;

  // Begins 84 below the top and is kHeight - 100 high, which leaves 16 free at the bottom.
  GameObject* sections = Node("Sections", root, {0, 1}, {0, 1}, {16, -84}, {kMenuInner, kHeight - 100});
  auto* layout = sections->AddComponent<engine::VerticalLayoutGroup>();
  layout->SetSpacing(kSpacing);
  menu.LayoutParent = sections;
  Transform* s = sections->transform();

  GameObject* slots = Node("Slots", s, {0, 1}, {0, 1}, {0, 0}, {kMenuInner, 130});
  for (int i = 0; i < artifacts::kDomeSlots; ++i) {
    // The offsets from the centre run -150, 0, 150 for i = 0, 1, 2, so slots 130 wide stand 20
    // apart.
    GameObject* slot = Node("Slot" + std::to_string(i + 1), slots->transform(), {0.5f, 0.5f}, {0.5f, 0.5f},
                            {-150.0f + 150.0f * i, 0}, {130, 130});
    AddImage(slot, kTrack, nullptr, false);
    menu.SlotParents.emplace_back(slot);
  }
  GameObject* effects = Node("ActiveEffectParent", s, {0, 1}, {0, 1}, {0, 0}, {kMenuInner, 3 * 44});
  auto* effectLayout = effects->AddComponent<engine::VerticalLayoutGroup>();
  effectLayout->SetSpacing(4);
  menu.ActiveEffectParent = effects;
  // Hidden until rebuildInventory finds at least one active effect.
  effects->SetActive(false);

  GameObject* inventory =
      Node("InventoryParent", s, {0, 1}, {0, 1}, {0, 0}, {kMenuInner, kHeight - 100 - 130 - 132 - 30 - 100});
  auto* grid = inventory->AddComponent<engine::GridLayoutGroup>();
  grid->SetCellSize({ui::kArtifactTileSize, ui::kArtifactTileSize});
  grid->SetSpacing({kSpacing, kSpacing});
  menu.InventoryParent = inventory;
  // A child of root, not of Sections, so the vertical layout does not move it. It sits 386 below
  // the top, 20 under the inventory's start when the effects are shown (84 + 130 + 10 + 132 + 10 =
  // 366).
  GameObject* empty = Node("EmptyText", root, {0, 1}, {0, 1}, {16, -(84 + 130 + 132 + 40)}, {kMenuInner, 56});
  AddText(empty, "- empty -", kSmallFont, kDim);
  empty->SetActive(false);
  menu.EmptyText = empty;
  // The handler is given as a string, so renaming OnOpenDomePopup means changing this text too.
  KorvelStandardButton* open = SmallButton("DomePopupButton", root, {0.5f, 0}, {0.5f, 0}, {0, 16}, {360, 80},
                                           "Sort by building", &menu, "OnOpenDomePopup");
  open->EventID = "DomePopupButton";
  menu.DomePopupButton = open;
}

}  // namespace korvel

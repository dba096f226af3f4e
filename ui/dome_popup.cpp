/*
 * Fills and runs the dome popup. SetBuildingModel takes a dome, looks up its base and lets
 * rebuildInventory write the tiles, equipped slots and effect rows; the show-all switch later runs
 * the same rebuild for the same dome. AddElements sorts the saved artifacts into groups and
 * SetUpBuildingInventory draws one group, so filtering stays apart from layout. Cycling does not
 * reuse the open popup: it closes the popups and asks the manager to show the next dome.
 * BuildDomePopup must have wired the parts before the first showing, and OnDisable does the
 * closing work.
 */
#include "ui/dome_popup.h"

#include <algorithm>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "content/content_manager.h"
#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "events/artifact_rules.h"
#include "ui/artifact_tile.h"
#include "ui/clickable_building.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"
#include "ui/switches.h"
#include "ui/tutorial_display.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// The column count in SetUpBuildingInventory and the grid component both use this spacing and
// inset. They have to agree, or the computed height and the filler cells no longer match the rows
// the grid lays out.
constexpr float kCellSpacing = 10.0f;
constexpr int kGridInset = 10;
constexpr float kHeadlineHeight = 56.0f;

// What the inventory part holds is named by these prefixes, so a rebuild clears exactly those.
bool IsInventoryPart(const engine::GameObject* go) {
  // A new kind of inventory child needs its name prefix added here; otherwise AddElements leaves
  // the old one standing and each rebuild adds another. Children with different names survive a
  // rebuild.
  const std::string& n = go->name();
  return n.rfind("Headline_", 0) == 0 || n.rfind("Group_", 0) == 0 || n == "EmptyHeadline";
}

// The object is switched off before it is destroyed, so the lookups for active children below skip
// it even while it is still in the hierarchy.
void DestroyNow(engine::GameObject* go) {
  go->SetActive(false);
  engine::Destroy(go);
}

// A null parent gives an empty list, so callers can pass the content of an unset reference without
// a check of their own.
template <typename T>
std::vector<T*> ActiveChildrenWith(engine::GameObject* parent) {
  std::vector<T*> out;
  if (parent == nullptr) return out;
  for (T* c : parent->GetComponentsInChildren<T>(false)) out.push_back(c);
  return out;
}

}  // namespace

// The order matters: dome is set before SetupCycleButtons and homeBase before rebuildInventory,
// because those read the fields instead of taking arguments. A null model or a missing system
// leaves homeBase empty, and then the building groups appear only with show-all on.
void DomePopupController::SetBuildingModel(BuildingModel* model) {
  ++shows;
  dome = model;
  firstTileRegistered_ = false;
  SetupCycleButtons();
  KorvelSystem* system = KorvelSystem::Instance();
  homeBase = system != nullptr && model != nullptr ? system->GetBase(model->BaseID) : nullptr;
  if (engine::Text* t = Headline.get()) {
    t->SetText("Artifacts (" + (homeBase ? homeBase->BaseName : std::string()) + ")");
  }
  // The popup object is reused between showings, so the subscription is made once and kept. A
  // second one would rebuild the inventory twice for each flip of the switch.
  if (!showAll_ && ToggleShowAll) {
    showAll_ = ToggleShowAll->OnToggleChanged.Subscribe([this](bool on) { OnToggleSwitchShowAll(on); });
  }
  rebuildInventory();
  ITutorialDisplayManager* tutorial = system != nullptr ? system->TutorialDisplay.get() : nullptr;
  if (engine::Transform* close = transform()->Find("CloseButton"); tutorial != nullptr && close != nullptr) {
    tutorial->RegisterDynamicTarget("DomePopupCloseButton", close->gameObject());
  }
}

// The argument is ignored because AddElements reads the state from the switch itself. Before the
// first showing there is no dome and nothing to rebuild.
void DomePopupController::OnToggleSwitchShowAll(bool) {
  if (dome) rebuildInventory();
}

void DomePopupController::rebuildInventory() {
  // A rebuild destroys the tile that was registered as the hint target, so the next tile made has
  // to register again, also after a mere flip of the show-all switch.
  firstTileRegistered_ = false;
  AddElements();
  ui::FillEquippedSlots(SlotParents, dome.get());
  const int rows = ui::FillActiveEffects(ActiveEffectParent.get(), dome.get());
  (void)rows;
  // Layout comes last because it measures the groups and rows just created. Forcing it now puts
  // them in place at once instead of at the next layout pass.
  if (engine::GameObject* layout = LayoutParent.get()) {
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(engine::GetRectTransform(layout));
  }
}

void DomePopupController::AddElements() {
  engine::GameObject* parent = InventoryParent.get();
  if (parent == nullptr) return;
  // The children are collected first and destroyed afterwards, so the loop over child indices does
  // not depend on a list that changes under it.
  std::vector<engine::GameObject*> old;
  for (int k = 0; k < parent->transform()->childCount(); ++k) {
    engine::GameObject* child = parent->transform()->GetChild(k)->gameObject();
    if (IsInventoryPart(child)) old.push_back(child);
  }
  for (engine::GameObject* go : old) DestroyNow(go);

  ContentManager* content = KorvelSystem::CurrentContent();
  const bool showAll = ToggleShowAll && ToggleShowAll->State();
  BaseController* base = homeBase.get();
  // Groups in the order of their building's first occurrence; None ("Other") goes last.
  std::vector<std::pair<BuildingId, std::vector<std::shared_ptr<Savegame::InventoryArtifact>>>> groups;
  std::vector<std::shared_ptr<Savegame::InventoryArtifact>> other;
  // Finds the group of a building or appends an empty one. The reference points into the groups
  // vector, and a later append may move its elements, so it must be used before the next call, as
  // the loop below does.
  auto groupOf = [&](BuildingId id) -> auto& {
    auto it = std::find_if(groups.begin(), groups.end(), [id](const auto& g) { return g.first == id; });
    if (it != groups.end()) return it->second;
    return groups.emplace_back(id, std::vector<std::shared_ptr<Savegame::InventoryArtifact>>{}).second;
  };
  for (const auto& entry : Savegame::GetArtifactInventory()) {
    if (!entry) continue;
    const ArtifactDefinition* def = content != nullptr ? content->GetArtifact(entry->ID) : nullptr;
    // Set before the availability filter, on purpose of the grouping: an artifact whose named
    // buildings are all filtered out is left off the list instead of landing under "Other".
    // "Other" takes those that name no building, including entries without a definition.
    bool namesBuilding = false;
    if (def != nullptr && def->Effects) {
      for (const ArtifactEffect& e : *def->Effects) {
        if (e.AffectedBuilding == BuildingId::None) continue;
        namesBuilding = true;
        if (!showAll && (base == nullptr || !base->IsBuildingAvailableOrBougth(e.AffectedBuilding))) continue;
        // An artifact can stand in several groups: with effects on buildings A, A and B it is
        // listed once under A and once under B. The search compares the shared pointers, so two
        // separate copies of the same artifact remain two tiles.
        auto& list = groupOf(e.AffectedBuilding);
        if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
      }
    }
    if (!namesBuilding) other.push_back(entry);
  }
  // Records whether a group was really drawn. Testing groups for emptiness would not do, since the
  // loop below can skip every one of them.
  bool any = false;
  for (auto& [building, list] : groups) {
    if (content == nullptr || content->GetBuilding(building) == nullptr) continue;  // not on this planet
    SetUpBuildingInventory(building, std::move(list));
    any = true;
  }
  if (!other.empty()) {
    SetUpBuildingInventory(BuildingId::None, std::move(other));
    any = true;
  }
  if (!any) {
    using namespace screen;
    const float width = engine::GetRectTransform(parent)->sizeDelta().x;
    GameObject* empty = Node("EmptyHeadline", parent->transform(), {0, 1}, {0, 1}, {0, 0}, {width, kHeadlineHeight});
    // The empty notice carries the same component as a group headline, which is how GroupHeadlines
    // comes to report it.
    auto* headline = empty->AddComponent<InventoryPopupHeadlineController>();
    headline->Headline = Label("Headline", empty->transform(), "- empty -", kSmallFont, kDim);
  }
}

// Draws one group as a headline node followed by a grid node, both direct children of the
// inventory parent. It takes the list by value because it sorts it; AddElements moves its own copy
// in. The parent must exist, which AddElements has checked.
void DomePopupController::SetUpBuildingInventory(BuildingId building,
                                                 std::vector<std::shared_ptr<Savegame::InventoryArtifact>> list) {
  using namespace screen;
  engine::GameObject* parent = InventoryParent.get();
  ContentManager* content = KorvelSystem::CurrentContent();
  // The stable sort keeps entries that compare equal in inventory order, so tiles do not swap
  // places between rebuilds.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return Savegame::InventoryArtifactComparer::Compare(*a, *b) < 0;
  });
  const std::string groupName = building == BuildingId::None ? "Other" : std::string(engine::EnumName(building));
  const float width = engine::GetRectTransform(parent)->sizeDelta().x;

  GameObject* head =
      Node("Headline_" + groupName, parent->transform(), {0, 1}, {0, 1}, {0, 0}, {width, kHeadlineHeight});
  auto* headline = head->AddComponent<InventoryPopupHeadlineController>();
  engine::Image* icon = IconAt("Icon", head->transform(), {0, 0.5f}, {0, 0.5f}, {10, 0}, 48);
  headline->Icon = icon;
  std::string title = "Other";
  if (building == BuildingId::None) {
    icon->SetSprite(std::string_view(OtherCategoryIcon));
    if (ColorManager* colors = ui::FindColors()) icon->SetColor(colors->OverchargeFuelBar);
  } else {
    if (content != nullptr) icon->SetSprite(std::string_view(content->LoadBuildingIcon(building)));
    title = ui::BuildingDisplayName(building);
  }
  headline->Headline =
      TextAt("Headline", head->transform(), {0, 0.5f}, {0, 0.5f}, {70, 0}, {width - 80, 48}, title, kSmallFont, kGold);

  // The grid of tiles; its last row is filled with empty cells.
  const float inner = width - 2.0f * kGridInset;
  // Counts how many tiles fit side by side: n tiles need n tile widths and n - 1 gaps. If not even
  // one fits, the count stays 0, and the divisions below are guarded for that.
  int columns = 0;
  while ((columns + 1) * ui::kArtifactTileSize + columns * kCellSpacing < inner) ++columns;
  const int count = static_cast<int>(list.size());
  // Rounds up to whole rows: 12 tiles in 5 columns give (12 + 4) / 5 = 3 rows. The height is then
  // three tiles, two gaps of 10 and an inset of 10 above and below.
  const int rows = columns > 0 ? (count + columns - 1) / columns : count;
  const float height = rows * ui::kArtifactTileSize + std::max(0, rows - 1) * kCellSpacing + 2.0f * kGridInset;
  GameObject* group = Node("Group_" + groupName, parent->transform(), {0, 1}, {0, 1}, {0, 0}, {width, height});
  auto* grid = group->AddComponent<engine::GridLayoutGroup>();
  grid->SetCellSize({ui::kArtifactTileSize, ui::kArtifactTileSize});
  grid->SetSpacing({kCellSpacing, kCellSpacing});
  grid->SetPadding({kGridInset, kGridInset, kGridInset, kGridInset});
  for (const auto& entry : list) {
    setupArtifactItem(group->transform(), entry->ID, entry->Rarity, false, entry->Seen,
                      artifacts::CanFuse(entry->ID, entry->Rarity, false));
  }
  // Fills up the last row: with 12 tiles in 5 columns, 12 % 5 = 2, so cells 2, 3 and 4 are added.
  // A full last row gets none, and the columns check keeps the remainder from dividing by zero.
  if (inner > 0 && columns > 0 && count % columns != 0) {
    for (int k = count % columns; k < columns; ++k) {
      GameObject* cell =
          Node("EmptySlot", group->transform(), {0, 1}, {0, 1}, {0, 0}, {ui::kArtifactTileSize, ui::kArtifactTileSize});
      AddImage(cell, kTrack, nullptr, false);
    }
  }
}

// Creates one tile and hands it the dome on show. The flag is set before the display is looked up,
// so without a tutorial display the later tiles of this rebuild do not try again.
ArtifactInventoryItemController* DomePopupController::setupArtifactItem(engine::Transform* parent, ArtifactId id,
                                                                        ArtifactRarity rarity, bool isEquipped,
                                                                        bool isSeen, bool canFuse) {
  ArtifactInventoryItemController* tile = ui::MakeArtifactTile(parent, id, rarity);
  tile->Setup(id, rarity, isEquipped, isSeen, canFuse);
  tile->SetDomeBuildingModel(dome.get());
  // The first tile of each showing is the hint target: the tile of an earlier showing is gone.
  if (!firstTileRegistered_) {
    firstTileRegistered_ = true;
    KorvelSystem* system = KorvelSystem::Instance();
    auto* display =
        system != nullptr ? dynamic_cast<TutorialDisplayManager*>(system->TutorialDisplay.component()) : nullptr;
    if (display != nullptr) display->AddTutorialTarget(kTutorialTargetSlot, tile->gameObject());
  }
  return tile;
}

// With a single dome there is nowhere to step to, so the whole button row is hidden.
void DomePopupController::SetupCycleButtons() {
  allClickablesForCycling = ui::DomeCycle(dome.get(), thisBuildingsListIndex);
  const bool cycle = allClickablesForCycling.size() > 1;
  if (engine::GameObject* buttons = CycleButtons.get()) buttons->SetActive(cycle);
  if (!cycle) return;
  if (KorvelStandardButton* b = CycleNext.get()) b->SetActive(true);
  if (KorvelStandardButton* b = CyclePrevious.get()) b->SetActive(true);
}

// Steps through the list as a ring: with 3 domes, index 0 and step -1, (0 - 1 + 3) % 3 = 2, the
// last one. Adding n keeps the left side of the remainder from going negative.
void DomePopupController::Cycle(int step) {
  const int n = static_cast<int>(allClickablesForCycling.size());
  if (n < 2) return;
  // The index starts at -1, which the clamp turns into 0 so that the element access stays in
  // range.
  const int current = std::clamp(thisBuildingsListIndex, 0, n - 1);
  if (ClickableBuilding* c = allClickablesForCycling[static_cast<size_t>(current)].get()) c->Unfocus();
  ClickableBuilding* target = allClickablesForCycling[static_cast<size_t>((current + step + n) % n)].get();
  if (target == nullptr) return;
  // The next model is fetched before the popups are closed, and a missing one ends the step while
  // this popup is still open.
  BuildingModel* next = target->buildingModel.get();
  KorvelSystem* system = KorvelSystem::Instance();
  IPopupManager* manager = system != nullptr ? system->Popups.get() : nullptr;
  if (manager == nullptr || next == nullptr) return;
  manager->CloseAll(false);
  manager->ShowDomePopupNextFrame(next);
}

void DomePopupController::OnCycleNext() { Cycle(1); }

void DomePopupController::OnCyclePrevious() { Cycle(-1); }

// Runs on every way of closing, including the CloseAll in Cycle. Marking happens here and not
// while the tiles are built, so a flip of the show-all switch still shows the unseen state of new
// artifacts.
void DomePopupController::OnDisable() {
  // Only a popup that was shown marks anything: the layer's set-up disables it before any show.
  if (!dome) return;
  if (ClickableBuilding* c = ClickableOf(dome.get())) c->Unfocus();
  KorvelSystem* system = KorvelSystem::Instance();
  if (PanZoomCamera* cam = system != nullptr ? system->touchCam() : nullptr) cam->UnfocusObject(false);
  Savegame::MarkArtifactsAsSeen();
}

std::vector<ArtifactInventoryItemController*> DomePopupController::InventoryTiles() const {
  std::vector<ArtifactInventoryItemController*> out;
  engine::GameObject* parent = InventoryParent.get();
  if (parent == nullptr) return out;
  for (auto* tile : ActiveChildrenWith<ArtifactInventoryItemController>(parent)) out.push_back(tile);
  return out;
}

// Slot order follows from SlotParents, which BuildDomePopup fills from left to right; an empty
// slot adds nothing.
std::vector<ArtifactInventoryItemController*> DomePopupController::EquippedTiles() const {
  std::vector<ArtifactInventoryItemController*> out;
  for (const auto& slot : SlotParents) {
    for (auto* tile : ActiveChildrenWith<ArtifactInventoryItemController>(slot.get())) out.push_back(tile);
  }
  return out;
}

std::vector<std::string> DomePopupController::GroupHeadlines() const {
  std::vector<std::string> out;
  for (auto* h : ActiveChildrenWith<InventoryPopupHeadlineController>(InventoryParent.get())) {
    if (engine::Text* t = h->Headline.get()) out.push_back(t->text());
  }
  return out;
}

// The values that SetBuildingModel sets at each showing (dome, base, cycle list and index) are not
// listed here.
void DomePopupController::describe(engine::Fields& f) {
  f("Headline", Headline)("InventoryParent", InventoryParent)("OtherCategoryIcon", OtherCategoryIcon)(
      "SlotParents", SlotParents)("ActiveEffectParent", ActiveEffectParent)("LayoutParent", LayoutParent)(
      "ToggleShowAll", ToggleShowAll)("CycleButtons", CycleButtons)("CycleNext", CycleNext)("CyclePrevious",
                                                                                            CyclePrevious);
}

// Creates the parts and stores them in the popup's fields. The right column starts at 500 + 60 =
// 560 and is 1480 - 560 - 30 = 890 wide, which becomes the width the group nodes take over.
void BuildDomePopup(DomePopupController& popup, PopupManager& popups) {
  using namespace screen;
  // Landscape: the dome's own part on the left, the inventory on the right.
  constexpr float kW = 1480, kH = 900, kLeftW = 500, kRightX = kLeftW + 60, kRightW = kW - kRightX - 30;
  Transform* root = popup.transform();
  if (engine::RectTransform* rt = engine::GetRectTransform(popup.gameObject())) rt->SetSizeDelta({kW, kH});
  popup.popups = &popups;
  popup.Headline = PopupTitle(root, "Artifacts");

  GameObject* cycle = Node("CycleButtons", root, {0.5f, 1}, {0.5f, 1}, {0, -25}, {kW - 60, 70});
  // The click handlers are given as strings, so renaming such a method means changing the string
  // here too.
  popup.CyclePrevious = SmallButton("CyclePrevious", cycle->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {70, 70}, "<",
                                    &popup, "OnCyclePrevious");
  popup.CycleNext =
      SmallButton("CycleNext", cycle->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {70, 70}, ">", &popup, "OnCycleNext");
  popup.CycleButtons = cycle;
  cycle->SetActive(false);

  TextAt("EquippedLabel", root, {0, 1}, {0, 1}, {30, -110}, {kLeftW, 40}, "Equipped in this dome", kSmallFont, kDim,
         engine::TextAnchor::MiddleCenter);
  // The slots start at x 70, 220 and 370; at a width of 130 that leaves gaps of 20.
  for (int i = 0; i < artifacts::kDomeSlots; ++i) {
    GameObject* slot =
        Node("Slot" + std::to_string(i + 1), root, {0, 1}, {0, 1}, {30 + 40.0f + 150.0f * i, -160}, {130, 130});
    AddImage(slot, kTrack, nullptr, false);
    popup.SlotParents.emplace_back(slot);
  }
  TextAt("ActiveEffectsLabel", root, {0, 1}, {0, 1}, {30, -310}, {kLeftW, 40}, "Active effects", kSmallFont, kDim,
         engine::TextAnchor::MiddleCenter);
  GameObject* effects = Node("ActiveEffectParent", root, {0, 1}, {0, 1}, {30, -355}, {kLeftW, 140});
  auto* effectLayout = effects->AddComponent<engine::VerticalLayoutGroup>();
  effectLayout->SetSpacing(4);
  popup.ActiveEffectParent = effects;

  GameObject* toggleRow = Node("ShowAllRow", root, {0, 1}, {0, 1}, {30, -520}, {kLeftW, 60});
  TextAt("ShowAllLabel", toggleRow->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {kLeftW - 120, 50}, "Show all artifacts",
         kSmallFont);
  GameObject* toggle = Node("ToggleShowAll", toggleRow->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {96, 50});
  auto* sw = toggle->AddComponent<ToggleSwitchController>();
  sw->Background = AddImage(toggle, Color::White());
  GameObject* handle = Node("Handle", toggle->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {44, 44});
  sw->Handle = AddImage(handle, kPanel, nullptr, false);
  // Has to be set before the first showing, since SetBuildingModel subscribes to the switch and
  // AddElements reads it. Without a switch the list stays filtered.
  popup.ToggleShowAll = sw;

  // The inventory scrolls when its groups outgrow the popup.
  GameObject* view = Node("InventoryScroll", root, {0, 1}, {0, 1}, {kRightX, -110}, {kRightW, kH - 110 - 160});
  AddImage(view, Color{1, 1, 1, 0.03f});
  GameObject* inventory = VerticalScrollContent(view, "InventoryParent", {kRightW, kH - 270}, 6);
  popup.InventoryParent = inventory;
  // The scroll content is both the parent of the groups and the root of the forced layout, so new
  // groups are measured in the same rebuild.
  popup.LayoutParent = inventory;
  KorvelStandardButton* close = PopupCloseButton(root);
  close->button()->clickBindings().Add(&popups, "CloseAll", false);
  close->EventID = "DomePopupClose";  // the tutorial's last artifact hint is passed by it
}

}  // namespace korvel

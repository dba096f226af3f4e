/*
 * Fills and runs a storage building's menu: rows that sell offline storage for gems, and arrows
 * that lead to the storages of other bases. SetBuilding is the entry; it stores the building and
 * the menu first, because SetUpEntries and SetupCycleButtons read the building and the arrow
 * handlers need the menu. Each row keeps the resource and price that Setup gave it, and OnButton
 * pays with those and runs Setup again to show the new limit. The list behind the arrows is
 * rebuilt on each SetBuilding, and the handlers find their place in it by index.
 * BuildWarehouseMenu creates the widgets and fills the references the other methods use.
 */
#include "ui/warehouse_menu.h"

#include <algorithm>
#include <string>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/premium_spent.h"
#include "bases/resource_wallet.h"
#include "buildings/building_animations.h"
#include "content/content_manager.h"
#include "content/loca.h"
#include "core/base_totals.h"
#include "core/korvel_system.h"
#include "engine/data/json.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "save/savegame.h"
#include "ui/building_menu_parts.h"
#include "ui/clickable_building.h"
#include "ui/korvel_standard_button.h"
#include "ui/menu_controller.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// Rows are built once and reused. A storage with more resources than this shows the first twelve,
// since SetUpEntries stops at the end of Entries.
constexpr int kRows = 12;
constexpr float kRowHeight = 76;

void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
  if (engine::Text* text = t.get()) text->SetText(s);
}

// A resource without an entry counts as 0, which Setup shows as a locked row.
int SizeOf(const engine::OrderedMap<ResourceType, int32_t>& sizes, ResourceType r) {
  auto it = sizes.find(r);
  return it != sizes.end() ? it->second : 0;
}

// Without a system the map is empty, so SizeOf yields 0 and the rows set up from it appear locked.
engine::OrderedMap<ResourceType, int32_t> OfflineSizes() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetOfflineStorageSizes() : engine::OrderedMap<ResourceType, int32_t>{};
}

}  // namespace

// ---- one row ----------------------------------------------------------------------------------

int WarehouseStorageEntryController::StepSize() {
  // The result is 0 without content, and the row then reads "+ 0". As an example, an increase of
  // 50 per level with a factor of 2 would give a step of 100.
  ContentManager* content = KorvelSystem::CurrentContent();
  const int perLevel = content != nullptr ? content->ServerConfig().OfflineStorageIncreasePerLevelBought : 0;
  return perLevel * BaseTotals::kOfflineStorageFactor;
}

// Runs when the menu fills the row and again after a purchase, so whatever depends on the price or
// the limit has to be written here. Resource and PremiumPrice, set here, are what OnButton later
// raises and charges; a row needs Setup before its button means anything.
void WarehouseStorageEntryController::Setup(ResourceType res, int currentStorage) {
  ContentManager* content = KorvelSystem::CurrentContent();
  Resource = res;
  PremiumPrice = content != nullptr ? content->ServerConfig().OfflineStorageIncreasePremiumPrice : 0;
  if (engine::Image* icon = Icon.get()) icon->SetSprite(ui::ResourceIconPath(res));
  SetText(CurrentStorage, std::to_string(currentStorage));
  SetText(PriceText, std::to_string(PremiumPrice));
  SetText(StorageIncrease, "+ " + std::to_string(StepSize()));
  SetText(ResourceName, Loca::GetResourceName(res));
  // A limit of 0 swaps the purchase part for the locked text. The buy button sits below
  // UnlockedContent, so a locked row offers no purchase.
  const bool locked = currentStorage == 0;
  if (engine::GameObject* o = LockedContent.get()) o->SetActive(locked);
  if (engine::GameObject* o = UnlockedContent.get()) o->SetActive(!locked);
  if (locked) return;
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  if (ColorManager* colors = ui::FindColors(); colors != nullptr && PriceText) {
    // Holding exactly the price is enough: at a price of 50, 50 gems give the normal colour and 49
    // the warning colour. A missing wallet counts as short.
    const bool short_ = wallet == nullptr || wallet->GetResource(ResourceType::Premium) < PremiumPrice;
    PriceText->SetColor(short_ ? colors->WarningRed : colors->OverchargeFuelBar);
  }
}

void WarehouseStorageEntryController::OnButton() {
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  if (wallet == nullptr) return;
  ResourceAmounts cost;
  cost.insert_or_assign(ResourceType::Premium, static_cast<int64_t>(PremiumPrice));
  // Payment comes first and ends the method when refused, so the save is not raised without the
  // gems having been taken.
  if (!wallet->RemoveResources(cost)) return;
  Savegame::IncreaseBoughtPremiumStorage(Resource);
  // The limit is read again instead of adding StepSize to the old text, so the row shows what the
  // system reports. Setup also compares the price with the reduced wallet, which may turn it red.
  Setup(Resource, SizeOf(OfflineSizes(), Resource));
  TrackPremiumSpent("Warehouse", std::string(engine::EnumName(Resource)), PremiumPrice);
  KorvelSystem* system = KorvelSystem::Instance();
  IHUDController* hud = system != nullptr ? system->HUD.get() : nullptr;
  // The purchase is complete by now; a missing HUD, audio source or sound set costs no more than
  // the sound.
  engine::AudioSource* audio = hud != nullptr ? hud->HudAudioSource() : nullptr;
  SeamRef<ISoundFX> sounds;
  if (system != nullptr) sounds.SetFromObject(system->gameObject());
  if (audio != nullptr && sounds) {
    if (auto clip = sounds->LevelupBuilding()) audio->PlayOneShot(clip);
  }
}

void WarehouseStorageEntryController::describe(engine::Fields& f) {
  f("Icon", Icon)("ResourceName", ResourceName)("CurrentStorage", CurrentStorage)("StorageIncrease", StorageIncrease)(
      "PriceText", PriceText)("LockedContent", LockedContent)("UnlockedContent", UnlockedContent);
}

// ---- the menu ---------------------------------------------------------------------------------

void WarehouseMenuController::SetBuilding(BuildingModel* model, MenuController* menu) {
  building = model;
  ++shows;
  menu_ = menu;
  // The scan takes active rows and runs just while Entries is empty. Scanning again on a later
  // show would lose rows, because SetUpEntries has switched the unused ones off.
  if (Entries.empty()) {
    if (engine::GameObject* parent = EntriesParent.get()) {
      for (engine::Transform* child : parent->transform()->children()) {
        auto* entry = child->gameObject()->GetComponent<WarehouseStorageEntryController>();
        if (entry != nullptr && child->gameObject()->activeSelf()) Entries.emplace_back(entry);
      }
    }
  }
  SetUpEntries();
  SetupCycleButtons();
  if (engine::ScrollRect* scroll = scrollRect.get()) {
    scroll->gameObject()->SetActive(true);
    // Rows have just been switched on or off, so the layout is brought up to date before the
    // scroll position is set. Position 1 is the top of the list.
    engine::Canvas::ForceUpdateCanvases();
    scroll->SetVerticalNormalizedPosition(1.0f);
  }
}

void WarehouseMenuController::SetUpEntries() {
  const engine::OrderedMap<ResourceType, int32_t> sizes = OfflineSizes();
  BuildingModel* model = building.get();
  StorageController* storage = model != nullptr ? model->GetComponent<StorageController>() : nullptr;
  // Both loops share this index: the first fills rows in the order of the storage's resources, the
  // second hides what is left. With 12 rows and 5 resources, rows 0 to 4 are filled and 5 to 11
  // hidden. Without a storage component the first loop is skipped and all rows hide.
  size_t i = 0;
  if (storage != nullptr) {
    for (ResourceType r : storage->Resources) {
      if (i >= Entries.size()) break;
      if (WarehouseStorageEntryController* e = Entries[i].get()) {
        e->gameObject()->SetActive(true);
        e->Setup(r, SizeOf(sizes, r));
      }
      ++i;
    }
  }
  for (; i < Entries.size(); ++i) {
    if (WarehouseStorageEntryController* e = Entries[i].get()) e->gameObject()->SetActive(false);
  }
}

void WarehouseMenuController::SetupCycleButtons() {
  allClickablesForCycling_.clear();
  // Stays -1 when the shown building's base adds no storage to the list; the arrow handlers then
  // have nothing to unfocus.
  thisBuildingsListIndex_ = -1;
  KorvelSystem* system = KorvelSystem::Instance();
  BuildingModel* model = building.get();
  int count = 0;
  if (system != nullptr) {
    for (BaseController* base : system->GetAllBases()) {
      if (base == nullptr || !base->isUnlocked() || !base->Storage) continue;
      ClickableBuilding* clickable = base->Storage->GetComponent<ClickableBuilding>();
      if (clickable == nullptr) continue;
      // The count is the position the clickable is about to take, so no skip may come between this
      // line and the append. With three bases of which the second is locked, the first and third
      // storages get 0 and 1, and opening the third gives index 1. The match is by base, not by
      // building.
      if (model != nullptr && base->BaseID == model->BaseID) thisBuildingsListIndex_ = count;
      clickable->OrderFlag = count;
      allClickablesForCycling_.emplace_back(clickable);
      ++count;
    }
  }
  engine::GameObject* arrows = CycleButtons.get();
  // A single storage would lead back to itself, so the arrows go. The handlers repeat this test,
  // which also keeps them from indexing an empty list.
  if (allClickablesForCycling_.size() <= 1) {
    if (arrows != nullptr) arrows->SetActive(false);
    return;
  }
  if (arrows != nullptr) arrows->SetActive(true);
  if (KorvelStandardButton* next = CycleNext.get()) {
    next->SetActive(true);
    if (KorvelStandardButton* previous = CyclePrevious.get()) previous->SetActive(true);
  }
}

void WarehouseMenuController::OnCycleNext() {
  if (allClickablesForCycling_.size() <= 1) return;
  // The size is made signed because the index can be -1; compared with an unsigned size, -1 would
  // turn into a huge number.
  const int n = static_cast<int>(allClickablesForCycling_.size());
  if (thisBuildingsListIndex_ >= 0 && thisBuildingsListIndex_ < n) {
    if (ClickableBuilding* c = allClickablesForCycling_[thisBuildingsListIndex_].get()) c->Unfocus();
  }
  const int target = ui::CycleTarget(thisBuildingsListIndex_, allClickablesForCycling_.size(), true);
  MenuController* menu = menu_.get();
  // The list holds references, so the target is tested again at the press; if it or the menu is
  // gone, no other menu opens.
  if (ClickableBuilding* c = allClickablesForCycling_[target].get(); c != nullptr && menu != nullptr) {
    menu->OpenNextFrame(c, false);
  }
}

// Takes the same steps as OnCycleNext in the other direction, which the last argument of
// CycleTarget selects.
void WarehouseMenuController::OnCyclePrevious() {
  if (allClickablesForCycling_.size() <= 1) return;
  const int n = static_cast<int>(allClickablesForCycling_.size());
  if (thisBuildingsListIndex_ >= 0 && thisBuildingsListIndex_ < n) {
    if (ClickableBuilding* c = allClickablesForCycling_[thisBuildingsListIndex_].get()) c->Unfocus();
  }
  const int target = ui::CycleTarget(thisBuildingsListIndex_, allClickablesForCycling_.size(), false);
  MenuController* menu = menu_.get();
  if (ClickableBuilding* c = allClickablesForCycling_[target].get(); c != nullptr && menu != nullptr) {
    c->FocusOnThis();
    menu->OpenNextFrame(c, false);
  }
}

void WarehouseMenuController::describe(engine::Fields& f) {
  f("EntriesParent", EntriesParent)("scrollRect", scrollRect)("CycleButtons", CycleButtons)("CycleNext", CycleNext)(
      "CyclePrevious", CyclePrevious)("Entries", Entries);
}

// ---- screen -----------------------------------------------------------------------------------

void BuildWarehouseMenu(WarehouseMenuController& menu) {
  using namespace screen;
  constexpr float kHeight = 800;
  constexpr float w = kMenuInner;
  PrepareMenuPanel(menu.gameObject(), kHeight);
  Transform* root = menu.transform();
  TextAt("Headline", root, {0, 1}, {0, 1}, {16, -16}, {w - 150, 56}, "Warehouse", 38, kGold);
  TextAt("Subline", root, {0, 1}, {0, 1}, {16, -70}, {w, 36}, "Offline storage of the planet", kTinyFont, kDim);
  KorvelStandardButton* previous = nullptr;
  KorvelStandardButton* next = nullptr;
  menu.CycleButtons = CycleArrows(root, &menu, &previous, &next);
  menu.CyclePrevious = previous;
  menu.CycleNext = next;

  GameObject* view = Node("Scroll", root, {0, 1}, {0, 1}, {16, -112}, {w, kHeight - 128});
  AddImage(view, Color{1, 1, 1, 0.02f});
  engine::ScrollRect* scroll = nullptr;
  // Each row takes its height plus a gap of 6, so the content is 12 x 82 = 984 high against a view
  // of 800 - 128 = 672, and the list has to scroll. A change to the row height or the gap must
  // reach both this size and the spacing argument.
  GameObject* entries = VerticalScrollContent(view, "Entries", {w, kRows * (kRowHeight + 6)}, 6, &scroll);
  menu.scrollRect = scroll;
  menu.EntriesParent = entries;

  for (int i = 0; i < kRows; ++i) {
    GameObject* row = Node("Entry" + std::to_string(i), entries->transform(), {0, 1}, {0, 1}, {0, 0}, {w, kRowHeight});
    AddImage(row, Color{1, 1, 1, 0.05f}, nullptr, false);
    auto* entry = row->AddComponent<WarehouseStorageEntryController>();
    Transform* t = row->transform();
    entry->Icon = IconAt("Icon", t, {0, 0.5f}, {0, 0.5f}, {8, 0}, 56);
    entry->ResourceName = TextAt("ResourceName", t, {0, 1}, {0, 1}, {72, -4}, {200, 34}, "", kSmallFont);
    entry->CurrentStorage = TextAt("CurrentStorage", t, {0, 0}, {0, 0}, {72, 4}, {200, 34}, "0", kSmallFont, kGold);
    // Shares its place at the right edge with UnlockedContent below; they would overlap if Setup
    // did not keep exactly one of them active.
    GameObject* locked = Node("LockedContent", t, {1, 0.5f}, {1, 0.5f}, {-8, 0}, {300, 60});
    TextAt("LockedText", locked->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {300, 60}, "No offline storage yet",
           kTinyFont, kDim, engine::TextAnchor::MiddleRight);
    entry->LockedContent = locked;
    GameObject* unlocked = Node("UnlockedContent", t, {1, 0.5f}, {1, 0.5f}, {-8, 0}, {300, 64});
    entry->StorageIncrease = TextAt("StorageIncrease", unlocked->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {110, 50},
                                    "+ 0", kSmallFont, kMenuFill);
    GameObject* buy = Node("BuyButton", unlocked->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {180, 60});
    engine::Image* panel = AddImage(buy, kButton);
    auto* button = buy->AddComponent<engine::Button>();
    button->SetTargetGraphic(panel);
    // The handler is given by name, so renaming OnButton means changing this string as well.
    engine::BindClick(button, entry, "OnButton");
    IconAt("PriceIcon", buy->transform(), {0, 0.5f}, {0, 0.5f}, {10, 0}, 40, "ResIcons/Premium");
    entry->PriceText = TextAt("PriceText", buy->transform(), {0, 0.5f}, {0, 0.5f}, {56, 0}, {116, 50}, "0", kSmallFont);
    unlocked->SetActive(false);
    entry->UnlockedContent = unlocked;
    // Appending in creation order makes the position in Entries match the order on screen, and it
    // spares SetBuilding its scan.
    menu.Entries.emplace_back(entry);
  }
}

}  // namespace korvel

/*
 * Draws the bug farm's rows and feed-all block and builds the widgets they use. Bug data comes
 * from the farm, prices and yields from research and the farm, held amounts from the wallet; taps
 * go back into the farm and end in a redraw. Init of the menu controller passes the model and
 * wallet on to each row, so the section has to be built before it runs. The production bars are
 * polled every frame, while the rest changes only through RefreshDisplay.
 */
#include "ui/bug_farm_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/enum_traits.h"
#include "events/bug_farm_controller.h"
#include "ui/building_menu_parts.h"
#include "ui/korvel_standard_button.h"
#include "ui/production_building_menu.h"
#include "ui/progress_bar.h"
#include "ui/screen_parts.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// Looked up afresh on each call; null without a system or without the component, so callers check
// before they read costs from it.
ResearchEffectManager* Research() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetComponent<ResearchEffectManager>() : nullptr;
}

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->SetText(value);
}

// The sprite name is the enum's own name behind "ResIcons/", so renaming a ResourceType value also
// changes which icon is looked up. The view points into a temporary string that lives until the
// call returns.
void SetIcon(const engine::Ref<engine::Image>& image, ResourceType type) {
  if (engine::Image* i = image.get()) i->SetSprite(std::string_view("ResIcons/" + std::string(engine::EnumName(type))));
}

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

// The price colour and the button state of one affordability.
void Afford(const engine::Ref<engine::Text>& price, const engine::Ref<KorvelStandardButton>& button, bool canPay) {
  // The button state does not depend on the colours: without a ColorManager the price keeps its
  // old colour, but the button still follows canPay.
  if (KorvelStandardButton* b = button.get()) b->SetActive(canPay);
  if (engine::Text* t = price.get()) {
    if (ColorManager* colors = ui::FindColors()) t->SetColor(canPay ? colors->OverchargeFuelBar : colors->WarningRed);
  }
}

// Null for a missing farm, missing farm data or a slot without an entry, and the rows read null as
// "no bug caught here". The bug belongs to the farm's data, so it is looked up on each use instead
// of being kept.
const BugStats* BugIn(const BugFarmController* farm, int slot) {
  const BugFarmData* data = farm != nullptr ? farm->Farm() : nullptr;
  if (data == nullptr) return nullptr;
  auto it = data->Bugs.find(slot);
  return it != data->Bugs.end() ? it->second.get() : nullptr;
}

}  // namespace

// ---- one row ------------------------------------------------------------------------------------

void BugMenuSlotController::Init(int index, BuildingModel* model, ResourceWallet* wallet, BugFarmMenuController* menu) {
  SlotIndex = index;
  model_ = model;
  farm_ = model != nullptr ? model->GetComponent<BugFarmController>() : nullptr;
  wallet_ = wallet;
  menu_ = menu;
  // The duration is read once here and then reused by Update, so a later change of the model's
  // duration shows only after the next Init.
  ProductionDuration = model != nullptr ? model->GetProductionDuration(false) : 0.0f;
  if (ProgressBarController* bar = ProductionProgress.get()) {
    // The bar takes whole units, so 12.9 becomes 12; Update still divides by the untruncated
    // value.
    bar->SetMaxValue(static_cast<int>(std::trunc(ProductionDuration)));
    bar->CountBackwards = true;
  }
  RefreshDisplay(-1);
}

// Draws in stages and stops where data ends: an empty slot gets only its portrait and content
// switch, and without research the level is shown while price, feed bar and yield keep what they
// had.
void BugMenuSlotController::RefreshDisplay(int64_t walletAmount) {
  const BugStats* bug = BugIn(farm_.get(), SlotIndex);
  IsBought = bug != nullptr;
  Show(BoughtContent, IsBought);
  Show(NotBoughtContent, !IsBought);
  if (engine::Image* portrait = BugPortrait.get()) {
    portrait->SetSprite(std::string_view(IsBought ? BugPortraitCaught : BugPortraitEmpty));
  }
  if (!IsBought) return;
  SetText(LevelNumber, std::to_string(bug->Level));
  ResearchEffectManager* research = Research();
  if (research == nullptr) return;
  const auto [resource, cost] = research->GetBugFeedCosts(bug->Level);
  ResourceWallet* wallet = wallet_.get();
  // Only -1 leads to a lookup, and a missing wallet then counts as 0; another value is taken as
  // the held amount.
  if (walletAmount == -1) walletAmount = wallet != nullptr ? wallet->GetResource(resource) : 0;
  Afford(FeedPriceText, FeedButton, walletAmount >= cost);
  SetText(FeedPriceText, std::to_string(cost));
  SetIcon(FeedPriceIcon, resource);
  if (ProgressBarController* bar = FeedProgress.get()) {
    const int step = research->GetNextBugUpgradeLevelup(bug->Level);
    bar->SetMaxValue(step);
    // Share of the feeds needed for the next level: 3 feeds of 4 fill 0.75. A step of 0 leaves the
    // bar empty instead of dividing by zero.
    bar->SetFillAmount(step > 0 ? static_cast<float>(bug->Feeds) / static_cast<float>(step) : 0.0f);
  }
  SetText(OutputAmount, std::to_string(research->GetProductionFromBugLevel(bug->Level, model_.get())));
}

void BugMenuSlotController::Update() {
  // IsBought comes from the last RefreshDisplay, so the bar of a newly caught bug starts moving
  // only after the row has been redrawn.
  const BugStats* bug = IsBought ? BugIn(farm_.get(), SlotIndex) : nullptr;
  ProgressBarController* bar = ProductionProgress.get();
  if (bug == nullptr || bar == nullptr) return;
  // A timer of 30 in a duration of 120 fills 0.25. The cap holds the bar at full when the timer
  // runs past the duration, and a duration of 0 shows full instead of dividing by zero.
  bar->SetFillAmount(ProductionDuration > 0 ? std::min(1.0f, bug->ProductionTimer / ProductionDuration) : 1.0f);
}

void BugMenuSlotController::OnFeedButton() {
  BugFarmController* farm = farm_.get();
  if (farm == nullptr) return;
  (void)farm->FeedBug(SlotIndex);  // a refused feeding changes nothing and shows nothing
  // This row redraws itself, then the menu updates only the feed-all block, hence false. The other
  // rows follow through the wallet's change event.
  RefreshDisplay(-1);
  if (BugFarmMenuController* menu = menu_.get()) menu->RefreshDisplay(false);
}

void BugMenuSlotController::describe(engine::Fields& f) {
  f("BoughtContent", BoughtContent)("NotBoughtContent", NotBoughtContent)("BugPortrait", BugPortrait)(
      "BugPortraitCaught", BugPortraitCaught)("BugPortraitEmpty", BugPortraitEmpty)(
      "BugPortraitEmptyText", BugPortraitEmptyText)("LevelNumber", LevelNumber)("OutputAmount", OutputAmount)(
      "ProductionProgress", ProductionProgress)("FeedProgress", FeedProgress)("FeedPriceText", FeedPriceText)(
      "FeedPriceIcon", FeedPriceIcon)("FeedButton", FeedButton);
}

// ---- the section --------------------------------------------------------------------------------

void BugFarmMenuController::Init(BuildingModel* model) {
  // A null model is allowed: the farm is then null too, the rows show as empty and RefreshDisplay
  // returns at once.
  model_ = model;
  farm_ = model != nullptr ? model->GetComponent<BugFarmController>() : nullptr;
  KorvelSystem* system = KorvelSystem::Instance();
  wallet_ = system != nullptr ? system->GetComponent<ResourceWallet>() : nullptr;
  for (size_t i = 0; i < Slots.size(); ++i) {
    // The position in Slots becomes the row's key into the farm's Bugs map, so the order of Slots
    // matters.
    if (BugMenuSlotController* row = Slots[i].get()) row->Init(static_cast<int>(i), model, wallet_.get(), this);
  }
  const BugFarmData* data = farm_ ? farm_->Farm() : nullptr;
  // Needed although RefreshDisplay also does it, because that one returns early without a farm and
  // would leave the block visible.
  Show(UpgradeAllContent, data != nullptr && !data->Bugs.empty());
  // The rows have just drawn themselves in their own Init, hence false. This call also sets
  // FeedAllCostResource, which OnResourceChange filters by.
  RefreshDisplay(false);
  // One listener however often the menu opens.
  OnHide();
  if (ResourceWallet* wallet = wallet_.get()) {
    // The listener captures this, so the subscription must end before the controller does;
    // OnDisable and OnDestroy see to that through OnHide.
    ResourceHandle = wallet->SubscribeToResourceChange(
        [this](ResourceType r, int64_t oldValue, int64_t newValue) { OnResourceChange(r, oldValue, newValue); });
  }
}

void BugFarmMenuController::RefreshDisplay(bool refreshSlots) {
  BugFarmController* farm = farm_.get();
  if (farm == nullptr) return;
  const auto [resource, amount] = farm->GetFeedAllBugsPrice(-1);
  const BugFarmData* data = farm->Farm();
  const bool any = data != nullptr && !data->Bugs.empty();
  Show(UpgradeAllContent, any);
  SetText(FeedAllNextLevel, any ? KorvelUtility::HumanizeNumber(farm->GetNextFeedAllLevel(), false, "") : "");
  FeedAllCostResource = resource;
  SetText(FeedAllCosts, std::to_string(amount));
  SetIcon(FeedAllCostsIcon, resource);
  ResourceWallet* wallet = wallet_.get();
  const int64_t held = wallet != nullptr ? wallet->GetResource(resource) : 0;
  // Without a price the resource is None, and an amount of 0 would pass as 0 >= 0; the second test
  // keeps the button off.
  Afford(FeedAllCosts, UpgradeAllButton, held >= amount && resource != ResourceType::None);
  if (!refreshSlots) return;
  for (const auto& ref : Slots) {
    if (BugMenuSlotController* row = ref.get()) {
      // A row's price may be of another resource than the feed-all price (none at all when every
      // bug sits on a feed-all level), so each row reads the wallet for its own.
      row->RefreshDisplay(resource == ResourceType::None ? -1 : held);
    }
  }
}

void BugFarmMenuController::OnResourceChange(ResourceType resource, int64_t, int64_t) {
  // With no feed-all price the rows still follow the feeding resource.
  if (resource == FeedAllCostResource ||
      (FeedAllCostResource == ResourceType::None && resource == ResourceType::Uranium)) {
    RefreshDisplay(true);
  }
}

// Feeding all can change the level of several bugs, so the rows are redrawn as well, whatever
// FeedAllBugs returned.
void BugFarmMenuController::OnFeedAllButton() {
  if (BugFarmController* farm = farm_.get()) (void)farm->FeedAllBugs();
  RefreshDisplay(true);
}

// An empty handle means no subscription, so the repeated calls from the menu, OnDisable and
// OnDestroy return at once. The handle is cleared even if the wallet is gone.
void BugFarmMenuController::OnHide() {
  if (ResourceHandle.empty()) return;
  if (ResourceWallet* wallet = wallet_.get()) wallet->UnsubscribeFromResourceChange(ResourceHandle);
  ResourceHandle.clear();
}

void BugFarmMenuController::describe(engine::Fields& f) {
  f("Slots", Slots)("FeedAllCosts", FeedAllCosts)("FeedAllCostsIcon", FeedAllCostsIcon)(
      "FeedAllNextLevel", FeedAllNextLevel)("UpgradeAllContent", UpgradeAllContent)("UpgradeAllButton",
                                                                                    UpgradeAllButton);
}

// ---- the layout ---------------------------------------------------------------------------------

namespace {

using namespace screen;

constexpr Color kFeedFill{0.35f, 0.8f, 0.45f, 1.0f};
constexpr float kRowHeight = 62;

}  // namespace

// Texts such as "1" and "0" are placeholders until Init fills them. Rows and feed-all block all
// get position {0, 0}, so stacking them is left to the sections parent.
void BuildBugFarmSection(ProductionBuildingMenu& menu, engine::Transform* sections, float width) {
  auto* controller = menu.gameObject()->AddComponent<BugFarmMenuController>();
  for (int i = 0; i < BugFarmController::kBugSlots; ++i) {
    const std::string n = std::to_string(i);
    GameObject* row = Node("BugSlot" + n, sections, {0, 1}, {0, 1}, {0, 0}, {width, kRowHeight});
    Transform* r = row->transform();
    auto* slot = row->AddComponent<BugMenuSlotController>();
    slot->BugPortrait = IconAt("BugPortrait", r, {0, 0.5f}, {0, 0.5f}, {0, 0}, 54);

    // Both contents take the same box right of the 54-unit portrait, since RefreshDisplay shows
    // one or the other.
    GameObject* empty = Node("NotBoughtContent", r, {0, 0.5f}, {0, 0.5f}, {64, 0}, {width - 64, kRowHeight});
    slot->BugPortraitEmptyText = TextAt("BugPortraitEmptyText", empty->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0},
                                        {width - 64, 40}, "Tap a big wild bug to catch it", kTinyFont, kDim);
    slot->NotBoughtContent = empty;

    GameObject* bought = Node("BoughtContent", r, {0, 0.5f}, {0, 0.5f}, {64, 0}, {width - 64, kRowHeight});
    Transform* b = bought->transform();
    TextAt("LevelLabel", b, {0, 1}, {0, 1}, {0, 0}, {40, 30}, "Lv", kTinyFont, kDim);
    slot->LevelNumber = TextAt("LevelNumber", b, {0, 1}, {0, 1}, {40, 0}, {50, 30}, "1", kSmallFont);
    slot->OutputAmount = TextAt("OutputAmount", b, {0, 0}, {0, 0}, {0, 0}, {90, 30}, "0", kTinyFont, kFeedFill);
    // Around the row's middle this bar covers -2 to 22 and the feed bar -22 to -10, which leaves 8
    // units between them.
    slot->ProductionProgress =
        MenuBar("ProductionProgress", b, {0, 0.5f}, {0, 0.5f}, {96, 10}, {170, 24}, true, kFeedFill);
    slot->FeedProgress = MenuBar("FeedProgress", b, {0, 0.5f}, {0, 0.5f}, {96, -16}, {170, 12}, false, kFeedFill);
    slot->FeedPriceIcon = IconAt("FeedPriceIcon", b, {0, 0.5f}, {0, 0.5f}, {276, 0}, 36);
    slot->FeedPriceText = TextAt("FeedPriceText", b, {0, 0.5f}, {0, 0.5f}, {314, 0}, {80, 36}, "0", kTinyFont);
    // The handler is given by name, so renaming OnFeedButton means changing this string too.
    slot->FeedButton =
        SmallButton("FeedButton", b, {1, 0.5f}, {1, 0.5f}, {0, 0}, {116, 50}, "Feed", slot, "OnFeedButton");
    slot->BoughtContent = bought;
    // Appended in loop order, so that Slots[i] is the row named "BugSlot" plus i.
    controller->Slots.emplace_back(slot);
  }

  GameObject* all = Node("FeedAll", sections, {0, 1}, {0, 1}, {0, 0}, {width, 56});
  Transform* a = all->transform();
  TextAt("FeedAllLabel", a, {0, 0.5f}, {0, 0.5f}, {0, 0}, {150, 40}, "Feed all to", kSmallFont, kDim);
  controller->FeedAllNextLevel =
      TextAt("FeedAllNextLevel", a, {0, 0.5f}, {0, 0.5f}, {150, 0}, {70, 40}, "5", kSmallFont);
  controller->FeedAllCostsIcon = IconAt("FeedAllCostsIcon", a, {0, 0.5f}, {0, 0.5f}, {230, 0}, 40);
  controller->FeedAllCosts = TextAt("FeedAllCosts", a, {0, 0.5f}, {0, 0.5f}, {276, 0}, {110, 40}, "0", kSmallFont);
  controller->UpgradeAllButton = SmallButton("UpgradeAllButton", a, {1, 0.5f}, {1, 0.5f}, {0, 0}, {170, 52}, "Feed all",
                                             controller, "OnFeedAllButton");
  controller->UpgradeAllContent = all;
}

}  // namespace korvel

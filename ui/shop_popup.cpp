/*
 * Builds the shop popup, keeps its offers current while it is open, sends purchases to ShopManager
 * and reports the shop and the open gains popup as JSON. BuildShopPopup creates the two excursion
 * cards and one entry per premium pack with empty texts; enabling the popup fills the pack
 * entries, and a timed refresh switches the excursion cards between price and free. The flags set
 * by that refresh also decide the repeat count handed on after an excursion is bought. Button
 * handlers are bound by name, so the strings used while building have to agree with the names
 * registered near the end.
 */
#include "ui/shop_popup.h"

#include <cmath>
#include <string>

#include "bases/resource_wallet.h"
#include "content/korvel_utility.h"
#include "content/mappers.h"
#include "core/game_context.h"
#include "core/korvel_system.h"
#include "engine/core/component_registry.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/fields.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "save/savegame.h"
#include "shop/shop_manager.h"
#include "ui/artifact_tile.h"
#include "ui/korvel_standard_button.h"
#include "ui/offline_production_popup.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

constexpr float kRefreshSeconds = 0.5f;

// An unset or dead reference is skipped, so a popup that lacks some of its texts can still be
// refreshed.
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->SetText(value);
}

// Switches the part's whole game object, not just the component, so anything below it in the
// hierarchy goes with it.
template <class T>
void Show(const engine::Ref<T>& c, bool on) {
  if (T* p = c.get()) p->gameObject()->SetActive(on);
}

// Seconds until `when` on the game clock, rounded up, never below 0.
double SecondsUntil(engine::DateTime when) {
  const double s = (when - Game().Now()).TotalSeconds();
  // Rounding up keeps a countdown from showing 0 early: 0.2 s left gives 1, and 0 appears only
  // once the time is reached. A time 3 s in the past also gives 0.
  return s > 0 ? std::ceil(s) : 0.0;
}

// An unset reference gives an empty string, which AddShopState uses as its sign that no path is
// known.
std::string PathOf(const engine::Ref<engine::GameObject>& go) {
  return go ? engine::detail::ReferencePath(go.get()) : std::string();
}

}  // namespace

// ---- one pack entry -----------------------------------------------------------------------------

const PremiumPurchasable& BuyShopItemController::premiumPurchasable() const {
  const auto& packs = ShopManager::GetPremiumPurchasables();
  // An index outside the list falls back to the first pack. A negative one does too, since the
  // cast turns it into a huge unsigned number. The result is a reference into ShopManager's list,
  // which must hold at least one pack.
  return packs[static_cast<size_t>(packIndex) < packs.size() ? static_cast<size_t>(packIndex) : 0];
}

void BuyShopItemController::OnPremiumBuyButton() {
  ShopManager* shop = ShopManager::Instance();
  if (shop == nullptr) return;
  // Refused (gems short, a broken price): nothing happens and the shop stays open.
  (void)shop->BuyPremiumPurchasable(premiumPurchasable());
}

void BuyShopItemController::describe(engine::Fields& f) {
  f("Title", Title)("Value", Value)("Price", Price)("Icon", Icon)("BuyButton", BuyButton)("Popup", Popup)("packIndex",
                                                                                                          packIndex);
}

// ---- the popup ----------------------------------------------------------------------------------

void ShopPopupController::OnEnable() {
  sinceRefresh_ = 0;
  // Refreshed at once rather than on the first timed update, so the popup does not open with the
  // countdowns and prices of its last showing.
  RefreshFreeState();
  // The entries are gathered once and then reused. While the list is still empty, each enable
  // tries again. Passing true includes inactive children, so a hidden pack keeps its place in the
  // order that AddShopState relies on.
  if (PremiumEntries.empty()) {
    if (engine::GameObject* parent = PurchasablesParent.get()) {
      for (BuyShopItemController* entry : parent->GetComponentsInChildren<BuyShopItemController>(true)) {
        PremiumEntries.emplace_back(entry);
      }
    }
  }
  const ColorManager* colors = ui::FindColors();
  const ResourceWallet* wallet = Game().Wallet();
  // Without a wallet the player counts as having 0 gems, so every pack with a price above 0 is
  // shown as too expensive.
  const int64_t gems = wallet != nullptr ? wallet->GetResource(ResourceType::Premium) : 0;
  for (const auto& ref : PremiumEntries) {
    BuyShopItemController* entry = ref.get();
    if (entry == nullptr) continue;
    const PremiumPurchasable& pack = entry->premiumPurchasable();
    entry->Popup = this;
    SetText(entry->Title, pack.Name.value_or(""));
    SetText(entry->Value, pack.Description.value_or(""));
    SetText(entry->Price, std::to_string(pack.GemPrice));
    if (engine::Text* price = entry->Price.get(); price != nullptr && colors != nullptr) {
      // Having exactly the price is enough: at a price of 100, 100 gems show gold and 99 show red.
      // The colour is set only here, not in the timed refresh, so a change in gems while the popup
      // stays open does not recolour it.
      price->SetColor(gems < pack.GemPrice ? colors->WarningRed : colors->UIGold);
    }
  }
  ++shows;
}

void ShopPopupController::Update() {
  sinceRefresh_ += engine::Time::deltaTime();
  // The small tolerance lets a float sum that lands just short count as due, for example 0.49995
  // s. The counter then restarts from 0, so any overshoot is dropped and not carried into the next
  // interval.
  if (sinceRefresh_ + 1e-4f < kRefreshSeconds) return;
  sinceRefresh_ = 0;
  RefreshFreeState();
}

// Sets mediumIsFree and largeIsFree and makes each card show either its price with the gem or its
// free text. The buy methods read these flags later, so they can be up to one refresh interval
// old. Without a shop record in the save, both the flags and the texts stay as they were.
void ShopPopupController::RefreshFreeState() {
  const auto& shop = Savegame::Data.Shop;
  if (!shop) return;
  mediumIsFree = ShopManager::IsExcursionFree(ArtifactMissionType::Medium);
  if (mediumIsFree) {
    SetText(GetForFreeMediumText, "now");
    Show(MediumExcursionPrice, false);
    Show(MediumExcursionGemIcon, false);
    Show(MediumExcursionFreeText, true);
    Show(MediumExcursionPlayIcon, true);
  } else {
    SetText(GetForFreeMediumText,
            KorvelUtility::FormatSecondsToTimeString(SecondsUntil(shop->NextFreeMediumExcursion), false, false));
    // Discount stack 0 is also what BuyMediumExcursion passes, so the label and the purchase ask
    // for the same step of the discount. The large card does likewise.
    SetText(MediumExcursionPrice, std::to_string(ShopManager::GetExcursionPrice(ArtifactMissionType::Medium, 0)));
    Show(MediumExcursionPrice, true);
    Show(MediumExcursionGemIcon, true);
    Show(MediumExcursionFreeText, false);
    Show(MediumExcursionPlayIcon, false);
  }
  largeIsFree = ShopManager::IsExcursionFree(ArtifactMissionType::Large);
  // The large excursion can be free while its timer still runs, because stored supplies count as
  // well. The timer is therefore checked apart from largeIsFree, and the countdown text is needed
  // in both branches.
  const bool timerDue = Game().Now() >= shop->NextFreeLargeExcursion;
  const std::string largeCountdown =
      KorvelUtility::FormatSecondsToTimeString(SecondsUntil(shop->NextFreeLargeExcursion), false, true);
  if (largeIsFree) {
    SetText(GetForFreeLargeText, timerDue ? "now" : largeCountdown);
    const int supplies = shop->FreeArtifactSupplies;
    // A due timer adds one to the stored supplies. With 2 supplies the text is "free! (3)" when
    // the timer is due and "free! (2)" while it still runs. With no supplies the timer is the only
    // source, so no count is shown.
    SetText(LargeExcursionFreeText,
            supplies == 0 ? std::string("free!") : "free! (" + std::to_string(supplies + (timerDue ? 1 : 0)) + ")");
    Show(LargeExcursionPrice, false);
    Show(LargeExcursionGemIcon, false);
    Show(LargeExcursionFreeText, true);
  } else {
    SetText(GetForFreeLargeText, largeCountdown);
    SetText(LargeExcursionPrice, std::to_string(ShopManager::GetExcursionPrice(ArtifactMissionType::Large, 0)));
    Show(LargeExcursionPrice, true);
    Show(LargeExcursionGemIcon, true);
    Show(LargeExcursionFreeText, false);
  }
}

// Shows an artifact that has already been bought. If there is no popup manager, only the display
// is skipped; the purchase stands. The callbacks are set before the popup is shown, so it has them
// from the moment it opens.
void ShopPopupController::ShowFound(ArtifactId id, ArtifactRarity rarity, ArtifactMissionType mission,
                                    int repeatCount) {
  IPopupManager* popups = Game().Popups();
  if (popups == nullptr) return;
  // The artifact-bought popup's repeat buys through the shop too.
  if (auto* manager = dynamic_cast<PopupManager*>(popups)) {
    if (ArtifactBoughtPopupController* bought = manager->ArtifactBoughtPopup.get()) {
      // The callbacks capture nothing and look up the shop on each call, so they stay usable after
      // this popup is gone. An empty result tells the caller that nothing was bought, whether the
      // shop was absent or refused.
      bought->buyExcursion = [](ArtifactMissionType m,
                                int discountStack) -> std::optional<Savegame::InventoryArtifact> {
        ShopManager* shop = ShopManager::Instance();
        if (shop == nullptr) return std::nullopt;
        PurchaseResult<Savegame::InventoryArtifact> found = shop->BuyExcursion(m, discountStack);
        if (!found) return std::nullopt;
        return found.value;
      };
      bought->excursionPrice = [](ArtifactMissionType m, int discountStack) {
        return ShopManager::GetExcursionPrice(m, discountStack);
      };
    }
  }
  popups->ShowArtifactBoughtPopup(id, rarity, ui::RarityColor(rarity), mission, repeatCount);
}

void ShopPopupController::BuyMediumExcursion() {
  ShopManager* shop = ShopManager::Instance();
  if (shop == nullptr) return;
  // A free excursion starts the repeat count at 0 and a paid one at 1. The flag is read before
  // buying, so the count matches the offer that was on screen, not the state the purchase leaves
  // behind.
  const int repeatCount = mediumIsFree ? 0 : 1;
  PurchaseResult<Savegame::InventoryArtifact> bought = shop->BuyExcursion(ArtifactMissionType::Medium, 0);
  if (!bought) return;  // the shop stays open
  ShowFound(bought.value.ID, bought.value.Rarity, ArtifactMissionType::Medium, repeatCount);
}

void ShopPopupController::BuyLargeExcursion() {
  ShopManager* shop = ShopManager::Instance();
  const int repeatCount = largeIsFree ? 0 : 1;
  // The popups are closed before the purchase is tried, unlike in the medium case, so a refused
  // large excursion does not return to the shop. The flag is read above this call, while the shop
  // is still showing the offer.
  if (IPopupManager* popups = Game().Popups()) popups->CloseAll(false);
  if (shop == nullptr) return;
  PurchaseResult<Savegame::InventoryArtifact> bought = shop->BuyExcursion(ArtifactMissionType::Large, 0);
  if (!bought) return;
  ShowFound(bought.value.ID, bought.value.Rarity, ArtifactMissionType::Large, repeatCount);
}

void ShopPopupController::describe(engine::Fields& f) {
  // PremiumEntries is not among these fields; OnEnable collects it again from PurchasablesParent.
  f("GetForFreeMediumText", GetForFreeMediumText)("GetForFreeLargeText", GetForFreeLargeText)(
      "MediumExcursionPrice", MediumExcursionPrice)("LargeExcursionPrice", LargeExcursionPrice)(
      "MediumExcursionFreeText", MediumExcursionFreeText)("LargeExcursionFreeText", LargeExcursionFreeText)(
      "MediumExcursionGemIcon", MediumExcursionGemIcon)("LargeExcursionGemIcon", LargeExcursionGemIcon)(
      "MediumExcursionPlayIcon", MediumExcursionPlayIcon)("MediumExcursionButton", MediumExcursionButton)(
      "LargeExcursionButton", LargeExcursionButton)("PurchasablesParent", PurchasablesParent);
}

// ---- the screen ---------------------------------------------------------------------------------

namespace {

// Plain pointers to parts owned by the scene, used only to carry them from ExcursionCard to
// BuildShopPopup, which stores them in the popup's references.
struct ExcursionParts {
  engine::Text* countdown;
  engine::GameObject* button;
  engine::Image* gem;
  engine::Text* price;
  engine::Text* freeText;
  engine::Image* play;
};

// Creates price, gem, free text and play icon together on one button, overlapping;
// RefreshFreeState later decides which are visible. The handler is the name of a method on the
// popup.
ExcursionParts ExcursionCard(engine::Transform* root, const char* name, const char* title, float y,
                             ShopPopupController& popup, const char* handler) {
  using namespace screen;
  GameObject* card = Node(name, root, {0, 1}, {0, 1}, {30, y}, {460, 200});
  AddImage(card, Color{1, 1, 1, 0.06f}, nullptr, false);
  TextAt("Title", card->transform(), {0, 1}, {0, 1}, {16, -10}, {428, 50}, title, kFont, kGold);
  TextAt("FreeInCaption", card->transform(), {0, 1}, {0, 1}, {16, -64}, {160, 40}, "Free in", kSmallFont, kDim);
  ExcursionParts parts{};
  // Only the first letter of the card's name is checked: "MediumExcursion" gives
  // "GetForFreeMediumText", and a name starting with any other letter gives the Large form.
  parts.countdown = TextAt(std::string("GetForFree") + (name[0] == 'M' ? "Medium" : "Large") + "Text",
                           card->transform(), {0, 1}, {0, 1}, {180, -64}, {260, 40}, "", kSmallFont);
  KorvelStandardButton* buy = StandardButton(std::string(name) + "Button", card->transform(), {0.5f, 0}, {0.5f, 0},
                                             {0, 14}, {300, 80}, "", &popup, handler);
  buy->SetActive(true);
  // The price or "free!" says what the button does; the empty label would only hide it from readers.
  if (engine::Text* label = buy->Label.get()) label->gameObject()->SetActive(false);
  parts.button = buy->gameObject();
  parts.gem = IconAt("GemIcon", buy->transform(), {0.5f, 0.5f}, {1, 0.5f}, {-10, 0}, 50, "ResIcons/Premium");
  parts.price = TextAt("Price", buy->transform(), {0.5f, 0.5f}, {0, 0.5f}, {0, 0}, {120, 60}, "", kFont, kGold);
  parts.freeText = TextAt("FreeText", buy->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 0}, {200, 60}, "free!", kFont,
                          kGold, engine::TextAnchor::MiddleCenter);
  parts.play = IconAt("PlayIcon", buy->transform(), {0, 0.5f}, {0, 0.5f}, {16, 0}, 44, "UI/Video");
  return parts;
}

}  // namespace

// Creates the controls and stores them in the popup's fields, but leaves prices, countdowns and
// pack texts empty for OnEnable to fill. The medium card starts at -100 and is 200 high, so the
// large one at -310 leaves a gap of 10.
void BuildShopPopup(ShopPopupController& popup, PopupManager& popups) {
  using namespace screen;
  engine::Transform* root = popup.transform();
  PopupTitle(root, "Shop");
  const ExcursionParts medium =
      ExcursionCard(root, "MediumExcursion", "Medium excursion", -100, popup, "BuyMediumExcursion");
  popup.GetForFreeMediumText = medium.countdown;
  popup.MediumExcursionButton = medium.button;
  popup.MediumExcursionGemIcon = medium.gem;
  popup.MediumExcursionPrice = medium.price;
  popup.MediumExcursionFreeText = medium.freeText;
  popup.MediumExcursionPlayIcon = medium.play;
  const ExcursionParts large =
      ExcursionCard(root, "LargeExcursion", "Large excursion", -310, popup, "BuyLargeExcursion");
  popup.GetForFreeLargeText = large.countdown;
  popup.LargeExcursionButton = large.button;
  popup.LargeExcursionGemIcon = large.gem;
  popup.LargeExcursionPrice = large.price;
  popup.LargeExcursionFreeText = large.freeText;
  // The popup keeps no reference to the large card's play icon and the refresh never touches it,
  // so it is hidden once here.
  if (large.play != nullptr) large.play->gameObject()->SetActive(false);
  GameObject* packs = Node("PurchasablesParent", root, {1, 1}, {1, 1}, {-30, -100}, {460, 420});
  popup.PurchasablesParent = packs;
  const auto& list = ShopManager::GetPremiumPurchasables();
  for (size_t i = 0; i < list.size(); ++i) {
    // The node takes its name from the pack's ID, and AddShopState finds the button by that name
    // plus "/BuyButton", so both names must stay in step with it. Entries are 100 high and placed
    // 105 apart: the fourth starts at -315 and ends at -415, just inside the parent's 420.
    GameObject* go = Node(std::string(engine::EnumName(list[i].ID)), packs->transform(), {0, 1}, {0, 1},
                          {0, -static_cast<float>(i) * 105}, {460, 100});
    AddImage(go, Color{1, 1, 1, 0.06f}, nullptr, false);
    auto* entry = go->AddComponent<BuyShopItemController>();
    // The entry stores only its position in ShopManager's list and looks the pack up on each use,
    // so the order of that list must not change after building.
    entry->packIndex = static_cast<int>(i);
    entry->Title = TextAt("Title", go->transform(), {0, 1}, {0, 1}, {12, -6}, {300, 40}, "", kSmallFont, kGold);
    entry->Value = TextAt("Value", go->transform(), {0, 0}, {0, 0}, {12, 6}, {440, 36}, "", 15, kDim,
                          engine::TextAnchor::MiddleLeft);
    KorvelStandardButton* buy = StandardButton("BuyButton", go->transform(), {1, 1}, {1, 1}, {-8, -6}, {130, 56}, "",
                                               entry, "OnPremiumBuyButton", "ResIcons/Premium");
    buy->SetActive(true);
    if (engine::Text* label = buy->Label.get()) label->gameObject()->SetActive(false);
    entry->BuyButton = buy->gameObject();
    entry->Price = TextAt("Price", buy->transform(), {1, 0.5f}, {1, 0.5f}, {-10, 0}, {70, 50}, "", kSmallFont, kGold,
                          engine::TextAnchor::MiddleRight);
  }
  PopupCloseButton(root)->button()->clickBindings().Add(&popups, "CloseAll", false);
}

// ---- registration --------------------------------------------------------------------------------

void RegisterShopAndGainsTypes(engine::ComponentRegistry& r) {
  ENGINE_REGISTER_COMPONENT(r, korvel::BuyShopItemController);
  ENGINE_REGISTER_COMPONENT(r, korvel::OfflinePopupResourceDisplay);
  ENGINE_REGISTER_COMPONENT(r, korvel::OfflineStorageToastNotificationController);
  // These method names are the same ones passed as strings to the buttons. Renaming a handler
  // means changing both places, and the compiler does not check the strings.
  ENGINE_REGISTER_HANDLER(r, korvel::ShopPopupController, BuyMediumExcursion);
  ENGINE_REGISTER_HANDLER(r, korvel::ShopPopupController, BuyLargeExcursion);
  ENGINE_REGISTER_HANDLER(r, korvel::BuyShopItemController, OnPremiumBuyButton);
  ENGINE_REGISTER_HANDLER(r, korvel::OfflineProductionPopupController, TripleWithPremium);
  ENGINE_REGISTER_HANDLER(r, korvel::OfflineProductionPopupController, TripleWithAd);
  ENGINE_REGISTER_HANDLER(r, korvel::DroneRewardsPopupController, OnVideoButton);
}

// ---- --state --------------------------------------------------------------------------------------

void AddShopState(engine::Json& state) {
  const auto& shop = Savegame::Data.Shop;
  // Without a shop record no "shop" key is written at all, so a reader has to expect it to be
  // absent.
  if (!shop) return;
  engine::Json out = engine::Json::object();
  out["unlocked"] = shop->IsUnlocked;
  out["nextFreeMedium"] = shop->NextFreeMediumExcursion.ToIso8601();
  out["nextFreeLarge"] = shop->NextFreeLargeExcursion.ToIso8601();
  out["gemVideosLeft"] = ShopManager::VideosLeftToday();
  // Stays null when the system or its popup manager is not there. The offers are still listed with
  // their prices then, only with empty paths.
  const ShopPopupController* popup = nullptr;
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    if (const auto* popups = dynamic_cast<const PopupManager*>(system->Popups.component())) {
      popup = popups->ShopPopup.get();
    }
  }
  engine::Json offers = engine::Json::array();
  const auto excursion = [&](ArtifactMissionType mission, const engine::Ref<engine::GameObject>* button) {
    // A free excursion is reported with price 0, whatever its gem price would be.
    const int price = ShopManager::IsExcursionFree(mission) ? 0 : ShopManager::GetExcursionPrice(mission, 0);
    offers.push_back({{"id", std::string(engine::EnumName(mission))},
                      {"price", price},
                      {"path", button != nullptr ? PathOf(*button) : std::string()}});
  };
  excursion(ArtifactMissionType::Medium, popup != nullptr ? &popup->MediumExcursionButton : nullptr);
  excursion(ArtifactMissionType::Large, popup != nullptr ? &popup->LargeExcursionButton : nullptr);
  const auto& packs = ShopManager::GetPremiumPurchasables();
  for (size_t i = 0; i < packs.size(); ++i) {
    std::string path;
    // Entry i is taken to be pack i, which holds because the entries are built in list order and
    // collected from the same parent. The list is empty until the popup has been enabled once.
    if (popup != nullptr && i < popup->PremiumEntries.size()) {
      if (const BuyShopItemController* entry = popup->PremiumEntries[i].get()) path = PathOf(entry->BuyButton);
    }
    // Covers the time before the first enable: the button already exists under the parent, so it
    // is found by node name. If that fails too, the path stays empty.
    if (path.empty() && popup != nullptr) {
      if (engine::GameObject* parent = popup->PurchasablesParent.get()) {
        if (engine::Transform* t =
                parent->transform()->Find(std::string(engine::EnumName(packs[i].ID)) + "/BuyButton")) {
          path = engine::detail::ReferencePath(t->gameObject());
        }
      }
    }
    offers.push_back(
        {{"id", std::string(engine::EnumName(packs[i].ID))}, {"price", packs[i].GemPrice}, {"path", path}});
  }
  out["offers"] = std::move(offers);
  state["shop"] = std::move(out);
}

void AddPopupGainsState(engine::Json& state) {
  KorvelSystem* system = KorvelSystem::Instance();
  const auto* popups = system != nullptr ? dynamic_cast<const PopupManager*>(system->Popups.component()) : nullptr;
  if (popups == nullptr) return;
  // The three popups share this base, so one piece of code can report whichever is open. Any other
  // current popup leaves the pointer null and nothing is written.
  const GainsPopupController* open = nullptr;
  switch (popups->GetCurrentPopup()) {
    case PopupType::OfflineProduction:
      open = popups->OfflineProductionPopup.get();
      break;
    case PopupType::DroneRewards:
      open = popups->DroneRewardsPopup.get();
      break;
    case PopupType::FastForward:
      open = popups->FastForwardPopup.get();
      break;
    default:
      break;
  }
  // An open popup that holds no gains adds no key, so "popupGains" being present means there is
  // something to collect from.
  if (open == nullptr || !open->HoldsGains()) return;
  engine::Json gains = engine::Json::object();
  for (const auto& [type, amount] : open->gains) gains[std::string(engine::EnumName(type))] = amount;
  state["popupGains"] = std::move(gains);
}

}  // namespace korvel

/*
 * Writes resource amounts and prices as text and colours prices by what the wallet holds. The
 * widgets that follow the wallet look it up themselves, try again in later calls while it is
 * missing, and hold at most one listener each. The top line maps gems first, then one prepared
 * entry per unlocked resource; a full update rebuilds the cached amounts, rewrites the texts and
 * refits the line, while a single wallet change only rewrites texts. The price widgets check their
 * stored price when it is set and again on wallet changes, and a missing wallet counts as holding
 * nothing.
 */
#include "ui/resource_displays.h"

#include <algorithm>

#include "bases/base_controller.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/enum_traits.h"
#include "engine/data/json.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_services.h"

namespace korvel {

namespace ui {

std::string ResourceIconPath(ResourceType type) { return "ResIcons/" + std::string(engine::EnumName(type)); }

std::string AmountText(int64_t amount) { return KorvelUtility::FormatNumber(static_cast<double>(amount), true); }

// Prefers the wallet on the system's own object and searches the scene only when there is none.
// The result can be null, so callers keep their reference empty and ask again later.
ResourceWallet* FindWallet() {
  KorvelSystem* system = KorvelSystem::Instance();
  ResourceWallet* w = system != nullptr ? system->GetComponent<ResourceWallet>() : nullptr;
  return w != nullptr ? w : engine::FindObjectOfType<ResourceWallet>(true);
}

}  // namespace ui

namespace {

// A cost of nothing is always paid, whatever the wallet holds.
bool Covers(int64_t held, double price) { return price <= 0 || static_cast<double>(held) >= price; }

// Switches the text's parent, so that whatever shares the box goes with the number; a text without
// a parent is switched by itself.
void SetParentActive(engine::Text* text, bool active) {
  if (text == nullptr) return;
  engine::Transform* parent = text->transform()->parent();
  engine::GameObject* object = parent != nullptr ? parent->gameObject() : text->gameObject();
  object->SetActive(active);
}

}  // namespace

// ---- top line ---------------------------------------------------------------------------------

void TopHUDResourceDisplay::Init(ResourceType type) {
  // The temporary path string lives until the full statement ends, so the view stays valid
  // throughout the call.
  if (engine::Image* icon = Icon.get()) icon->SetSprite(std::string_view(ui::ResourceIconPath(type)));
}

void ResourceDisplay::Awake() {
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    // These subscriptions stay in the bag when the component is disabled, unlike the wallet
    // listener, so a planet loaded meanwhile still rebuilds the mapping.
    systemEvents_ += system->OnBaseEnabled.Subscribe([this](BaseController* b, bool n) { OnBaseEnabled(b, n); });
    systemEvents_ += system->OnPlanetLoaded.Subscribe([this](bool s) { OnPlanetLoaded(s); });
  }
  textFieldsPerResource.clear();
  order_.clear();
  for (auto& e : Entries) {
    if (e) e->gameObject()->SetActive(false);
  }
  SetParentActive(PremiumCurrency.get(), false);
}

// Runs from both OnEnable and Start, because the system or the wallet may not exist yet at the
// first enable. The active() test keeps the second call from adding another listener.
void ResourceDisplay::Subscribe() {
  if (KorvelSystem::Instance() == nullptr) return;
  if (!wallet) wallet = ui::FindWallet();
  if (ResourceChangeHandler.active() || !wallet) return;
  ResourceChangeHandler = wallet->Listen([this](ResourceType t, int64_t o, int64_t n) { OnResourcesChanged(t, o, n); });
}

void ResourceDisplay::OnEnable() { Subscribe(); }
void ResourceDisplay::Start() { Subscribe(); }
void ResourceDisplay::OnDisable() { ResourceChangeHandler.Reset(); }

void ResourceDisplay::Update() {
  // Requests only set a flag, so several of them within one frame cost a single full update, which
  // clears the flag again.
  if (ResourceUpdateRequested) UpdateAllDisplays();
}

void ResourceDisplay::Map(ResourceType type, engine::Text* text) {
  textFieldsPerResource[type] = text;
  order_.push_back(type);
}

engine::Text* ResourceDisplay::TextOf(ResourceType type) const {
  auto it = textFieldsPerResource.find(type);
  return it != textFieldsPerResource.end() ? it->second.get() : nullptr;
}

// Starts the line afresh: all entries are hidden and only gems are mapped. Gems must come first,
// as AddUnlockedResources works out entry slots from the size of order_.
void ResourceDisplay::OnPlanetLoaded(bool) {
  textFieldsPerResource.clear();
  order_.clear();
  for (auto& e : Entries) {
    if (e) e->gameObject()->SetActive(false);
  }
  if (engine::Text* gems = PremiumCurrency.get()) gems->SetText("0");
  Map(ResourceType::Premium, PremiumCurrency.get());
  UpdateAllDisplays();
}

void ResourceDisplay::OnBaseEnabled(BaseController*, bool) {
  ContentManager* content = ContentManager::Instance();
  if (content == nullptr) return;
  const std::vector<ResourceType> unlocked = content->GetUnlockedResources();
  AddUnlockedResources(&unlocked);
}

// Adds only resources that are not mapped yet, so it can be called with the full unlocked list
// each time; earlier ones keep their entry. Null does nothing.
void ResourceDisplay::AddUnlockedResources(const std::vector<ResourceType>* resources) {
  if (resources == nullptr) return;
  if (TextOf(ResourceType::Premium) == nullptr) Map(ResourceType::Premium, PremiumCurrency.get());
  SetParentActive(PremiumCurrency.get(), true);
  for (ResourceType r : *resources) {
    if (textFieldsPerResource.count(r) != 0) continue;
    // With only gems mapped, order_ has size 1 and the next resource gets entry 0; with gems and
    // two resources it gets entry 2. Once the entries run out, further resources are left out.
    const size_t slot = order_.size() - 1;  // gems hold no entry
    if (slot >= Entries.size()) continue;
    TopHUDResourceDisplay* entry = Entries[slot].get();
    if (entry == nullptr) continue;
    entry->gameObject()->SetActive(true);
    entry->Init(r);
    Map(r, entry->Amount.get());
  }
  UpdateAllDisplays();
}

void ResourceDisplay::UpdateAllDisplays() {
  std::vector<ResourceType> unlocked;
  if (ContentManager* content = ContentManager::Instance()) unlocked = content->GetUnlockedResources();
  if (!wallet) wallet = ui::FindWallet();
  resourceCache.clear();
  if (ResourceWallet* w = wallet.get()) {
    for (const auto& [type, amount] : w->GetResources()) resourceCache[type] = amount;
  }
  for (ResourceType r : order_) {
    if (resourceCache.count(r) == 0) {
      // Stored before the wallet is told, so a listener that rewrites the texts during that call
      // already finds the amount.
      resourceCache[r] = 0;
      // Tells every listener about the new empty entry, as a change from 0 to 0.
      if (ResourceWallet* w = wallet.get()) w->ChangeResources(r, 0);
    }
    engine::Text* text = TextOf(r);
    if (text == nullptr) continue;
    text->SetText(ui::AmountText(resourceCache[r]));
    // Gems are the currency of every planet and no content unlocks them: their field stays.
    if (r != ResourceType::Premium && std::find(unlocked.begin(), unlocked.end(), r) == unlocked.end()) {
      SetParentActive(text, false);
    }
  }
  // Comes after the loop because hiding a box changes which widths count.
  FitToWidth();
  ResourceUpdateRequested = false;
}

namespace {

// How many rows the boxes take when filled in order into rows `room` wide.
int RowsNeeded(const std::vector<float>& widths, float spacing, float room) {
  // An empty list still counts as one row. The used > 0 test lets the first box of a row stay
  // there even if it is wider than the room. Three boxes of 100 with spacing 10 in a room of 220
  // fill 210 with two boxes; the third would reach 320, so the result is 2.
  int rows = 1;
  float used = 0.0f;
  for (float w : widths) {
    const float add = used > 0.0f ? spacing + w : w;
    if (used > 0.0f && used + add > room) {
      ++rows;
      used = w;
    } else {
      used += add;
    }
  }
  return rows;
}

// The largest scale (at most 1) at which the boxes fit `rows` rows of `room` (parent units).
float ScaleForRows(const std::vector<float>& widths, float spacing, float room, int rows) {
  if (RowsNeeded(widths, spacing, room) <= rows) return 1.0f;
  // Halves the range between a scale that fits and one that does not. A smaller scale never needs
  // more rows, so the search closes in on the limit, and lo is returned because it only ever takes
  // tested scales that fit.
  float lo = 0.0f, hi = 1.0f;
  for (int i = 0; i < 30; ++i) {
    const float mid = (lo + hi) * 0.5f;
    // The widths are unscaled, so the room is divided by the scale instead. Three boxes of 100
    // with spacing 10 on two rows need 210; in a room of 200 that gives a scale of about 0.952.
    if (mid > 0.0f && RowsNeeded(widths, spacing, room / mid) <= rows) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

void ResourceDisplay::FitToWidth() {
  engine::RectTransform* rect = GetComponent<engine::RectTransform>();
  if (rect == nullptr) return;
  // The room the line has in its parent, whatever it was shrunk to before.
  float room = rect->sizeDelta().x * transform()->localScale().x;
  engine::RectTransform* parentRect = nullptr;
  if (const engine::Transform* parent = transform()->parent(); parent != nullptr) {
    parentRect = parent->gameObject()->GetComponent<engine::RectTransform>();
  }
  if (parentRect != nullptr && RightReserve > 0.0f) {
    // When nothing is left after the reserve, the line keeps the room computed from its own size.
    const float free = parentRect->rect().width - rect->anchoredPosition().x - RightReserve;
    if (free > 0.0f) room = free;
  }
  auto* layout = GetComponent<engine::HorizontalLayoutGroup>();
  const float spacing = layout != nullptr ? layout->spacing() : 0.0f;
  std::vector<engine::RectTransform*> shown;
  std::vector<float> widths;
  for (int i = 0; i < transform()->childCount(); ++i) {
    engine::Transform* child = transform()->GetChild(i);
    auto* r = child->gameObject()->GetComponent<engine::RectTransform>();
    // Hidden boxes take no room, so they are neither measured nor placed.
    if (r == nullptr || !child->gameObject()->activeSelf()) continue;
    shown.push_back(r);
    widths.push_back(r->sizeDelta().x);
  }
  // More boxes than room: the whole line shrinks evenly, so every unlocked resource stays shown.
  float needed = 0.0f;
  for (float w : widths) needed += w;
  if (widths.size() > 1) needed += spacing * static_cast<float>(widths.size() - 1);
  // Three boxes of 200 with spacing 10 need 620; in a room of 496 the scale becomes 0.8.
  float scale = needed > room ? room / needed : 1.0f;
  int rows = 1;
  if (MaxRows > 1 && scale < MinRowScale && parentRect != nullptr && parentRect->rect().width < WrapBelowWidth) {
    // A narrow screen: the fewest rows that keep the digits readable, else as many as allowed.
    for (int r = 2; r <= MaxRows && scale < MinRowScale; ++r) {
      // More rows are taken only if they allow a larger scale, and the loop stops once the digits
      // are large enough. Four boxes of 200 without spacing in a room of 300 give 0.375 on one row
      // and about 0.75 on two, so with a minimum of 0.6 it stays at two.
      const float s = ScaleForRows(widths, spacing, room, r);
      if (s > scale) {
        scale = s;
        rows = r;
      }
    }
  }
  rows_ = rows;
  // Widened by the inverse of the scale, so the scaled line covers exactly the room. The next fit
  // relies on this: 800 wide at scale 0.75 gives back a room of 600, and repeated fits do not
  // shrink the line further.
  rect->SetSizeDelta({room / scale, rect->sizeDelta().y});
  transform()->SetLocalScale({scale, scale, 1.0f});
  // The layout group would put the boxes back into one row, so it is off while they are placed by
  // hand below.
  if (layout != nullptr && layout->enabled() != (rows == 1)) layout->SetEnabled(rows == 1);
  const float pitch = rect->sizeDelta().y;
  if (rows > 1) {
    // Filled in order, row by row, each box centred in its row as the one-row layout centres it.
    const float rowRoom = room / scale;
    // x is where the next box starts, used is where the last one ended, without the trailing
    // spacing. The break rule is the one of RowsNeeded, so both arrive at the same rows.
    float x = 0.0f, used = 0.0f;
    int row = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      const float w = widths[i];
      if (used > 0.0f && used + spacing + w > rowRoom) {
        ++row;
        x = 0.0f;
        used = 0.0f;
      }
      const float h = shown[i]->sizeDelta().y;
      shown[i]->SetInsetAndSizeFromParentEdge(engine::RectEdge::Left, x, w);
      // With a pitch of 60, a box 40 high in the second row gets a top inset of 10 + 60 = 70.
      shown[i]->SetInsetAndSizeFromParentEdge(engine::RectEdge::Top, (pitch - h) * 0.5f + pitch * float(row), h);
      x += w + spacing;
      used = x - spacing;
    }
  }
  if (parentRect != nullptr && MaxRows > 1) {
    // The height is taken once and each fit adds to that value, not to the current height;
    // otherwise the bar would grow with every update.
    if (parentHeight_ < 0.0f) parentHeight_ = parentRect->sizeDelta().y;
    // The pitch is in the line's units and is scaled to the parent's: one extra row of 60 at scale
    // 0.75 adds 45.
    addedHeight_ = pitch * scale * float(rows - 1);
    parentRect->SetSizeDelta({parentRect->sizeDelta().x, parentHeight_ + addedHeight_});
  }
}

void ResourceDisplay::OnResourcesChanged(ResourceType resource, int64_t, int64_t newAmount) {
  resourceCache[resource] = newAmount;
  if (textFieldsPerResource.count(resource) != 0) WriteAll();
}

// Needs no refit, because FitToWidth measures the boxes and not their texts.
void ResourceDisplay::WriteAll() {
  for (ResourceType r : order_) {
    if (engine::Text* text = TextOf(r)) text->SetText(ui::AmountText(resourceCache[r]));
  }
}

void ResourceDisplay::describe(engine::Fields& f) { f("PremiumCurrency", PremiumCurrency)("Entries", Entries); }

// ---- cost widget ------------------------------------------------------------------------------

void ResourceDisplayController::Initialize() {
  if (initialized) return;
  if (ColorManager* c = ui::FindColors()) {
    goodColor = c->NormalText;
    badColor = c->WarningRed;
  }
  if (!AmountText) AmountText = GetComponentInChildren<engine::Text>(true);
  if (engine::Text* t = AmountText.get()) t->SetColor(goodColor);
  wallet = ui::FindWallet();
  if (ResourceWallet* w = wallet.get(); w != nullptr && !resourceChangedHandler.active()) {
    resourceChangedHandler = w->Listen([this](ResourceType t, int64_t o, int64_t n) { OnWalletChanged(t, o, n); });
  }
  // Stays false while no wallet is found, so a later call tries again. Once true, Start returns
  // early and does not paint over a colour that an affordability check has already set.
  initialized = wallet.alive();
}

void ResourceDisplayController::SetResource(ResourceType type) {
  _resource = type;
  resourceIsSet = true;
  if (!wallet) Initialize();
  // Resource and amount may be set in either order; the check waits until both are known. It
  // follows Initialize, which resets the text to the good colour.
  if (resourceIsSet && amountIsSet) CheckInitialCanAfford();
}

void ResourceDisplayController::SetAmount(int64_t amount) {
  _amount = amount;
  amountIsSet = true;
  if (!AmountText) AmountText = GetComponentInChildren<engine::Text>(true);
  if (!wallet) Initialize();
  if (engine::Text* t = AmountText.get()) t->SetText(ui::AmountText(amount));
  if (resourceIsSet && amountIsSet) CheckInitialCanAfford();
}

void ResourceDisplayController::SetCheckForCosts(bool value) {
  _checkForCosts = value;
  if (!value) {
    // With the check off, neither wallet changes nor new amounts recolour the text, so an earlier
    // warning colour has to be cleared here.
    canAfford = true;
    if (engine::Text* t = AmountText.get()) t->SetColor(goodColor);
  }
}

void ResourceDisplayController::LoadImage(ResourceType type) {
  if (engine::Image* icon = Icon.get()) icon->SetSprite(std::string_view(ui::ResourceIconPath(type)));
}

void ResourceDisplayController::Colour(bool affordable) {
  canAfford = affordable;
  if (engine::Text* t = AmountText.get()) t->SetColor(affordable ? goodColor : badColor);
}

void ResourceDisplayController::CheckInitialCanAfford() {
  if (!_checkForCosts) return;
  ResourceWallet* w = wallet.get();
  Colour(Covers(w != nullptr ? w->GetResource(_resource) : 0, static_cast<double>(_amount)));
}

void ResourceDisplayController::OnWalletChanged(ResourceType resource, int64_t, int64_t newAmount) {
  if (!_checkForCosts || resource != _resource) return;
  Colour(Covers(newAmount, static_cast<double>(_amount)));
}

// ---- single price -----------------------------------------------------------------------------

void PriceDisplayNew::Subscribe() {
  if (!wallet) wallet = ui::FindWallet();
  if (ResourceWallet* w = wallet.get(); w != nullptr && !ResourceChangeHandler.active()) {
    ResourceChangeHandler = w->Listen([this](ResourceType t, int64_t o, int64_t n) { OnProduction(t, o, n); });
  }
}

void PriceDisplayNew::OnEnable() { Subscribe(); }

void PriceDisplayNew::Start() {
  colors = ui::FindColors();
  Subscribe();
}

void PriceDisplayNew::Init(double price, ResourceType resource) {
  ExactPrice = price;
  Resource = resource;
  if (engine::Text* t = AmountText.get()) t->SetText(KorvelUtility::FormatNumber(price, true));
  if (engine::Image* icon = Icon.get()) icon->SetSprite(std::string_view(ui::ResourceIconPath(resource)));
  // Must be set before the check below, which otherwise returns false without looking at the
  // price.
  initialized = true;
  if (!wallet) Subscribe();
  canAfford_ = CheckCanAfford();
}

bool PriceDisplayNew::CheckCanAfford() {
  if (!initialized) return false;
  if (!colors) colors = ui::FindColors();
  ResourceWallet* w = wallet.get();
  const bool affordable = Covers(w != nullptr ? w->GetResource(Resource) : 0, ExactPrice);
  if (engine::Text* t = AmountText.get(); t != nullptr && colors) {
    t->SetColor(affordable ? colors->NormalText : colors->WarningRed);
  }
  // Raised only on a change against canAfford_, which Init and OnProduction store after this
  // returns. While listeners run, canAfford() still gives the previous value, so they should use
  // the event's argument.
  if (affordable != canAfford_) OnCanAffordStatusChanged.Raise(affordable);
  return affordable;
}

void PriceDisplayNew::OnProduction(ResourceType, int64_t, int64_t) {
  if (initialized) canAfford_ = CheckCanAfford();
}

// ---- four-slot price --------------------------------------------------------------------------

void PriceDisplayController::Awake() {
  // The list holds its own references, so the four text fields must be assigned before Awake runs.
  // RedCost is the slot for the premium currency.
  textFieldsPerResource = {{ResourceType::BlueCrystal, BlueCost},
                           {ResourceType::GreenCrystal, GreenCost},
                           {ResourceType::Yellow, YellowCost},
                           {ResourceType::Premium, RedCost}};
}

void PriceDisplayController::Subscribe() {
  if (!wallet) wallet = ui::FindWallet();
  if (ResourceWallet* w = wallet.get(); w != nullptr && !ResourceChangeHandler.active()) {
    ResourceChangeHandler = w->Listen([this](ResourceType t, int64_t o, int64_t n) { OnProduction(t, o, n); });
  }
}

void PriceDisplayController::OnEnable() { Subscribe(); }

void PriceDisplayController::Start() {
  Subscribe();
  CheckCanAfford();
}

void PriceDisplayController::SetCosts(const ResourceAmounts* costs) {
  if (costs == nullptr) {
    for (auto& [type, text] : textFieldsPerResource) {
      if (text) text->gameObject()->SetActive(false);
    }
    return;
  }
  // Keeps its own copy, so later wallet changes can be checked after the caller's amounts are
  // gone.
  exactPrice = *costs;
  for (const auto& [type, amount] : exactPrice) {
    for (auto& [slotType, text] : textFieldsPerResource) {
      if (slotType == type && text) text->SetText(ui::AmountText(amount));
    }
  }
  CheckCanAfford();
}

bool PriceDisplayController::CheckCanAfford() {
  if (exactPrice.empty()) return true;
  ResourceWallet* w = wallet.get();
  bool ok = true;
  // Runs through every slot without stopping at the first shortage, so each gets its colour. At a
  // price of 50 with 30 held the slot turns to the warning colour and the result is false; slots
  // without a cost turn black.
  for (auto& [type, text] : textFieldsPerResource) {
    engine::Text* t = text.get();
    if (t == nullptr) continue;
    const auto it = exactPrice.find(type);
    const bool short_ =
        it != exactPrice.end() && !Covers(w != nullptr ? w->GetResource(type) : 0, static_cast<double>(it->second));
    t->SetColor(short_ ? NotAffordableColor : engine::Color::Black());
    if (short_) ok = false;
  }
  return ok;
}

}  // namespace korvel

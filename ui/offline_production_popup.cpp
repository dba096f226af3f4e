/*
 * Shows what was produced during an absence as rows of resource, amount and storage limit, and
 * lets the player take it as it is, pay premium currency or watch a video for more. SetValues is
 * the entry: it prepares the rows through Init, hands the amounts to Hold and then fills the rows
 * from gains; the premium route ends in SaveAndClose. The build function creates a fixed pool of
 * hidden rows that repeated shows reuse. A separate toast announces a single resource by drifting
 * and fading, with Animate starting each run and Update ending it.
 */
#include "ui/offline_production_popup.h"

#include <cstdio>
#include <string>

#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "content/mappers.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/data/fields.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "services/ad_manager.h"
#include "ui/building_menu_parts.h"
#include "ui/korvel_standard_button.h"
#include "ui/popup_manager.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/tutorial_display.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// The pool is two columns of six. Raising kRows above 12 would start a third column, while the
// layout group is sized for two.
constexpr int kRows = 12;
constexpr int kRowsPerColumn = 6;
constexpr float kRowHeight = 50;
constexpr float kColumnWidth = 470;

// Oil and ammonia go to their tanks, which have no offline limit here.
bool HasNoLimit(ResourceType type) { return type == ResourceType::Oil || type == ResourceType::Ammonia; }

// Switches the component's whole game object, so a text or bar disappears with its object; null is
// ignored.
void Show(engine::Component* c, bool on) {
  if (c != nullptr) c->gameObject()->SetActive(on);
}

std::string Rounded(double amount) { return KorvelUtility::FormatNumber(amount, true); }

}  // namespace

// ---- one row ------------------------------------------------------------------------------------

void OfflinePopupResourceDisplay::LoadImage(ResourceType type) {
  if (engine::Image* icon = Icon.get()) icon->SetSprite(std::string_view(ui::ResourceIconPath(type)));
}

void OfflinePopupResourceDisplay::describe(engine::Fields& f) {
  f("Icon", Icon)("AmountText", AmountText)("AmountTextNoLimit", AmountTextNoLimit)("ProgressBar", ProgressBar);
}

// ---- the popup ----------------------------------------------------------------------------------

std::string OfflineProductionPopupController::DurationText(engine::TimeSpan duration) {
  // Fractions of a second are cut and negative durations count as zero. For example 93784 seconds
  // split into 1 day, 2 hours, 3 minutes and 4 seconds and give "01d 02:03:04"; below one day the
  // day part is left out.
  long long total = static_cast<long long>(duration.TotalSeconds());
  if (total < 0) total = 0;
  const long long d = total / 86400, h = total / 3600 % 24, m = total / 60 % 60, s = total % 60;
  char buffer[48];
  if (d > 0) {
    std::snprintf(buffer, sizeof buffer, "%02lldd %02lld:%02lld:%02lld", d, h, m, s);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", h, m, s);
  }
  return buffer;
}

void OfflineProductionPopupController::SetOfflineDuration(engine::TimeSpan duration) {
  offlineDuration = duration;
  if (engine::Text* t = OfflineDurationText.get()) t->SetText(DurationText(duration));
}

void OfflineProductionPopupController::Init() {
  const ContentManager* content = Game().Content();
  const int price = content != nullptr ? content->GetPremiumPriceForTriplingOfflineProd() : 0;
  if (engine::Text* t = TripleGemPrice.get()) t->SetText(std::to_string(price));
  if (KorvelStandardButton* b = TripleWithPremiumButton.get()) {
    ResourceWallet* wallet = Game().Wallet();
    ResourceAmounts cost;
    cost.insert_or_assign(ResourceType::Premium, price);
    // Settled when the popup is filled. Update refreshes only the video button, so a wallet change
    // while the popup is open does not reach this one until the next Init.
    b->SetActive(wallet != nullptr && wallet->CanAfford(cost));
  }
  // The rows are collected on the first call and kept for later shows. They are built inactive, so
  // the search has to include inactive objects.
  if (resourceDisplays.empty()) {
    if (engine::GameObject* group = ResourceLayoutGroup.get()) {
      for (OfflinePopupResourceDisplay* row : group->GetComponentsInChildren<OfflinePopupResourceDisplay>(true)) {
        resourceDisplays.emplace_back(row);
      }
    }
  }
}

void OfflineProductionPopupController::SetValues(const ResourceAmounts& values, PopupManager* manager) {
  // Init comes first because the loop below needs the collected rows; with none, the first gain
  // would already count as one too many. Hold comes before the loop because the rows are filled
  // from gains, not from values.
  Init();
  Hold(values, manager, true);
  const auto limits = Game().GetOfflineStorageSizes();
  const ColorManager* colors = ui::FindColors();
  size_t used = 0;
  for (const auto& [type, amount] : gains) {
    // Skipped before a slot is taken, so amounts below one leave no gap between the rows.
    if (amount < 1) continue;
    // Running out of rows only ends the display. The loop does not change gains, so what is not
    // listed is still held.
    if (used >= resourceDisplays.size()) {
      engine::Log::Error("More offline gains than rows in the offline production popup");
      break;
    }
    OfflinePopupResourceDisplay* row = resourceDisplays[used++].get();
    if (row == nullptr) continue;
    row->gameObject()->SetActive(true);
    row->LoadImage(type);
    engine::Text* limited = row->AmountText.get();
    engine::Text* unlimited = row->AmountTextNoLimit.get();
    ProgressBarController* bar = row->ProgressBar.get();
    // Both branches set the visibility of all three widgets, because a reused row may have shown a
    // resource of the other kind last time.
    if (HasNoLimit(type)) {
      if (unlimited != nullptr) unlimited->SetText(Rounded(static_cast<double>(amount)));
      Show(unlimited, true);
      Show(limited, false);
      Show(bar, false);
      continue;
    }
    auto it = limits.find(type);
    // A resource without an entry gets limit 0. Its row then reads for example "5 / 0", counts as
    // full and takes the warning colour, while the bar stays empty because the division is
    // skipped.
    const int64_t limit = it != limits.end() ? it->second : 0;
    if (limited != nullptr) {
      limited->SetText(Rounded(static_cast<double>(amount)) + " / " + Rounded(static_cast<double>(limit)));
    }
    const bool full = amount >= limit;
    if (bar != nullptr) {
      bar->SetMaxValue(static_cast<int>(limit));
      // The fill is a fraction of the limit: 150 of 200 gives 0.75 in the normal colours, and 200
      // of 200 gives 1 in the warning colour. The conversion to double keeps the integer division
      // from cutting 0.75 to 0.
      bar->SetFillAmount(limit > 0 ? static_cast<float>(static_cast<double>(amount) / static_cast<double>(limit))
                                   : 0.0f);
      if (colors != nullptr) bar->SetFillerColor(full ? colors->SemiWarningOrange : colors->OverchargeFuelBar);
    }
    if (limited != nullptr && colors != nullptr) limited->SetColor(full ? colors->SemiWarningOrange : colors->UIGold);
    Show(unlimited, false);
    Show(limited, true);
    Show(bar, true);
  }
  // Hides rows that an earlier show with more gains left visible.
  for (size_t i = used; i < resourceDisplays.size(); ++i) {
    if (OfflinePopupResourceDisplay* row = resourceDisplays[i].get()) row->gameObject()->SetActive(false);
  }
  ++shows;
}

void OfflineProductionPopupController::Update() {
  // The video doubling is offered while a video can be shown and nothing was doubled yet.
  if (KorvelStandardButton* ad = TripleWithAdsButton.get()) {
    const AdManager* ads = Game().CentralComponent<AdManager>();
    const bool ready = HoldsGains() && !Doubled() && ads != nullptr && ads->IsAdAvailable() && !ads->AdIsShowing();
    // Runs every frame, so the button is touched only when its state really changes.
    if (ad->Active() != ready) ad->SetActive(ready);
  }
}

void OfflineProductionPopupController::TripleWithPremium() {
  if (!HoldsGains()) return;
  const ContentManager* content = Game().Content();
  const int price = content != nullptr ? content->GetPremiumPriceForTriplingOfflineProd() : 0;
  ResourceWallet* wallet = Game().Wallet();
  ResourceAmounts cost;
  cost.insert_or_assign(ResourceType::Premium, price);
  // A price below zero would pay gems out: it doubles nothing.
  if (price >= 0 && wallet != nullptr && wallet->RemoveResources(cost)) TripleIt();
  SaveAndClose();
}

// The build function passes this method's name to the button as text, so a rename has to change
// both places.
void OfflineProductionPopupController::TripleWithAd() { DoubleWithVideo(); }

void OfflineProductionPopupController::SaveAndClose() {
  Collect();
  // The cast gives null when there is no tutorial display or it is of another type, and the fade
  // is then skipped.
  if (auto* tutorial = dynamic_cast<TutorialDisplayManager*>(Game().TutorialDisplay())) tutorial->FadeOutPlane(0);
  if (PopupManager* m = manager_.get()) m->CloseAll(false);
}

void OfflineProductionPopupController::describe(engine::Fields& f) {
  f("OfflineDurationText", OfflineDurationText)("ResourceLayoutGroup", ResourceLayoutGroup)(
      "TripleGemPrice", TripleGemPrice)("TripleWithPremiumButton", TripleWithPremiumButton)("TripleWithAdsButton",
                                                                                            TripleWithAdsButton);
}

// ---- the storage toast --------------------------------------------------------------------------

namespace {

// A toast on the canvas moves by its anchored position (the layout places its transform from it).
glm::vec3 PositionOf(engine::Component& c) {
  if (engine::RectTransform* rt = engine::GetRectTransform(c.gameObject())) return {rt->anchoredPosition(), 0};
  return c.transform()->localPosition();
}

// Must choose between the two kinds of position exactly as PositionOf does, since Update writes
// back what it has just read. On a canvas object z is dropped.
void PlaceAt(engine::Component& c, glm::vec3 p) {
  if (engine::RectTransform* rt = engine::GetRectTransform(c.gameObject())) {
    rt->SetAnchoredPosition({p.x, p.y});
  } else {
    c.transform()->SetLocalPosition(p);
  }
}

}  // namespace

// The resting place is remembered once, here. Taking it in Animate instead would make a toast
// restarted in mid-flight begin from wherever it had drifted to.
void OfflineStorageToastNotificationController::Awake() { startPosition = PositionOf(*this); }

// May be called while an earlier run is still going: opacity, position and timer all return to the
// start, so the new message gets its full time.
void OfflineStorageToastNotificationController::Animate(ResourceType resource, double amount) {
  if (engine::Image* icon = Icon.get()) icon->SetSprite(std::string_view(ui::ResourceIconPath(resource)));
  if (engine::Text* text = Amount.get()) text->SetText("+ " + KorvelUtility::FormatNumber(amount, false));
  if (engine::CanvasGroup* group = CVG.get()) group->SetAlpha(1.0f);
  PlaceAt(*this, startPosition);
  timer = 0;
  isAnimating = true;
  gameObject()->SetActive(true);
}

void OfflineStorageToastNotificationController::Update() {
  if (!isAnimating) return;
  const float dt = engine::Time::deltaTime();
  PlaceAt(*this, PositionOf(*this) + glm::vec3{0, travelSpeed * dt, 0});
  // Uses the timer from before this frame's step, so the first frame is fully opaque. With a
  // duration of 2 seconds, a timer of 0.5 gives 0.75.
  if (engine::CanvasGroup* group = CVG.get()) group->SetAlpha(1.0f - timer / showDuration);
  timer += dt;
  if (timer >= showDuration) {
    isAnimating = false;
    gameObject()->SetActive(false);
  }
}

void OfflineStorageToastNotificationController::describe(engine::Fields& f) {
  f("Icon", Icon)("Amount", Amount)("CVG", CVG)("showDuration", showDuration)("travelSpeed", travelSpeed);
}

// ---- the screen ---------------------------------------------------------------------------------

void BuildOfflineProductionPopup(OfflineProductionPopupController& popup, PopupManager&) {
  using namespace screen;
  engine::Transform* root = popup.transform();
  BuildGainsPopup(popup, "While you were away");
  popup.OfflineDurationText = TextAt("OfflineDurationText", root, {0.5f, 1}, {0.5f, 1}, {0, -100}, {600, 50}, "", kFont,
                                     kDim, engine::TextAnchor::MiddleCenter);
  GameObject* group = Node("ResourceLayoutGroup", root, {0.5f, 1}, {0.5f, 1}, {0, -160},
                           {2 * kColumnWidth + 20, kRowsPerColumn * (kRowHeight + 6)});
  popup.ResourceLayoutGroup = group;
  for (int i = 0; i < kRows; ++i) {
    const int column = i / kRowsPerColumn;
    const int line = i % kRowsPerColumn;
    GameObject* go = Node("Row" + std::to_string(i), group->transform(), {0, 1}, {0, 1},
                          {column * (kColumnWidth + 20), -line * (kRowHeight + 6)}, {kColumnWidth, kRowHeight});
    AddImage(go, Color{1, 1, 1, 0.06f}, nullptr, false);
    auto* row = go->AddComponent<OfflinePopupResourceDisplay>();
    row->Icon = IconAt("Icon", go->transform(), {0, 0.5f}, {0, 0.5f}, {4, 0}, kRowHeight - 8);
    // The limited text is 28 high, which leaves space under it for the 12-high bar within the
    // 50-high row. The unlimited text takes the full height because it is shown without a bar.
    row->AmountText =
        TextAt("AmountText", go->transform(), {1, 1}, {1, 1}, {-8, -2}, {kColumnWidth - kRowHeight - 8, 28}, "",
               kSmallFont, kGold, engine::TextAnchor::MiddleRight);
    row->AmountTextNoLimit =
        TextAt("AmountTextNoLimit", go->transform(), {1, 0.5f}, {1, 0.5f}, {-8, 0},
               {kColumnWidth - kRowHeight - 8, kRowHeight}, "", kSmallFont, kGold, engine::TextAnchor::MiddleRight);
    row->ProgressBar =
        MenuBar("ProgressBar", go->transform(), {1, 0}, {1, 0}, {-8, 4}, {kColumnWidth - kRowHeight - 16, 12}, false);
    // Stays hidden until SetValues assigns a gain to it.
    go->SetActive(false);
  }
  KorvelStandardButton* premium = StandardButton("TripleWithPremiumButton", root, {0, 0}, {0, 0}, {30, 30}, {300, 100},
                                                 "Double", &popup, "TripleWithPremium", "ResIcons/Premium");
  premium->SetActive(true);
  popup.TripleWithPremiumButton = premium;
  popup.TripleGemPrice = TextAt("TripleGemPrice", premium->transform(), {1, 0.5f}, {1, 0.5f}, {-12, 0}, {80, 60}, "",
                                kSmallFont, kGold, engine::TextAnchor::MiddleRight);
  KorvelStandardButton* video = StandardButton("TripleWithAdsButton", root, {1, 0}, {1, 0}, {-30, 30}, {300, 100},
                                               "Double (video)", &popup, "TripleWithAd");
  // Starts unusable; Update enables it once gains are held and a video is available.
  video->SetActive(false);
  popup.TripleWithAdsButton = video;
}

OfflineStorageToastNotificationController* BuildStorageToast(engine::Transform* parent) {
  using namespace screen;
  GameObject* go = Node("OfflineStorageToast", parent, {0.5f, 1}, {0.5f, 1}, {0, -140}, {320, 64});
  auto* group = go->AddComponent<engine::CanvasGroup>();
  AddImage(go, Color{0, 0, 0, 0.5f}, nullptr, false);
  // Added after Node has placed the object, so Awake finds the laid-out position to remember as
  // the start.
  auto* toast = go->AddComponent<OfflineStorageToastNotificationController>();
  toast->CVG = group;
  toast->Icon = IconAt("Icon", go->transform(), {0, 0.5f}, {0, 0.5f}, {8, 0}, 52);
  toast->Amount = TextAt("Amount", go->transform(), {0, 0.5f}, {0, 0.5f}, {70, 0}, {240, 60}, "", kFont, kGold);
  return toast;
}

}  // namespace korvel

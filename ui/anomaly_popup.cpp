#include "ui/anomaly_popup.h"

#include <string>

#include "core/game_context.h"
#include "core/korvel_system.h"
#include "engine/data/fields.h"
#include "engine/data/numbers.h"
#include "engine/ui/handlers.h"
#include "events/random_events_manager.h"
#include "services/ad_manager.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

using Type = RandomEventsManager::RandomEventType;

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->SetText(value);
}

void SetShown(const engine::Ref<engine::Text>& text, bool shown) {
  if (engine::Text* t = text.get()) t->gameObject()->SetActive(shown);
}

RandomEventsManager* Events() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->RandomEvents.get() : nullptr;
}

void CloseAllPopups() {
  if (IPopupManager* popups = Game().Popups()) popups->CloseAll(false);
}

}  // namespace

void AnomalyPopupController::Start() { research = Game().Research(); }

void AnomalyPopupController::OnEnable() { research = Game().Research(); }

void AnomalyPopupController::OnShow(int rtype) {
  ++shows;
  eventType = rtype;
  open_ = true;
  if (!research) research = Game().Research();
  const ResearchEffectManager* r = research.get();
  const int normalSeconds = r != nullptr ? r->GetAnomalyDuration(false) : 20;
  const auto type = static_cast<Type>(rtype);
  if (type == Type::BugFrenzy) {
    SetText(Headline, "Bug activity detected");
    if (engine::Image* icon = Icon.get()) icon->SetSprite(std::string_view(BugFrenzyIcon));
    // A frenzy has no belt or production bonus: those rows stand back instead of showing the last
    // anomaly's numbers.
    SetShown(SpeedBonus, false);
    SetShown(ProductionBonus, false);
    SetShown(Duration, true);
    SetText(Duration, std::to_string(normalSeconds) + " s");
  } else if (type == Type::Anomaly) {
    SetText(Headline, "Anomaly detected");
    if (engine::Image* icon = Icon.get()) icon->SetSprite(std::string_view(AnomalyIcon));
    const float speed = r != nullptr ? r->GetAnomalySpeedFactor() : 0.0f;
    const float production = r != nullptr ? r->GetAnomalyProductionFactor() : 0.0f;
    SetShown(SpeedBonus, true);
    SetShown(ProductionBonus, true);
    SetShown(Duration, true);
    SetText(SpeedBonus, std::to_string(engine::RoundHalfEvenToInt(speed) * 100) + " %");
    SetText(Duration, std::to_string(normalSeconds) + " s");
    SetText(ProductionBonus, "x " + std::to_string(engine::RoundHalfEvenToInt(production)));
  }
  if (KorvelStandardButton* ad = AdButton.get()) ad->SetActive(VideoReady());
}

bool AnomalyPopupController::VideoReady() {
  const AdManager* ads = Game().CentralComponent<AdManager>();
  return ads != nullptr && ads->IsAdAvailable() && !ads->AdIsShowing();
}

void AnomalyPopupController::Update() {
  // The long start is offered while a video can be shown.
  if (KorvelStandardButton* ad = AdButton.get()) {
    const bool ready = VideoReady();
    if (ad->Active() != ready) ad->SetActive(ready);
  }
}

void AnomalyPopupController::OnShowButton() {
  if (RandomEventsManager* events = Events()) events->StartEventFromPopup(false);
  CloseAllPopups();
}

void AnomalyPopupController::OnAdShowButton() {
  AdManager* ads = Game().CentralComponent<AdManager>();
  if (ads == nullptr || !VideoReady()) return;
  ads->ServeVideo([](bool completed, const std::string&) {
    // Only a rewarded video starts the long event; the manager refuses an offer that ended meanwhile.
    if (!completed) return;
    if (RandomEventsManager* events = Events()) events->StartEventFromPopup(true);
    CloseAllPopups();
  });
}

void AnomalyPopupController::OnHide() {
  if (!open_) return;
  open_ = false;
  if (RandomEventsManager* events = Events()) events->OnOfferPopupClosed();
}

void AnomalyPopupController::describe(engine::Fields& f) {
  f("Headline", Headline)("Icon", Icon)("AnomalyIcon", AnomalyIcon)("BugFrenzyIcon", BugFrenzyIcon)(
      "SpeedBonus", SpeedBonus)("ProductionBonus", ProductionBonus)("Duration", Duration)("AdButton", AdButton);
}

void BuildAnomalyPopup(AnomalyPopupController& popup, PopupManager& popups) {
  using namespace screen;
  Transform* root = popup.transform();
  popup.Headline = PopupTitle(root, "Anomaly detected");
  popup.Headline->gameObject()->SetName("Headline");
  popup.Icon = IconAt("Icon", root, {0, 0.5f}, {0, 0.5f}, {60, 40}, 200, popup.AnomalyIcon.c_str());
  auto row = [&](const char* name, const char* caption, float y) {
    TextAt(std::string(name) + "Caption", root, {0, 0.5f}, {0, 0.5f}, {300, y}, {340, 60}, caption, kFont, kDim);
    return TextAt(name, root, {0, 0.5f}, {0, 0.5f}, {640, y}, {300, 60}, "", kFont, kGold,
                  engine::TextAnchor::MiddleRight);
  };
  popup.SpeedBonus = row("SpeedBonus", "Belt speed", 120);
  popup.ProductionBonus = row("ProductionBonus", "Production", 40);
  popup.Duration = row("Duration", "Duration", -40);
  KorvelStandardButton* start = StandardButton("StartButton", root, {0.5f, 0}, {0.5f, 0}, {-230, 40}, {400, 110},
                                               "Start", &popup, "OnShowButton");
  start->SetActive(true);
  KorvelStandardButton* ad = StandardButton("AdButton", root, {0.5f, 0}, {0.5f, 0}, {230, 40}, {400, 110},
                                            "Video: 2x longer", &popup, "OnAdShowButton", "UI/Video");
  ad->colorScheme = ColorScheme::Action;
  ad->SetActive(false);
  popup.AdButton = ad;
  // The corner close button: the offer ends without a start.
  KorvelStandardButton* close =
      StandardButton("CloseButton", root, {1, 1}, {1, 1}, {-16, -16}, {90, 90}, "X", nullptr, nullptr);
  close->SetActive(true);
  close->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

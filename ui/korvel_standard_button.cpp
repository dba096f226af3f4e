/*
 * Colours a button by its scheme, reports its clicks, and runs a separate badge-and-glow effect.
 * SetActiveState turns the stored flag into three colours and applies them to whichever parts
 * exist; it fetches its own references, so it does not depend on Start, which wires the click. The
 * effect consists of two coroutines that share isAnimating_: one starts a chain of tweens at
 * intervals, the other updates the glow frame by frame. StopShine ends the first at once and lets
 * the second run out.
 */
#include "ui/korvel_standard_button.h"

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

struct SchemeColors {
  engine::Color panel, label, icon;
};

// Active and inactive colours of a scheme; false for LeaveAlone.
bool Scheme(const ColorManager& c, ColorScheme scheme, bool active, SchemeColors& out) {
  switch (scheme) {
    case ColorScheme::Light:
      out = active ? SchemeColors{c.KorvelBlueDark, c.UIGold, c.UIGold}
                   : SchemeColors{c.DisabledButton, c.DisabledButtonLabel, c.DisabledButtonLabel};
      return true;
    case ColorScheme::Dark:
      out = active ? SchemeColors{c.KorvelBackground, c.OverchargeFuelBar, c.NormalText}
                   : SchemeColors{c.DisabledButton, c.KorvelBlueLight, c.KorvelBlueLight};
      return true;
    case ColorScheme::Action:
      out = active ? SchemeColors{c.Action, c.UIGold, c.UIGold}
                   : SchemeColors{c.ActionInactive, c.DisabledButtonLabel, c.DisabledButtonLabel};
      return true;
    case ColorScheme::SuperDark:
      out = active ? SchemeColors{c.KorvelBlueSuperDark, c.OverchargeFuelBar, c.NormalText}
                   : SchemeColors{c.DisabledButton, c.DisabledButtonLabel, c.DisabledButtonLabel};
      return true;
    case ColorScheme::LeaveAlone:
      break;
  }
  return false;
}

constexpr float kHopHeight = 16.0f;
// Seconds for a full-height leg; Hop scales it by the leg's share. A double hop therefore lasts 2
// * 0.08 + 2 * 0.048 = 0.256 s, well within kHopInterval.
constexpr float kHopLeg = 0.08f;
constexpr float kSecondHopShare = 0.6f;
constexpr float kHopInterval = 2.5f;
constexpr float kGlowSweep = 0.7f;
constexpr float kGlowPause = 5.0f;
constexpr float kGlowTurnPerSecond = 100.0f;

}  // namespace

KorvelStandardButton::OnButtonDelegate& KorvelStandardButton::OnButton() {
  static OnButtonDelegate event;
  return event;
}

// Looks up only what is still missing, so repeated calls are cheap and a lookup that found nothing
// is tried again.
void KorvelStandardButton::CacheParts() {
  if (!button_) button_ = GetComponent<engine::Button>();
  if (!colors_) colors_ = ui::FindColors();
}

void KorvelStandardButton::SetActiveState() {
  CacheParts();
  // Comes before the scheme check, so a LeaveAlone button is still enabled or disabled here; only
  // its colours stay untouched.
  if (engine::Button* b = button_.get()) b->SetEnabled(_active);
  const ColorManager* c = colors_.get();
  SchemeColors s;
  if (c == nullptr || !Scheme(*c, colorScheme, _active, s)) return;
  if (engine::Image* panel = BackgroundPanel.get()) panel->SetColor(s.panel);
  if (engine::Text* label = Label.get()) label->SetColor(s.label);
  if (engine::Image* icon = Icon.get()) icon->SetColor(s.icon);
}

void KorvelStandardButton::Start() {
  CacheParts();
  if (colorScheme == ColorScheme::LeaveAlone) return;
  // A source set in the scene wins; the HUD's is used only when the field is empty.
  if (!HudAudioSource) HudAudioSource = ui::FindHudAudio();
  if (engine::Button* b = button_.get()) click_ = b->onClick().Subscribe([this] { ButtonPressedEvent(); });
}

void KorvelStandardButton::ButtonPressedEvent() {
  OnButton().Raise(EventID);
  // The event has already gone out, so a button without a clip still reports its click.
  if (OnClickFX.empty()) return;
  if (engine::AudioSource* audio = HudAudioSource.get()) audio->PlayOneShot(OnClickFX);
}

void KorvelStandardButton::describe(engine::Fields& f) {
  f("BackgroundPanel", BackgroundPanel)("Label", Label)("Icon", Icon)("colorScheme", colorScheme)("EventID", EventID)(
      "OnClickFX", OnClickFX)("HudAudioSource", HudAudioSource);
}

// ---- ShinyButton ------------------------------------------------------------------------------

void ShinyButton::Start() {
  if (engine::Image* glow = EffectImage.get()) glow->gameObject()->SetActive(false);
}

void ShinyButton::Shine() {
  if (engine::ShineEffect* shine = ShinyEffect.get()) shine->SetEnabled(true);
  engine::GameObject* badge = Badge.get();
  // The shine sweep needs no badge, but the hop and the glow both do: without one, or with
  // AnimateBadge off, this call starts neither.
  if (!AnimateBadge || badge == nullptr) return;
  isAnimating_ = true;
  // A run that is starting or hopping keeps its routines and its rest position.
  if (running_) return;
  running_ = true;
  // Read before any hop moves the badge; a position read in mid-hop would become the new rest
  // place.
  badgePosition_ = badge->transform()->localPosition();
  hop_ = StartRoutine(BadgeWobbler());
  // A glow still finishing its sweep after a stop simply carries on.
  if (EffectImage && !glowRunning_) glow_ = StartRoutine(ZoomEffect());
}

void ShinyButton::StopShine() {
  if (engine::ShineEffect* shine = ShinyEffect.get()) shine->SetEnabled(false);
  if (!running_) return;
  BadgeWobbleTween.Stop(false);
  BadgeWobbleTween = {};
  // Both coroutine loops test this flag, and Hop starts no further leg once it is false.
  isAnimating_ = false;
  running_ = false;
  // The hop ends here, so a Shine right after starts one hop only; the glow finishes its current
  // sweep and pause and then hides itself.
  StopRoutine(hop_);
  if (engine::GameObject* badge = Badge.get()) badge->transform()->SetLocalPosition(badgePosition_);
}

// Runs one leg and starts the next from its completion. Legs 0 and 2 go up, 1 and 3 return to
// rest: the badge rises 16, falls, rises 16 * 0.6 = 9.6, and falls. Leg 4 ends the chain.
void ShinyButton::Hop(int leg) {
  engine::GameObject* badge = Badge.get();
  if (badge == nullptr || !isAnimating_ || leg > 3) return;
  const float share = leg < 2 ? 1.0f : kSecondHopShare;
  const bool up = leg % 2 == 0;
  const glm::vec3 to = badgePosition_ + glm::vec3(0.0f, up ? kHopHeight * share : 0.0f, 0.0f);
  BadgeWobbleTween = engine::Tween::MoveLocal(badge->transform(), to, kHopLeg * share)
                         .SetEase(engine::Ease::SineInOut)
                         .OnComplete([this, leg] { Hop(leg + 1); });
}

engine::Routine ShinyButton::BadgeWobbler() {
  co_await engine::Seconds{1.0f};
  while (isAnimating_) {
    Hop(0);
    // Hop returns as soon as its tween is started, so the interval runs from the start of one hop
    // to the start of the next.
    co_await engine::Seconds{kHopInterval};
  }
}

engine::Routine ShinyButton::ZoomEffect() {
  // Clears glowRunning_ on every way out, the early co_returns included, so that a later Shine can
  // start a new glow.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running{glowRunning_};
  engine::Image* glow = EffectImage.get();
  if (glow == nullptr) co_return;
  glow->gameObject()->SetActive(true);
  while (isAnimating_) {
    glow = EffectImage.get();
    if (glow == nullptr) co_return;
    engine::Transform* t = glow->transform();
    t->SetLocalScale(glm::vec3(0.1f));
    engine::Color c = glow->color();
    c.a = 1.0f;
    glow->SetColor(c);
    float elapsed = 0.0f;
    while (elapsed < kGlowSweep) {
      co_await engine::NextFrame{};
      // Fetched again after the wait, because the image may have gone while the coroutine was
      // suspended.
      glow = EffectImage.get();
      if (glow == nullptr) co_return;
      const float dt = engine::Time::deltaTime();
      elapsed += dt;
      t = glow->transform();
      t->SetLocalRotation(t->localRotation() *
                          glm::angleAxis(glm::radians(kGlowTurnPerSecond * dt), glm::vec3(0.0f, 0.0f, 1.0f)));
      // Scale grows from 0.1 to about 0.8 while alpha falls from 1 to about 0; halfway, at 0.35 s,
      // they are 0.45 and 0.5.
      t->SetLocalScale(glm::vec3(0.1f + elapsed));
      c = glow->color();
      c.a = 1.0f - elapsed / kGlowSweep;
      glow->SetColor(c);
    }
    co_await engine::Seconds{kGlowPause};
  }
  if ((glow = EffectImage.get()) != nullptr) glow->gameObject()->SetActive(false);
}

void ShinyButton::describe(engine::Fields& f) {
  f("ShinyEffect", ShinyEffect)("Badge", Badge)("AnimateBadge", AnimateBadge)("EffectImage", EffectImage);
}

}  // namespace korvel

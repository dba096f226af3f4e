// KorvelStandardButton: the one button widget of every menu and popup. A colour scheme gives the
// usable and the unusable look; an unusable button takes no clicks. Each click reports the
// button's event id on one shared event and plays the button's click sound on the HUD's audio
// source.
//
// Until `Active` is first assigned the button keeps the scene's colours and the scene's enabled
// state of its toolkit button. A `LeaveAlone` button changes no colour and is not wired: its clicks
// reach only what the screen bound to the toolkit button.
//
// ShinyButton: the attention effect of a button with something waiting behind it: a shine sweep
// over the button, a badge that hops every 2.5 s and a glow that grows, turns and fades every 5.7 s.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "content/mappers.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/data/enum_traits.h"
#include "engine/ui/effects.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/world/audio.h"
#include "engine/world/tween.h"

namespace korvel {

enum class ColorScheme : int { Light = 0, Dark = 1, Action = 2, SuperDark = 3, LeaveAlone = 4 };
ENGINE_ENUM(ColorScheme, Name, Light, Dark, Action, SuperDark, LeaveAlone)

class KorvelStandardButton : public engine::Component {
 public:
  using OnButtonDelegate = engine::Event<const std::string&>;

  engine::Ref<engine::Image> BackgroundPanel;
  engine::Ref<engine::Text> Label;  // may be absent
  engine::Ref<engine::Image> Icon;  // may be absent
  ColorScheme colorScheme = ColorScheme::Light;
  std::string EventID;
  std::string OnClickFX;  // clip name; empty is silent
  engine::Ref<engine::AudioSource> HudAudioSource;

  // Raised by every click of a standard button that is not LeaveAlone, with its EventID.
  static OnButtonDelegate& OnButton();

  bool Active() const { return _active; }
  // Stores the state and recolours at once, also when the value is unchanged.
  void SetActive(bool active) {
    _active = active;
    SetActiveState();
  }
  void SetActive() { SetActive(true); }
  void SetInactive() { SetActive(false); }
  // Applies the stored state: the toolkit button takes clicks only while active; panel, label and
  // icon take the scheme's colours.
  void SetActiveState();
  // The click handler wired to the toolkit button.
  void ButtonPressedEvent();

  // The toolkit button on the same object.
  engine::Button* button() {
    if (!button_) button_ = GetComponent<engine::Button>();
    return button_.get();
  }
  void describe(engine::Fields& f) override;

 protected:
  void Start() override;

 private:
  void CacheParts();

  bool _active = false;
  engine::Ref<engine::Button> button_;
  engine::Ref<ColorManager> colors_;
  engine::Subscription click_;
};

class ShinyButton : public engine::Component {
 public:
  // The shine sweep on the button's image: enabled while the effect runs.
  engine::Ref<engine::ShineEffect> ShinyEffect;
  engine::Ref<engine::GameObject> Badge;  // may be absent
  bool AnimateBadge = true;
  engine::Ref<engine::Image> EffectImage;  // the glow; may be absent

  // Starts the effect; repeated calls while it runs (or is starting) change nothing.
  void Shine();
  // Stops it and puts the badge back where it stood before the first Shine; the glow finishes its
  // current sweep and pause before it hides.
  void StopShine();

  bool isAnimating() const { return isAnimating_; }
  glm::vec3 BadgePosition() const { return badgePosition_; }

  engine::Routine BadgeWobbler();
  engine::Routine ZoomEffect();

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;

 private:
  void Hop(int leg);

  glm::vec3 badgePosition_{0.0f};
  engine::TweenHandle BadgeWobbleTween;
  bool isAnimating_ = false;
  // Set from Shine until StopShine: the routines and the badge's rest position belong to this run.
  bool running_ = false;
  engine::RoutineHandle hop_;
  engine::RoutineHandle glow_;
  bool glowRunning_ = false;  // the glow routine is alive (it outlives a stop by its last sweep)
};

}  // namespace korvel

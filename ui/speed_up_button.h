// SpeedUpButtonController: the speed button beside the production menus. Every press the menu
// controller accepts overcharges the open building by one step; this component decides each frame
// whether a press counts (a tier-2 building needs one cycle's inputs loaded or a cycle running),
// shows the overcharge as a fill, and drives the feedback: a tap sound from a sequence per accepted
// press, a looping hum whose pitch rises with the overcharge (1 to 3), and a glow on the background
// icon that rises by 0.2 per press and fades by 1.5 alpha per second.
//
// Unbinding (SetBuildingModel(nullptr)) greys the button and disables its toolkit button; the press
// still reaches the menu controller through the pointer binding, which checks IsActive.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"  // before selectable.h, which needs it complete
#include "engine/ui/selectable.h"
#include "engine/world/audio.h"
#include "engine/world/color.h"

namespace korvel {

class BuildingModel;

class SpeedUpButtonController : public engine::Component {
 public:
  static constexpr float kGlowPerPress = 0.2f;
  static constexpr float kGlowFadePerSecond = 1.5f;
  static constexpr float kTapVolume = 0.7f;

  engine::Ref<engine::Image> ButtonPanel;
  engine::Ref<engine::Image> ButtonFeedbackPanel;
  engine::Ref<engine::AudioSource> ButtonAudio;
  std::vector<std::string> TapSounds;
  engine::Ref<engine::Image> BackgroundIcon;

  bool IsActive = true;
  int TapSoundIndex = 0;
  float BackgroundAlpha = 1.0f;

  // The bound building, or none.
  engine::Ref<BuildingModel> building;

  void SetBuildingModel(BuildingModel* model);

  void OnTap();
  void OnStop();

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  void FirstFrame();
  bool Ready(BuildingModel& model) const;

  engine::Ref<engine::Button> button_;
  engine::Color activeColor = engine::Color::White();
  engine::Color inactiveColor = engine::Color::Gray();
  engine::Color BackgroundStandardColor = engine::Color::White();
  bool started_ = false;
  engine::SubscriptionBag subscriptions_;
};

// The button's parts the scene leaves empty: panel, background icon, feedback fill, tap sounds.
void BuildSpeedButtonParts(SpeedUpButtonController& button);

}  // namespace korvel

// AnomalyPopupController: the popup that offers an anomaly or a bug frenzy (PopupType Anomaly) after
// a tap on the event button. It names the event and, for an anomaly, its bonuses (belt speed,
// production factor, duration); its two buttons start the event for the normal or the long
// duration. The long start needs a rewarded video: its button is usable while a video is ready,
// and the event starts (and the popup closes) only once the video has rewarded. Every show writes
// all of its texts for the event shown, so a frenzy never shows an earlier anomaly's bonuses.
// Closing the popup any other way ends the offer in the random events manager.
#pragma once

#include <string>

#include "bases/research_effect_manager.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/korvel_standard_button.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class AnomalyPopupController : public PopupController {
 public:
  engine::Ref<engine::Text> Headline;
  engine::Ref<engine::Image> Icon;
  std::string AnomalyIcon = "UI/Anomaly";
  std::string BugFrenzyIcon = "UI/BugFrenzy";
  engine::Ref<engine::Text> SpeedBonus;
  engine::Ref<engine::Text> ProductionBonus;
  engine::Ref<engine::Text> Duration;
  engine::Ref<KorvelStandardButton> AdButton;
  engine::Ref<ResearchEffectManager> research;

  // The event type shown (RandomEventsManager::RandomEventType by number).
  int eventType = 0;

  // Fills the popup for the event; called by the popup manager after it activated the popup.
  void OnShow(int rtype);
  // The normal start.
  void OnShowButton();
  // The long start, through a rewarded video.
  void OnAdShowButton();
  // Whether a rewarded video could be shown now (the long start's button follows it).
  static bool VideoReady();

  void OnHide() override;
  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  bool open_ = false;
};

void BuildAnomalyPopup(AnomalyPopupController& popup, PopupManager& popups);

}  // namespace korvel

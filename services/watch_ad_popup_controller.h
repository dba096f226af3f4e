// The free-gems popup's logic: it offers RemoteConfig::GemRewardForVideo gems, shows how many of
// the day's gem rewards are left and when the next one is offered, and its Yes button grants the
// gems at once while rewards remain today (at none left the button is not interactable).
// The popup manager activates the popup and calls OnShow; the screen binds Yes to OnYesButton.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace korvel {

class WatchAdPopupController : public engine::Component {
 public:
  void OnShow();
  void OnYesButton();

  int WatchTimesAvailableToday() const { return watchTimesAvailableToday; }

  engine::Ref<engine::Text> AvailableTodayText;
  engine::Ref<engine::Text> NextAvailableInText;
  engine::Ref<engine::Text> RewardAmountText;
  engine::Ref<engine::Button> YesButton;
  engine::Ref<engine::Image> YesButtonPanel;
  engine::Ref<engine::Text> YesButtonText;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  int watchTimesAvailableToday = 0;
};

}  // namespace korvel

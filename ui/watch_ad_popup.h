// WatchAdPopupController: the free-gems popup (PopupType WatchAd). It offers
// RemoteConfig::GemRewardForVideo gems, shows how many of the day's gem rewards are left and when
// the next one is offered, and its Yes button takes the offer (services/free_gems.h) while rewards
// remain today; at none left the button is not interactable. The popup manager activates the
// popup and calls OnShow; the screen binds the close button to OnYesButton.
#pragma once

#include "engine/core/ref.h"
#include "ui/popup_controller.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace korvel {

class PopupManager;

class WatchAdPopupController : public PopupController {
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

void BuildWatchAdPopup(WatchAdPopupController& popup, PopupManager& popups);

}  // namespace korvel

// NoInternetPopupController: shown from the third failed upload in a row (PopupType NoInternet)
// until an upload succeeds; the back key does not dismiss it. Until its screen (the countdown and
// the try-again button) lands it has the stand-in close button and keeps the seconds to the next
// attempt.
#pragma once

#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class NoInternetPopupController : public PopupController {
 public:
  float tryAgainTime = 0;
  void OnShow(float seconds);
};

void BuildNoInternetPopup(NoInternetPopupController& popup, PopupManager& popups);

}  // namespace korvel

// NoInternetPopupController: shown from the third failed upload in a row (PopupType NoInternet)
// until an upload succeeds; neither the back key nor a button dismisses it. Until its screen
// lands it keeps the seconds to the next attempt.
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

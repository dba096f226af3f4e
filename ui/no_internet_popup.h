// NoInternetPopupController: shown from the third failed upload in a row (PopupType NoInternet)
// until an upload succeeds. It counts down to the next attempt and tries again when the count ends
// or the try-again button is pressed; the button stays unusable from a try until the popup is
// shown again. Nothing closes it but a successful upload: it has no close button and the back key
// leaves it open.
#pragma once

#include "engine/core/ref.h"
#include "engine/ui/text.h"
#include "ui/popup_controller.h"

namespace korvel {

class KorvelStandardButton;
class PopupManager;

class NoInternetPopupController : public PopupController {
 public:
  engine::Ref<engine::Text> RetryInTimeText;
  engine::Ref<KorvelStandardButton> TryAgainButton;
  // Seconds until the popup's own retry; -1 while no countdown runs.
  float tryAgainIn = -1;
  float tryAgainTime = 0;  // the seconds it was shown with
  void OnShow(float seconds);
  void OnTryAgainButton() { TryAgain(); }
  void TryAgain();
  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  void WriteTime();
};

void BuildNoInternetPopup(NoInternetPopupController& popup, PopupManager& popups);

}  // namespace korvel

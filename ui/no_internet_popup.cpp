#include "ui/no_internet_popup.h"

#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void NoInternetPopupController::OnShow(float seconds) {
  tryAgainTime = seconds;
  ++shows;
}

void BuildNoInternetPopup(NoInternetPopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "No connection");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

/*
 * Stores the offered event type and counts the showing, and builds a title and a close button that
 * calls CloseAll on the popup manager.
 */
#include "ui/anomaly_popup.h"

#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void AnomalyPopupController::OnShow(int rtype) {
  eventType = rtype;
  ++shows;
}

void BuildAnomalyPopup(AnomalyPopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Anomaly");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

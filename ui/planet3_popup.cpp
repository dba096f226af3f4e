#include "ui/planet3_popup.h"

#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void Planet3PopupController::OnShow(PopupManager*) { ++shows; }

void BuildPlanet3Popup(Planet3PopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Sadus 8");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

#include "ui/area_unlock_popup.h"

#include "bases/base_controller.h"
#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void NewAreaPopupController::OnShow(BaseController* unlockedBase) {
  base = unlockedBase;
  ++shows;
}

void BuildAreaUnlockPopup(NewAreaPopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "New area unlocked");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

#include "ui/settings_popup.h"

#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void BuildSettingsPopup(SettingsPopupControllerNew& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Settings");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

#include "ui/cheat_popup.h"

#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void BuildCheatPopup(CheatPopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Debug");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

// CheatPopupController: the debug popup (PopupType Cheat), reached only by debug users from the
// debug overlay. A stand-in until its screen lands: a title and a close button.
#pragma once

#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class CheatPopupController : public PopupController {};

void BuildCheatPopup(CheatPopupController& popup, PopupManager& popups);

}  // namespace korvel

// SettingsPopupControllerNew: the settings popup (PopupType Settings), opened by the HUD's settings
// button. A stand-in until its screen lands: a title and a close button.
#pragma once

#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class SettingsPopupControllerNew : public PopupController {};

void BuildSettingsPopup(SettingsPopupControllerNew& popup, PopupManager& popups);

}  // namespace korvel

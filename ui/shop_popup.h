// ShopPopupController: the gem shop popup (PopupType Shop), opened by the HUD's shop button. A
// stand-in until the shop lands: a title and a close button.
#pragma once

#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class ShopPopupController : public PopupController {};

void BuildShopPopup(ShopPopupController& popup, PopupManager& popups);

}  // namespace korvel

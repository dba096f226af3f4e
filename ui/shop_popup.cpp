#include "ui/shop_popup.h"

#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void BuildShopPopup(ShopPopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Shop");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

#include "ui/server_message_popup.h"

#include "backend/backend_records.h"
#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void ServerMessagePopupController::OnShow(const ServerMessage& message) {
  messageId = message.ID;
  ++shows;
}

void BuildServerMessagePopup(ServerMessagePopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Message");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

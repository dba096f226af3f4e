// ServerMessagePopupController: a message from the backend (PopupType ServerMessage), opened by the
// HUD's message button. Until its screen lands it keeps the message's id.
#pragma once

#include <string>

#include "ui/popup_controller.h"

namespace korvel {

struct ServerMessage;
class PopupManager;

class ServerMessagePopupController : public PopupController {
 public:
  std::string messageId;
  void OnShow(const ServerMessage& message);
};

void BuildServerMessagePopup(ServerMessagePopupController& popup, PopupManager& popups);

}  // namespace korvel

// ServerMessagePopupController: a message the backend attached to the account (PopupType
// ServerMessage), opened by the HUD's message button, with its resource gifts in as many slots as
// the popup has. OK claims it at the backend; the gifts reach the wallet only on a successful
// claim, and a failed claim leaves the message (and its gifts) offered for a later try.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;
class ServerMessageResourceDisplay;

class ServerMessagePopupController : public PopupController {
 public:
  engine::Ref<engine::Text> MessageText;
  std::vector<engine::Ref<ServerMessageResourceDisplay>> ResourceDisplays;
  engine::Ref<engine::GameObject> LoadingSpinner;
  std::string messageId;
  void OnShow(const ServerMessage& message);
  void OnOkayButton();
  // The claim's reply (status 200 grants the gifts).
  void OnClaimed(int statusCode);
  bool IsClaiming() const { return claiming_; }
  void describe(engine::Fields& f) override;

 private:
  std::optional<ServerMessage> message_;
  bool claiming_ = false;
};

void BuildServerMessagePopup(ServerMessagePopupController& popup, PopupManager& popups);

}  // namespace korvel

// GameServicesAccountRestorePopupController: the account-restore popup (PopupType GameRestore),
// shown when the game-services id is already bound to another account. Restore switches to that
// account, Stay moves the id over to the current account (services/account_restore.h decides
// both); a spinner shows while either is under way.
//
// It stands apart from the other popups (no backdrop, left open by CloseAll); the popup manager
// activates it and calls OnShow. The other account's credentials stay in this controller's memory
// only: never written out, logged or shown.
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/data/datetime.h"
#include "ui/popup_controller.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace korvel {

class PopupManager;

class GameServicesAccountRestorePopupController : public PopupController {
 public:
  static constexpr const char* kDescriptionFormat =
      "Oops. We found another saved game in your Google Play account. That game was saved on {0} at {1}.";

  void OnShow(const std::string& gpId, engine::DateTime lastSaved, const std::string& lastPlanet,
              const std::string& credentials);
  void OnRestoreButton();
  void OnStayButton();

  // The description for a conflict: the planet's long name and the save's date and time.
  static std::string Describe(engine::DateTime lastSaved, const std::string& lastPlanet);

  engine::Ref<engine::Text> DescriptionText;
  engine::Ref<engine::GameObject> LoadingSpinner;
  std::string Gpid;

  bool HasCredentials() const { return !Credentials.empty(); }
  void describe(engine::Fields& f) override;

 private:
  void ShowSpinner(bool visible);

  std::string Credentials;  // never written out, logged or shown
};

void BuildAccountRestorePopup(GameServicesAccountRestorePopupController& popup, PopupManager& popups);

}  // namespace korvel

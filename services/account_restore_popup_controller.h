// The account-restore popup's logic: shown when the game-services id is already bound to another
// account. Restore switches to that account by running the boot scene again with its credentials;
// Stay moves the id over to the current account.
//
// The other account's credentials are kept in memory only: they become the stored credentials once
// the login with them has succeeded, so a failed restore leaves the current account working.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/data/datetime.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace korvel {

class GameServicesAccountRestorePopupController : public engine::Component {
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

}  // namespace korvel

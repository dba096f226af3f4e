// GameServicesManager: signs the player in to the platform's game services, reports each sign-in
// to the interface, and binds the game-services player id to the backend account so that a
// reinstalled game finds its old account. When the id already belongs to another account it shows
// the account-restore popup once a planet is loaded. Achievements are unlocked through the same
// services by the central system.
//
// A component on the object that also holds the network manager; kept across scene loads, and a
// second instance destroys its own object. The backend links an id only with the identity token
// the services issued for that player, so a made-up id cannot take over another account.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/singleton.h"
#include "engine/data/datetime.h"
#include "engine/platform/game_services.h"

namespace korvel {

class GameServicesManager : public engine::Component, public engine::Singleton<GameServicesManager> {
 public:
  using LocalUser = std::optional<engine::GameServicesPlayer>;

  static constexpr const char* kAutoSignInKey = "GameServicesAutoSignIn";
  static constexpr const char* kFinishP1 = "finish_p1";
  static constexpr const char* kFinishP2 = "finish_p2";
  static constexpr const char* kFinishP3 = "finish_p3";

  // Instance(): the manager that woke first; a second copy destroys its object.

  void LogIn();
  void LogOut();
  LocalUser GetLocalPlayer() const;

  // Raised after each sign-in attempt: the signed-in user, or none after a failure.
  engine::Event<const LocalUser&> OnGSStatusChanged;

  // A conflict waits to be shown.
  bool readyToShowPopup = false;

  // The other account's credentials chosen on the restore popup, held until a login with them
  // has succeeded; the stored credentials stay untouched until then.
  static std::optional<std::string>& PendingRestoreCredentials();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSignInSucceeded();
  void OnSignInFailed(const std::string& reason);
  engine::Routine LinkRoutine(std::string playerId);
  engine::Routine ConflictRoutine(std::string playerId, engine::DateTime lastSaved, std::string lastPlanet,
                                  std::string credentials);

  engine::SubscriptionBag subscriptions_;
};

}  // namespace korvel

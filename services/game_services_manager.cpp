/*
 * Links a platform sign-in to the backend account. A successful sign-in starts LinkRoutine, which
 * waits for the backend login, compares ids and sends a connect request if they differ. A conflict
 * reply sets readyToShowPopup and starts ConflictRoutine, which holds the popup back until a
 * planet is loaded. Interface listeners hear of the sign-in through OnGSStatusChanged without
 * waiting for the link.
 */
#include "services/game_services_manager.h"

#include <utility>

#include "backend/network_manager.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/platform.h"

namespace korvel {

namespace {

using engine::Log;

engine::IGameServices* Services() { return engine::GetPlatform().gameServices; }

}  // namespace

std::optional<std::string>& GameServicesManager::PendingRestoreCredentials() {
  // A function-local static, so the value survives scene loads and does not depend on a living
  // manager; it stays empty until someone assigns through the reference.
  static std::optional<std::string> pending;
  return pending;
}

void GameServicesManager::Awake() {
  if (engine::ISettingsStore* settings = engine::GetPlatform().settings) {
    settings->SetInt(kAutoSignInKey, 1);
    settings->Save();
  }
  // Only the copy that wins the claim goes on to be kept across scenes; the settings above are
  // written by a losing copy too.
  if (!ClaimInstance(engine::SecondCopy::DestroysItsObject)) return;
  engine::DontDestroyOnLoad(gameObject());
}

void GameServicesManager::OnEnable() {
  engine::IGameServices* services = Services();
  // Keeps a second copy from handling the sign-in events, which would start the link twice.
  if (services == nullptr || Instance() != this) return;
  subscriptions_ += services->OnSignInSucceeded.Subscribe([this] { OnSignInSucceeded(); });
  subscriptions_ += services->OnSignInFailed.Subscribe([this](const std::string& r) { OnSignInFailed(r); });
}

void GameServicesManager::OnDisable() { subscriptions_.Clear(); }

void GameServicesManager::OnDestroy() { ReleaseInstance(); }

void GameServicesManager::LogIn() {
  Log::Milestone("Logging in to GP Services now");
  if (engine::IGameServices* services = Services()) services->SignIn();
}

void GameServicesManager::LogOut() {
  if (engine::IGameServices* services = Services()) services->SignOut();
}

GameServicesManager::LocalUser GameServicesManager::GetLocalPlayer() const {
  engine::IGameServices* services = Services();
  return services != nullptr ? services->LocalPlayer() : std::nullopt;
}

void GameServicesManager::OnSignInSucceeded() {
  LocalUser user = GetLocalPlayer();
  if (!user) return;
  Log::Info("User logged in successfully. ID: " + user->id);
  StartRoutine(LinkRoutine(user->id));
  OnGSStatusChanged.Raise(user);
}

void GameServicesManager::OnSignInFailed(const std::string& reason) {
  Log::Error("User login failed. " + reason);
  OnGSStatusChanged.Raise(std::nullopt);
}

engine::Routine GameServicesManager::LinkRoutine(std::string playerId) {
  // Sign-in can finish before the backend login, and the account's current id is only known from
  // the login response.
  co_await engine::Until{[] {
    const NetworkManager* network = NetworkManager::Instance();
    return network != nullptr && network->GetLoginResponse() != nullptr;
  }};
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr || network->GetLoginResponse() == nullptr) co_return;
  // Already bound to this account, so no request is needed.
  if (playerId == network->GetLoginResponse()->user->GPID) co_return;
  // The reply may come after this component is gone; the handler therefore holds a Ref and tests
  // it instead of using `this`.
  engine::Ref<GameServicesManager> self(this);
  network->ConnectGP(playerId, [self, playerId](const ConnectGPResponeDTO& reply) {
    GameServicesManager* manager = self.get();
    if (manager == nullptr || reply.Status != ConnectGPStatus::Conflict) return;
    manager->readyToShowPopup = true;
    manager->StartRoutine(
        manager->ConflictRoutine(playerId, reply.ConflictLastSaved, reply.ConflictLastPlanet, reply.ConflictCreds));
  });
}

engine::Routine GameServicesManager::ConflictRoutine(std::string playerId, engine::DateTime lastSaved,
                                                     std::string lastPlanet, std::string credentials) {
  co_await engine::NextFrame{};
  // Polls every 0.2 seconds, so a planet that loads after one second is noticed at about the fifth
  // retry. The flag is shared: clearing it from elsewhere cancels the popup, and of two waiting
  // routines the first to show ends the other.
  while (readyToShowPopup) {
    if (!Game().IsPlanetLoaded()) {
      co_await engine::Seconds{0.2f};
      continue;
    }
    readyToShowPopup = false;
    if (IPopupManager* popups = Game().Popups()) {
      popups->ShowAccountRestorePopup(playerId, lastSaved, lastPlanet, credentials);
    } else {
      Log::Warn("Game-services id belongs to another account; no restore popup to show it");
    }
  }
}

}  // namespace korvel

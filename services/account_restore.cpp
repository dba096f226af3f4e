/*
 * Carries out either answer to an account conflict: one stores the other account's credentials,
 * stops saving and loads the boot scene, the other sends the backend a request to move the id.
 */
#include "services/account_restore.h"

#include <utility>

#include "backend/network_manager.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "services/game_services_manager.h"

namespace korvel {

bool RestoreOtherAccount(const std::string& credentials) {
  if (credentials.empty()) {
    engine::Log::Warn("Account restore without the other account's credentials; nothing done");
    return false;
  }
  // Set before the scene load is requested, so the login that follows finds them.
  GameServicesManager::PendingRestoreCredentials() = credentials;
  // The current game must not overwrite anything on its way out.
  if (ICentralSystem* central = Game().system) central->PauseSaving();
  (void)engine::SceneManager::LoadSceneAsync("Scenes/loading", engine::LoadSceneMode::Single);
  return true;
}

void KeepThisAccount(const std::string& gpId, std::function<void()> done) {
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr || network->GetLoginResponse() == nullptr) {
    if (done) done();
    return;
  }
  // `done` moves into the reply handler, which outlives this call.
  network->ResetGP(gpId, [done = std::move(done)](ResponseObject&) {
    if (done) done();
  });
}

}  // namespace korvel

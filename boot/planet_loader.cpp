#include "boot/planet_loader.h"

#include "boot/loading_scene_system.h"
#include "core/game_context.h"
#include "engine/core/object.h"

namespace korvel {

namespace {
engine::Subscription g_destroyBootWhenLoaded;
}

bool CentralSystemExists() { return Game().system != nullptr; }

engine::AsyncOperation LoadPlanetFromBoot(const std::string& planetId) {
  ICentralSystem* central = Game().system;
  if (central == nullptr) return {};
  engine::AsyncOperation op = central->LoadPlanet(planetId, false);
  // Until the central system's after-load sequence does it: the boot object goes once the planet
  // is there, so the boot scene can run again (account restore).
  g_destroyBootWhenLoaded = op.OnCompleted([](const engine::AsyncOperation& done) {
    if (done.failed()) return;
    if (LoadingSceneSystem* boot = LoadingSceneSystem::Instance()) engine::Destroy(boot->gameObject());
  });
  return op;
}

}  // namespace korvel

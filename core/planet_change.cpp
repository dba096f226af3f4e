/*
 * Runs the change from one planet to the next as a coroutine. LoadFromPopup checks the request and
 * sets the changing flag, and the routine then waits for the old planet's removal, reports the
 * finished stay and starts the scene load. The flag stays set after the routine ends, until
 * Finished is called.
 */
#include "core/planet_change.h"

#include <algorithm>
#include <memory>

#include "backend/network_manager.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/platform/game_services.h"
#include "engine/platform/platform.h"
#include "save/savegame.h"
#include "services/analytics_manager.h"

namespace korvel {

const std::vector<std::string>& PlanetChange::AllowedPlanetScenes() {
  static const std::vector<std::string> scenes{"Planet_01", "Planet_02", "Planet_03"};
  return scenes;
}

bool PlanetChange::IsAllowedPlanet(const std::string& sceneName) {
  const auto& scenes = AllowedPlanetScenes();
  return std::find(scenes.begin(), scenes.end(), sceneName) != scenes.end();
}

void PlanetChange::LoadFromPopup(const std::string& sceneName) {
  // A second press of Play while the change runs would remove and load twice.
  if (changing_) {
    engine::Log::Info("Planet change to " + sceneName + " ignored: a change is under way");
    return;
  }
  if (!IsAllowedPlanet(sceneName)) {
    engine::Log::Error("Planet change to an unknown planet: " + sceneName);
    return;
  }
  changing_ = true;
  system_.StartRoutine(LoadPlanetFromPopup(sceneName));
}

// The name is taken by value because the coroutine uses it after suspending, when the caller's
// string may be gone.
engine::Routine PlanetChange::LoadPlanetFromPopup(std::string sceneName) {
  // Shared between the routine and the removal callback, so neither depends on the other's
  // lifetime. With no planet bound it starts true and the wait is skipped.
  auto removed = std::make_shared<bool>(system_.GetCurrentPlanet() == nullptr);
  // Clears the previous change's operation, so readers do not see it while the old planet is being
  // removed.
  operation_ = engine::AsyncOperation{};
  if (!*removed) {
    system_.RemovePlanet([removed] {
      engine::Log::Info("Planet unloading done");
      *removed = true;
    });
  }
  while (!*removed) co_await engine::EndOfFrame{};

  const int stays = Savegame::Data.PlayDurations ? static_cast<int>(Savegame::Data.PlayDurations->size()) : 0;
  // Read before the load starts, while the savegame still holds the old planet's start time.
  const double spent = (NetworkManager::GetNow() - Savegame::Data.PlanetStarted).TotalSeconds();
  if (AnalyticsManager* analytics = AnalyticsManager::Instance()) {
    analytics->TrackStartNewPlanet(sceneName, stays, spent);
  }
  if (engine::IGameServices* services = engine::GetPlatform().gameServices) {
    // Leaving for the second planet counts as finishing the first, and likewise for the third and
    // second.
    if (sceneName == "Planet_02") services->UnlockAchievement("finish_p1");
    if (sceneName == "Planet_03") services->UnlockAchievement("finish_p2");
  }
  if (IHUDController* hud = system_.HUD.get()) hud->HideLaunchCountdown();
  engine::Log::Milestone("Changing planet to " + sceneName);
  operation_ = system_.LoadPlanet("PlanetScenes/" + sceneName, true);
  if (!operation_.valid()) {
    engine::Log::Error("Planet scene could not be loaded: " + sceneName);
    // Without a valid operation the change ends here; a flag left set would make LoadFromPopup
    // ignore later presses.
    changing_ = false;
  }
}

}  // namespace korvel

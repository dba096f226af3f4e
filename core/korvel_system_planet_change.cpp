// KorvelSystem's planet change after a spacecraft launch: remove the old planet, load the chosen
// one, and let AfterPlanetLoaded(true) reset the savegame and run the after-load sequence.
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

// Entry point of the planet change: it turns away a repeated press or an unknown planet, then
// leaves the work to LoadPlanetFromPopup, which runs over several frames.
void KorvelSystem::LoadFromPopup(const std::string& sceneName) {
  // A second press of Play while the change runs would remove and load twice.
  if (changingPlanet_) {
    engine::Log::Info("Planet change to " + sceneName + " ignored: a change is under way");
    return;
  }
  if (std::find(_allowedPlanetScenes.begin(), _allowedPlanetScenes.end(), sceneName) == _allowedPlanetScenes.end()) {
    engine::Log::Error("Planet change to an unknown planet: " + sceneName);
    return;
  }
  changingPlanet_ = true;
  StartRoutine(LoadPlanetFromPopup(sceneName));
}

// Takes the name by value because the routine outlives the caller's string.
engine::Routine KorvelSystem::LoadPlanetFromPopup(std::string sceneName) {
  // Shared between the routine and the unload callback. It starts as true when no planet is
  // loaded, since RemovePlanet would then return without calling back and the wait would not end.
  auto removed = std::make_shared<bool>(_loadedPlanet.get() == nullptr);
  planetLoadingOperation = engine::AsyncOperation{};
  if (!*removed) {
    RemovePlanet([removed] {
      engine::Log::Info("Planet unloading done");
      *removed = true;
    });
  }
  while (!*removed) co_await engine::EndOfFrame{};

  // Counts planets with a recorded stay, not single stays; the one ending now is added later by
  // ResetSavegame.
  const int stays = Savegame::Data.PlayDurations ? static_cast<int>(Savegame::Data.PlayDurations->size()) : 0;
  // Read before LoadPlanet, whose completion resets PlanetStarted.
  const double spent = (NetworkManager::GetNow() - Savegame::Data.PlanetStarted).TotalSeconds();
  if (AnalyticsManager* analytics = AnalyticsManager::Instance()) {
    analytics->TrackStartNewPlanet(sceneName, stays, spent);
  }
  if (engine::IGameServices* services = engine::GetPlatform().gameServices) {
    if (sceneName == "Planet_02") services->UnlockAchievement("finish_p1");
    if (sceneName == "Planet_03") services->UnlockAchievement("finish_p2");
  }
  if (IHUDController* hud = HUD.get()) hud->HideLaunchCountdown();
  engine::Log::Milestone("Changing planet to " + sceneName);
  planetLoadingOperation = LoadPlanet("PlanetScenes/" + sceneName, true);
  if (!planetLoadingOperation.valid()) {
    engine::Log::Error("Planet scene could not be loaded: " + sceneName);
    // Lets the player try again after a load that could not start.
    changingPlanet_ = false;
  }
}

}  // namespace korvel

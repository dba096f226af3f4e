// PlanetChange: the change to another planet after a spacecraft launch (the planet-selection
// popup's Play): remove the old planet, load the chosen one, and let the central system's
// AfterPlanetLoaded(true) reset the savegame and run the after-load sequence. One role of
// KorvelSystem, which owns it and forwards its names here.
#pragma once

#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/scene_manager.h"

namespace korvel {

class KorvelSystem;

class PlanetChange {
 public:
  // The planet scenes a save may name, in planet order.
  static const std::vector<std::string>& AllowedPlanetScenes();
  static bool IsAllowedPlanet(const std::string& sceneName);

  explicit PlanetChange(KorvelSystem& system) : system_(system) {}

  // Ignored while a change is under way or for an unknown id.
  void LoadFromPopup(const std::string& sceneName);
  // The change is over (the new planet is loaded, or its scene did not load).
  void Finished() { changing_ = false; }
  bool IsChangingPlanet() const { return changing_; }
  const engine::AsyncOperation& PlanetLoadingOperation() const { return operation_; }

 private:
  engine::Routine LoadPlanetFromPopup(std::string sceneName);

  KorvelSystem& system_;
  bool changing_ = false;
  engine::AsyncOperation operation_;
};

}  // namespace korvel

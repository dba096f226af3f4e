// The boot's one call into the central system: start the planet load behind the progress bar.
#pragma once

#include <string>

#include "engine/core/scene_manager.h"

namespace korvel {

// Whether the central system of the main scene exists.
bool CentralSystemExists();
// KorvelSystem::LoadPlanet(planetId, false); an invalid operation without a central system.
engine::AsyncOperation LoadPlanetFromBoot(const std::string& planetId);

}  // namespace korvel

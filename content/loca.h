// The game's English display names. There is no language selection.
#pragma once

#include <string>
#include <string_view>

#include "content/enums.h"

namespace korvel {

class Loca {
 public:
  // Types without a display name give their value name.
  static std::string GetResourceName(ResourceType resource);
  static std::string GetResearchEffectTypeName(ResearchEffectType resType);
  static std::string GetArtifactRarity(ArtifactRarity rarity);

  // "Zevuru 5"; "unknown" for ids other than the three planets.
  static std::string GetPlanetName(std::string_view planetId);
  // "Zevuru 5 (Planet 1)"; "unknown" for ids other than the three planets.
  static std::string GetPlanetNameLong(std::string_view planetId);
};

}  // namespace korvel

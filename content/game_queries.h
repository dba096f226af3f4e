// What the content store, its quest definitions and the savegame ask of the running game: the
// bound planet and a few counts over its bases. content/ and save/ sit below everything that
// knows a planet, so they read one answer through their own services records
// (ContentManager::services.game, Savegame::services.game). The core context answers
// (core/game_context.h) and binds itself there; tests bind a fixed answer
// (core/testing/planet_stand_in.h). With nothing bound: no planet, no bases, every count zero.
#pragma once

#include <string>
#include <vector>

namespace korvel {

class IGameQueries {
 public:
  virtual ~IGameQueries() = default;
  // The loaded planet's id; "" while none is bound.
  virtual std::string CurrentPlanetID() const = 0;
  // The main scene was reached through the boot scene.
  virtual bool IsBootstrapped() const = 0;
  virtual std::vector<std::string> UnlockedBaseIDs() const = 0;
  // Production buildings of one base; 0 for an unknown base.
  virtual int BaseProductionBuildingCount(const std::string& baseId) const = 0;
  virtual int TotalProductionBuildingCount() const = 0;
  virtual int BoughtRobotArms() const = 0;
  virtual int BugsInFarms() const = 0;
  virtual int BugMaxLevel() const = 0;
  virtual int BugMinLevel() const = 0;
};

}  // namespace korvel

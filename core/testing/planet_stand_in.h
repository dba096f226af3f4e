// Fixed answers of what content/ and save/ ask of the running game (the planet id and the totals
// over its bases), for tests of the content store and the savegame: no central system, no scene,
// no runtime.
//
//   korvel::testing::PlanetStandIn system;     // bound into both services records
//   system.currentPlanetId = "Planet_02";
//   system.boughtRobotArms = 2;
//
// A fixture that resets the save's or the content's services after making it calls Bind() again.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "content/content_manager.h"
#include "content/game_queries.h"
#include "save/savegame.h"

namespace korvel::testing {

class PlanetStandIn final : public IGameQueries {
 public:
  PlanetStandIn() { Bind(); }
  ~PlanetStandIn() override {
    if (ContentManager::services.game == this) ContentManager::services.game = nullptr;
    if (Savegame::services.game == this) Savegame::services.game = nullptr;
  }
  PlanetStandIn(const PlanetStandIn&) = delete;
  PlanetStandIn& operator=(const PlanetStandIn&) = delete;

  void Bind() {
    ContentManager::services.game = this;
    Savegame::services.game = this;
  }

  std::string currentPlanetId = "Planet_01";
  // As the central system's IsBootstrapped, which starts true.
  bool bootstrapped = true;
  std::vector<std::string> unlockedBaseIds;
  std::vector<std::pair<std::string, int>> productionBuildingsPerBase;
  int boughtRobotArms = 0;
  int totalProductionBuildings = 0;
  int bugsInFarms = 0;
  int bugMaxLevel = 0;
  int bugMinLevel = 0;

  std::string CurrentPlanetID() const override { return currentPlanetId; }
  bool IsBootstrapped() const override { return bootstrapped; }
  std::vector<std::string> UnlockedBaseIDs() const override { return unlockedBaseIds; }
  int BaseProductionBuildingCount(const std::string& baseId) const override {
    for (const auto& [id, count] : productionBuildingsPerBase) {
      if (id == baseId) return count;
    }
    return 0;
  }
  int TotalProductionBuildingCount() const override { return totalProductionBuildings; }
  int BoughtRobotArms() const override { return boughtRobotArms; }
  int BugsInFarms() const override { return bugsInFarms; }
  int BugMaxLevel() const override { return bugMaxLevel; }
  int BugMinLevel() const override { return bugMinLevel; }
};

}  // namespace korvel::testing

// A central system on a chosen planet for tests of code that only asks the planet id and the
// totals (content store, savegame): no scene, no waking, no login.
//
//   korvel::testing::PlanetStandIn system;     // Instance() is this one
//   system.currentPlanetId = "Planet_02";
#pragma once

#include <string>

#include "core/korvel_system.h"
#include "core/planet_scene_system.h"
#include "engine/core/object.h"

namespace korvel::testing {

class PlanetStandIn {
 public:
  PlanetStandIn()
      : system_(&systemStorage_),
        planet_(&planetStorage_),
        currentPlanetId(planet_->PlanetID),
        IsBootstrapped(system_->IsBootstrapped),
        unlockedBaseIds(Totals().unlockedBaseIds),
        productionBuildingsPerBase(Totals().productionBuildingsPerBase),
        boughtRobotArms(Totals().boughtRobotArms),
        totalProductionBuildings(Totals().totalProductionBuildings),
        bugsInFarms(Totals().bugsInFarms),
        bugMaxLevel(Totals().bugMaxLevel),
        bugMinLevel(Totals().bugMinLevel) {
    currentPlanetId = "Planet_01";
    KorvelSystem::SetInstanceForTesting(system_);
    system_->BindPlanetForTesting(planet_, {}, true);
  }
  ~PlanetStandIn() {
    if (KorvelSystem::Instance() == system_) KorvelSystem::SetInstanceForTesting(nullptr);
  }
  PlanetStandIn(const PlanetStandIn&) = delete;
  PlanetStandIn& operator=(const PlanetStandIn&) = delete;

  KorvelSystem* operator->() const { return system_; }
  KorvelSystem& system() const { return *system_; }

 private:
  KorvelSystem::FixedTotals& Totals() {
    if (!system_->fixedTotalsForTesting) system_->fixedTotalsForTesting.emplace();
    return *system_->fixedTotalsForTesting;
  }
  // Plain components on no object: nothing wakes (no development start, no scene hooks) and
  // nothing depends on the runtime the test happens to run.
  KorvelSystem systemStorage_;
  PlanetSceneSystem planetStorage_;
  KorvelSystem* system_;
  PlanetSceneSystem* planet_;

 public:
  std::string& currentPlanetId;
  bool& IsBootstrapped;
  std::vector<std::string>& unlockedBaseIds;
  std::vector<std::pair<std::string, int>>& productionBuildingsPerBase;
  int& boughtRobotArms;
  int& totalProductionBuildings;
  int& bugsInFarms;
  int& bugMaxLevel;
  int& bugMinLevel;
};

}  // namespace korvel::testing

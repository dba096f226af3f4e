// Minimal stand-in for the central system. It offers only the queries that
// the content store and the savegame ask of it, answered from plain fields
// that the caller (tests, the boot code) sets. The real component replaces
// this file; it keeps these names.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/scene_manager.h"

namespace korvel {

class KorvelSystem {
 public:
  // The first live instance; null while none exists.
  static KorvelSystem* Instance();

  KorvelSystem();
  ~KorvelSystem();
  KorvelSystem(const KorvelSystem&) = delete;
  KorvelSystem& operator=(const KorvelSystem&) = delete;

  // False when the main scene was started without the boot scene.
  bool IsBootstrapped = true;

  const std::string& GetCurrentPlanetID() const { return currentPlanetId; }
  std::vector<std::string> GetUnlockedBaseIDs() const { return unlockedBaseIds; }
  int GetTotalAmountOfBoughtRobotArms() const { return boughtRobotArms; }
  int GetTotalProductionBuildingCount() const { return totalProductionBuildings; }
  int GetBugsInFarmsCount() const { return bugsInFarms; }
  int GetBugMaxLevel() const { return bugMaxLevel; }
  int GetBugMinLevel() const { return bugMinLevel; }
  // Stands for GetBase(baseId)->GetProductionBuildingCount(); 0 for an unknown base.
  int GetBaseProductionBuildingCount(const std::string& baseId) const;

  // ---- what the boot scene and the services ask of it (least behaviour until it lands) ----
  // Loads the planet scene additively; once it is loaded the planet counts as loaded and
  // OnPlanetLoaded is raised (true for the first planet of the run).
  engine::AsyncOperation LoadPlanet(const std::string& planetId, bool isPlanetChange);
  bool IsPlanetLoaded() const { return planetLoaded; }
  void PauseSaving() { savingPaused = true; }
  void ResumeSaving() { savingPaused = false; }
  // Quitting uploads nothing when set.
  bool SkipSaveOnExit = false;
  engine::Event<bool> OnPlanetLoaded;

  // State behind the queries above.
  bool planetLoaded = false;
  bool savingPaused = false;
  std::string currentPlanetId = "Planet_01";
  std::vector<std::string> unlockedBaseIds;
  std::vector<std::pair<std::string, int>> productionBuildingsPerBase;
  int boughtRobotArms = 0;
  int totalProductionBuildings = 0;
  int bugsInFarms = 0;
  int bugMaxLevel = 0;
  int bugMinLevel = 0;

 private:
  engine::Subscription planetLoad_;
};

}  // namespace korvel

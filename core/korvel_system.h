// Minimal stand-in for the central system. It offers only the queries that
// the content store and the savegame ask of it, answered from plain fields
// that the caller (tests, the boot code) sets. The real component replaces
// this file; it keeps these names.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

  // State behind the queries above.
  std::string currentPlanetId = "Planet_01";
  std::vector<std::string> unlockedBaseIds;
  std::vector<std::pair<std::string, int>> productionBuildingsPerBase;
  int boughtRobotArms = 0;
  int totalProductionBuildings = 0;
  int bugsInFarms = 0;
  int bugMaxLevel = 0;
  int bugMinLevel = 0;
};

}  // namespace korvel

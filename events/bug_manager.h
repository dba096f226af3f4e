// Stand-in for the planet's bug spawner (`PlanetSceneSystem.BugSpawner`): it keeps the bases that
// registered their waypoints and the spawn points, which is what the bases give it. Walking bugs
// come with the bug work.
#pragma once

#include <string>
#include <vector>

#include "core/game_context.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace korvel {

class BugManager : public engine::Component, public IBugSpawner {
 public:
  enum class BugType : int { Normal = 0, Big = 1 };

  int MaxBugPerBase = 3;

  // Once per base; a base already registered changes nothing.
  void AddWaypoints(const std::string& baseId, const std::vector<engine::Ref<engine::Transform>>& waypoints,
                    const std::vector<engine::Ref<engine::Transform>>& spawnPoints) override;

  const std::vector<std::string>& EnabledBases() const { return enabledBases_; }
  int TotalBugMax() const { return totalBugMax_; }
  size_t WaypointCount() const { return waypoints_.size(); }
  size_t SpawnPointCount() const { return spawnPoints_.size(); }

  void describe(engine::Fields& f) override;

 private:
  std::vector<std::string> enabledBases_;
  std::vector<engine::Ref<engine::Transform>> waypoints_;
  std::vector<engine::Ref<engine::Transform>> spawnPoints_;
  int totalBugMax_ = 0;
};

}  // namespace korvel

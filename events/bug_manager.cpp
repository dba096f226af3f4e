#include "events/bug_manager.h"

#include <algorithm>

#include "engine/core/component_registry.h"

namespace korvel {

void BugManager::AddWaypoints(const std::string& baseId, const std::vector<engine::Ref<engine::Transform>>& waypoints,
                              const std::vector<engine::Ref<engine::Transform>>& spawnPoints) {
  if (std::find(enabledBases_.begin(), enabledBases_.end(), baseId) != enabledBases_.end()) return;
  enabledBases_.push_back(baseId);
  totalBugMax_ = MaxBugPerBase * static_cast<int>(enabledBases_.size());
  for (const auto& w : waypoints) {
    if (w) waypoints_.push_back(w);
  }
  for (const auto& s : spawnPoints) {
    if (s && std::find(spawnPoints_.begin(), spawnPoints_.end(), s) == spawnPoints_.end()) spawnPoints_.push_back(s);
  }
}

void BugManager::describe(engine::Fields& f) { f("MaxBugPerBase", MaxBugPerBase); }

}  // namespace korvel

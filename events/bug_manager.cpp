#include "events/bug_manager.h"

#include <algorithm>
#include <string>

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace korvel {

void BugManager::ActivateBugFrenzy(float seconds) {
  frenzyEndsAt_ = engine::Time::timeAsDouble() + std::max(0.0f, seconds);
  ++frenzies_;
  engine::Log::Milestone("Bug frenzy for " + std::to_string(static_cast<int>(seconds)) + " s");
}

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

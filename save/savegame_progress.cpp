// Lifetime progress counters and research levels.
#include "save/savegame.h"

#include <memory>

#include "save/savegame_internal.h"

namespace korvel {

using savegame_detail::SatIncrement;

// Keeps research levels and lifetime counters in Data, creating the map or the Progress record on
// the first increase. Reading a missing level gives 0 and creates nothing. Counters stop at
// INT_MAX, and the progress events go out after the increment.
int Savegame::GetResearchLevel(ResearchId id) {
  if (!Data.Researches) return 0;
  auto it = Data.Researches->find(id);
  return it == Data.Researches->end() ? 0 : it->second;
}

void Savegame::IncreaseResearchLevel(ResearchId id) {
  if (!Data.Researches) Data.Researches.emplace();
  // A new entry starts at 0, so the first increase gives level 1.
  SatIncrement((*Data.Researches)[id]);
}

void Savegame::IncreaseDroneMissions() {
  if (!Data.Progress) Data.Progress = std::make_shared<ProgressData>();
  SatIncrement(Data.Progress->DroneMissions);
  OnDroneMissionStarted.Raise();
}

void Savegame::IncreaseUFOCatches() {
  if (!Data.Progress) Data.Progress = std::make_shared<ProgressData>();
  SatIncrement(Data.Progress->UFOsCaught);
  OnUFOCaught.Raise();
}

void Savegame::IncreaseBugCatches(BugType bugType) {
  if (!Data.Progress) Data.Progress = std::make_shared<ProgressData>();
  // Each type other than Big adds to BugsCaught.
  SatIncrement(bugType == BugType::Big ? Data.Progress->BigBugsCaught : Data.Progress->BugsCaught);
  OnBugCaught.Raise(bugType);
}

}  // namespace korvel

// Tutorial steps, finished tutorials, one-time game events and quests.
#include "save/savegame.h"

#include <string>
#include <vector>

#include "save/savegame_internal.h"

namespace korvel {

using savegame_detail::Contains;
using savegame_detail::CurrentPlanetId;

int Savegame::GetQuestProgress(QuestId id) {
  if (!Data.QuestCounter) return 0;
  auto it = Data.QuestCounter->find(id);
  return it == Data.QuestCounter->end() ? 0 : it->second;
}

// Returns the live list, so changes through the reference change the save. An absent list is
// created first, even if the caller only reads.
std::vector<QuestId>& Savegame::GetAllClaimedQuests() {
  if (!Data.ClaimedQuests) Data.ClaimedQuests.emplace();
  return *Data.ClaimedQuests;
}

bool Savegame::IsQuestClaimed(QuestId id) { return Data.ClaimedQuests && Contains(*Data.ClaimedQuests, id); }

// Returns true only for the first claim. The id is stored before the event is raised, so a handler
// that asks IsQuestClaimed already gets true.
bool Savegame::MarkQuestClaimed(QuestId id) {
  auto& claimed = GetAllClaimedQuests();
  if (Contains(claimed, id)) return false;
  claimed.push_back(id);
  OnQuestClaimed.Raise(id);
  return true;
}

// Finishing is recorded per planet, at most once each, under the current planet's id.
void Savegame::FinishTutorial() {
  if (!Data.FinishedTutorials) Data.FinishedTutorials.emplace();
  const std::string planet = CurrentPlanetId();
  if (!Contains(*Data.FinishedTutorials, planet)) Data.FinishedTutorials->push_back(planet);
}

bool Savegame::IsTutorialFinished() {
  if (!Data.FinishedTutorials) Data.FinishedTutorials.emplace();
  return Contains(*Data.FinishedTutorials, CurrentPlanetId());
}

bool Savegame::IsTutorialStepSolved(TutorialStepId id) {
  // Once the current planet's tutorial is finished, every step counts as solved, including steps
  // never stored in SolvedTutorialSteps.
  if (IsTutorialFinished()) return true;
  return Data.SolvedTutorialSteps && Contains(*Data.SolvedTutorialSteps, id);
}

void Savegame::SolveTutorialStep(TutorialStepId id) {
  // Runs before the duplicate check, so a save that already lists this step still gets its shop
  // unlocked.
  if (id == TutorialStepId::T09_Artifact01) EnableShop();
  if (!Data.SolvedTutorialSteps) Data.SolvedTutorialSteps.emplace();
  if (Contains(*Data.SolvedTutorialSteps, id)) return;
  Data.SolvedTutorialSteps->push_back(id);
  OnTutorialStepSolved.Raise(id);
}

void Savegame::AddCustomEvent(TutorialEventId id) {
  if (!Data.CustomEvents) Data.CustomEvents.emplace();
  // Must be read before the id is added, or it would be false every time. Repeats raise the event
  // too, with firstTime false, but add no second entry.
  const bool firstTime = !Contains(*Data.CustomEvents, id);
  if (firstTime) Data.CustomEvents->push_back(id);
  OnCustomEvent.Raise(id, firstTime);
}

}  // namespace korvel

/*
 * Gives lower layers one place to read the running game from. Construction or BindOnCurrentRuntime
 * makes a context the bound one and the answer of the content and save services; the central
 * system then fills in its pointers. The reads forward to those pointers and fall back to a
 * neutral value where one is null, so callers work before binding and after Unbind.
 */
#include "core/game_context.h"

#include "content/content_manager.h"
#include "engine/core/runtime.h"
#include "save/savegame.h"

namespace korvel {

namespace {
// Shared empties for the getters that return references, which need an object that outlives the
// call.
const std::string kNoPlanet;
const std::vector<BaseController*> kNoBases;
}  // namespace

GameContext::GameContext(engine::Runtime&) {
  bound_ = this;
  BindQueries();
}

// Each pointer is cleared only if it still names this context; otherwise destroying an old context
// would cut off a newer one that has taken over.
GameContext::~GameContext() {
  if (ContentManager::services.game == this) ContentManager::services.game = nullptr;
  if (Savegame::services.game == this) Savegame::services.game = nullptr;
  if (bound_ == this) bound_ = nullptr;
}

GameContext& GameContext::BindOnCurrentRuntime() {
  GameContext& context = engine::Runtime::Current().Emplace<GameContext>();
  // A context made before the save's or the content's services were reset answers them again.
  context.BindQueries();
  // The constructor does this for a new context, but one that already existed may have lost its
  // place to another runtime's.
  bound_ = &context;
  return context;
}

void GameContext::BindQueries() {
  ContentManager::services.game = this;
  Savegame::services.game = this;
}

// Leaves bound_ and the services records alone: Game() still returns this context, now with its
// fallback answers.
void GameContext::Unbind() {
  // Assigned empty handles: the managers' types are not known here.
  central = decltype(central)();
  content = decltype(content)();
  wallet = decltype(wallet)();
  research = decltype(research)();
  delayedEvents = decltype(delayedEvents)();
  planet = nullptr;
  totals = nullptr;
  factors = nullptr;
  system = nullptr;
  clock = nullptr;
  analytics = nullptr;
  hud = nullptr;
  popups = nullptr;
  menus = nullptr;
  minimap = nullptr;
  tutorialDisplay = nullptr;
  music = nullptr;
  surfaceCamera = nullptr;
  touchCam = nullptr;
  globalGemPrefab = nullptr;
  ufoRewardDisplayParent = nullptr;
  globalResourceMultiplier = nullptr;
  bootstrapped = nullptr;
  planetLoaded = nullptr;
  conveyorSpeed = nullptr;
}

// The tag constructor skips the binding, so making the empty context doesn't replace the bound one
// or the services' answers.
const GameContext& GameContext::Empty() {
  static const GameContext empty{EmptyTag{}};
  return empty;
}

ContentManager* GameContext::Content() const {
  ContentManager* c = content.get();
  return c != nullptr ? c : ContentManager::Instance();
}

engine::DateTime GameContext::Now() const { return clock != nullptr ? clock() : engine::SystemUtcNow(); }

const std::string& GameContext::GetCurrentPlanetID() const {
  return planet != nullptr ? planet->GetCurrentPlanetID() : kNoPlanet;
}

const std::vector<BaseController*>& GameContext::GetAllBases() const {
  return planet != nullptr ? planet->GetAllBases() : kNoBases;
}

// Returns a copy, so the caller's list stays as it is when the totals are recomputed.
std::vector<std::string> GameContext::UnlockedBaseIDs() const {
  return totals != nullptr ? totals->UnlockedBaseIDs() : std::vector<std::string>{};
}

int GameContext::BaseProductionBuildingCount(const std::string& baseId) const {
  return totals != nullptr ? totals->GetBaseProductionBuildingCount(baseId) : 0;
}

int GameContext::TotalProductionBuildingCount() const {
  return totals != nullptr ? totals->GetTotalProductionBuildingCount() : 0;
}

int GameContext::BugsInFarms() const { return totals != nullptr ? totals->GetBugsInFarmsCount() : 0; }
int GameContext::BugMaxLevel() const { return totals != nullptr ? totals->GetBugMaxLevel() : 0; }
int GameContext::BugMinLevel() const { return totals != nullptr ? totals->GetBugMinLevel() : 0; }

}  // namespace korvel

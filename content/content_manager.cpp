/*
 * Turns the game's content texts into typed tables and answers lookups on them. Awake takes the
 * texts from the loadedContent hook or falls back to the local ones, and both ways end in
 * ParseContent, which fills the tables in a fixed order. Most lookups then pick the current
 * planet's entry, while recipes and artifacts are shared by all planets. The unlock lookups
 * combine the tables with the unlocked bases reported by the game service. Many results are
 * pointers or references into the tables, so they must not be kept across another ParseContent.
 */
#include "content/content_manager.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/data/json.h"
#include "engine/platform/atomic_file.h"
#include "save/savegame.h"

namespace korvel {

using engine::Log;

namespace {

template <class List, class T>
bool Contains(const List& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Returns a pointer into the map itself, or null for a missing key, so a lookup copies nothing and
// never inserts an entry.
template <class Map>
const typename Map::mapped_type* Find(const Map& map, const typename Map::key_type& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Per-planet lookups answer from an empty table when the planet is missing.
template <class Map>
const typename Map::mapped_type& PlanetEntry(const Map& map, const std::string& planet) {
  // Static because the function returns a reference: the empty table has to outlive the call. Each
  // map type gets its own.
  static const typename Map::mapped_type kEmpty{};
  const auto* entry = Find(map, planet);
  return entry != nullptr ? *entry : kEmpty;
}

void LogRejected(std::string_view name, std::string_view reason) {
  Log::Error("Content \"" + std::string(name) + "\" rejected: " + std::string(reason));
}

// Packed content texts live in the data folder as content/<name>.json.
std::optional<std::string> ReadPackedFile(const std::string& path) {
  constexpr std::string_view kPrefix = "Content/";
  // The prefix is cut only when the path starts with it: "Content/quests" becomes "quests" and is
  // read from quests.json, and a bare "quests" leads to the same file.
  std::string name = path.rfind(kPrefix, 0) == 0 ? path.substr(kPrefix.size()) : path;
  return engine::ReadWholeFile(std::filesystem::path(engine::DataPath("content")) / (name + ".json"));
}

}  // namespace

// Static, so the hooks are shared by the whole program and can be set before an instance exists.
// Awake already reads them.
ContentManager::Services ContentManager::services;

ContentManager::~ContentManager() = default;

std::string ContentManager::CurrentPlanet() {
  return services.game != nullptr ? services.game->CurrentPlanetID() : std::string();
}

void ContentManager::Awake() {
  ClaimInstance(engine::SecondCopy::KeepsFirst);
  // Texts that are already loaded win over local ones. A missing hook and a hook that returns null
  // both fall through to the local path.
  if (services.loadedContent) {
    if (const ContentTexts* texts = services.loadedContent()) {
      ParseContent(*texts);
      return;
    }
  }
  Log::Milestone("Loading local content files!");
  // A missing game service counts as not bootstrapped, so the local texts are parsed then as well.
  // Once bootstrapped, nothing is parsed here and the tables stay as they are.
  if (services.game == nullptr || !services.game->IsBootstrapped()) {
    ParseLocalContent();
    return;
  }
  Log::Error("Local content should not happen when bootstrapped!");
}

// Collects the texts by name, from the packedText hook when it is set and otherwise from the data
// folder. A text that cannot be read is simply left out of the map; the ParseContent step that
// asks for it then rejects it as missing.
bool ContentManager::ParseLocalContent() {
  ContentTexts texts;
  for (std::string_view name : ContentTypesToLoad) {
    const std::string path = "Content/" + std::string(name);
    auto text = services.packedText ? services.packedText(path) : ReadPackedFile(path);
    if (text) texts.emplace(std::string(name), std::move(*text));
  }
  return ParseContent(texts);
}

// Runs the steps in order and stops at the first rejected text. Tables from earlier steps keep
// their new content and later ones keep their old: if "quests" is rejected, buildings, extra costs
// and upgrades are already replaced, while quests and everything after it are not. parsed_ turns
// true only when every step has passed.
bool ContentManager::ParseContent(const ContentTexts& texts) {
  parsed_ = false;
  // Each step reads its text into a fresh table and only then takes it over,
  // so a rejected text leaves its table as it was.
  auto step = [&texts](std::string_view name, auto& target) -> bool {
    auto it = texts.find(std::string(name));
    if (it == texts.end()) {
      LogRejected(name, "text missing");
      return false;
    }
    // The target arrives as a reference, so the reference is stripped to declare a separate, empty
    // table of the same type.
    std::remove_reference_t<decltype(target)> value;
    std::string error;
    if (!engine::ReadJsonText(it->second, value, &error)) {
      LogRejected(name, error);
      return false;
    }
    target = std::move(value);
    return true;
  };

  if (!step("buildings", Buildings)) return false;
  // A building without its own info text shows its buy description instead. This is filled in once
  // here, so readers of InfoText need no fallback.
  for (auto& [planet, defs] : Buildings) {
    for (auto& [id, def] : defs) {
      if (!def.InfoText || def.InfoText->empty()) def.InfoText = def.BuyDescription;
    }
  }
  if (!step("extraCosts", ExtrasCosts)) return false;
  if (!step("upgraderewards", Upgrades)) return false;
  if (!step("quests", Quests)) return false;
  if (!step("tutorial", TutorialSteps)) return false;

  // Recipes are read into locals first because two tables come from this one text. Both are
  // replaced only after the duplicate check, so a repeated id leaves the old pair in place and
  // still matching.
  engine::OrderedMap<BuildingId, std::vector<ProductionRecipeDefinition>> perBuilding;
  if (!step("productionrecipes", perBuilding)) return false;
  engine::OrderedMap<RecipeId, ProductionRecipeDefinition> recipes;
  for (const auto& [building, list] : perBuilding) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Recipe ids must be unique across all buildings, not just within one list, because
      // GetRecipe looks them up by id alone.
      if (!recipes.try_emplace(list[i].ID, list[i]).second) {
        LogRejected("productionrecipes", "member \"" + std::string(engine::EnumName(building)) + "[" +
                                             std::to_string(i) + "].ID\": recipe id " +
                                             std::string(engine::EnumName(list[i].ID)) + " occurs twice");
        return false;
      }
    }
  }
  RecipesPerBuilding = std::move(perBuilding);
  Recipes = std::move(recipes);

  if (!step("artifacts", Artifacts)) return false;
  if (!step("unlocks", ProgressUnlocks)) return false;
  if (!step("cameraBounds", CamBounds)) return false;
  if (!step("remoteconfig", ServerConfigs)) return false;
  parsed_ = true;
  return true;
}

// ---- lookups -----------------------------------------------------------------------

const BuildingDefinition* ContentManager::GetBuilding(BuildingId id) const { return Find(GetAllBuildings(), id); }

const engine::OrderedMap<BuildingId, BuildingDefinition>& ContentManager::GetAllBuildings() const {
  return PlanetEntry(Buildings, CurrentPlanet());
}

const UpgradeRewardDefinition* ContentManager::GetUpgrade(BuildingId building) const {
  return Find(PlanetEntry(Upgrades, CurrentPlanet()), building);
}

const ContentManager::QuestMap& ContentManager::GetAllQuests() const { return PlanetEntry(Quests, CurrentPlanet()); }

const QuestDefinition* ContentManager::GetQuest(QuestId id) const { return Find(GetAllQuests(), id); }

// Picks up to ACTIVE_QUEST_MAX_COUNT available, unclaimed quests, then builds the result with the
// reached ones first. The returned reference is to a member that the next call clears and refills,
// so callers should copy what they want to keep.
const ContentManager::ActiveQuestMap& ContentManager::GetActiveQuests() {
  _activeQuestResult.clear();
  _tempActiveQuests.clear();
  const QuestMap& quests = GetAllQuests();
  const std::vector<QuestId>& claimed = Savegame::GetAllClaimedQuests();
  const auto max = static_cast<std::size_t>(ACTIVE_QUEST_MAX_COUNT);
  // Priority quests get the first pass, so the others only fill the places left. With a maximum of
  // 3 and two priority quests available, one other quest fits. The break leaves only the inner
  // loop, but the second pass then stops at its first quest too.
  for (bool priorityPass : {true, false}) {
    for (const auto& [id, quest] : quests) {
      if (_tempActiveQuests.size() >= max) break;
      if (_tempActiveQuests.contains(id) || Contains(claimed, id)) continue;
      if (quest.Priority != priorityPass || !quest.CheckAvailable()) continue;
      _tempActiveQuests.try_emplace(id, &quest);
    }
  }
  // Reached quests go in first; the second loop offers every picked quest again and try_emplace
  // skips those already there. If A, B and C were picked and only B is reached, the insertion
  // order is B, A, C.
  for (const auto& [id, quest] : _tempActiveQuests) {
    if (quest->CheckReached()) _activeQuestResult.try_emplace(id, quest);
  }
  for (const auto& [id, quest] : _tempActiveQuests) _activeQuestResult.try_emplace(id, quest);
  return _activeQuestResult;
}

const std::vector<TutorialStepDefinition>& ContentManager::GetAllTutorialSteps() const {
  return PlanetEntry(TutorialSteps, CurrentPlanet());
}

// Looks at the top-level steps and their direct children only; a step nested deeper is not found.
const TutorialStepDefinition* ContentManager::GetTutorialStep(TutorialStepId ID) const {
  for (const auto& step : GetAllTutorialSteps()) {
    if (step.ID == ID) return &step;
    for (const auto& child : step.Children) {
      if (child.ID == ID) return &child;
    }
  }
  return nullptr;
}

const std::vector<UnlockDefinition>& ContentManager::GetUnlocks() const {
  return PlanetEntry(ProgressUnlocks, CurrentPlanet());
}

// An unlock entry without a base id never counts as unlocked, so callers may dereference the id
// after a true result.
bool ContentManager::IsBaseUnlocked(const std::vector<std::string>& unlocked,
                                    const std::optional<std::string>& baseId) const {
  return baseId && Contains(unlocked, *baseId);
}

namespace {
std::vector<std::string> UnlockedBaseIds() {
  const IGameQueries* game = ContentManager::services.game;
  return game != nullptr ? game->UnlockedBaseIDs() : std::vector<std::string>();
}
}  // namespace

// Startup entries apply from the beginning, Base entries once their base is unlocked. Entries of
// any other type are ignored even if they list resources.
std::vector<ResourceType> ContentManager::GetUnlockedResources() const {
  std::vector<ResourceType> result;
  const auto unlocked = UnlockedBaseIds();
  for (const auto& u : GetUnlocks()) {
    if (!u.UnlockedResources) continue;
    const bool applies = u.UnlockType == ProgressUnlockType::Startup ||
                         (u.UnlockType == ProgressUnlockType::Base && IsBaseUnlocked(unlocked, u.BaseId));
    if (applies) result.insert(result.end(), u.UnlockedResources->begin(), u.UnlockedResources->end());
  }
  return result;
}

// Unlike resources, recipes come from Base entries only; recipes listed in a Startup entry are not
// returned.
std::vector<RecipeId> ContentManager::GetUnlockedRecipes() const {
  std::vector<RecipeId> result;
  const auto unlocked = UnlockedBaseIds();
  for (const auto& u : GetUnlocks()) {
    if (u.UnlockType == ProgressUnlockType::Base && u.UnlockedRecipes && IsBaseUnlocked(unlocked, u.BaseId)) {
      result.insert(result.end(), u.UnlockedRecipes->begin(), u.UnlockedRecipes->end());
    }
  }
  return result;
}

std::vector<const DroneDestinationDefinition*> ContentManager::GetUnlockedDroneDestinations() const {
  std::vector<const DroneDestinationDefinition*> result;
  const IGameQueries* game = services.game;
  const auto unlocked = UnlockedBaseIds();
  for (const auto& u : GetUnlocks()) {
    if (!u.UnlockedDroneDestination) continue;
    bool applies = u.UnlockType == ProgressUnlockType::Startup;
    // A FirstBuilding entry needs both an unlocked base and at least one production building on
    // it. The IsBaseUnlocked test also guarantees that BaseId is set before it is dereferenced
    // below.
    if (u.UnlockType == ProgressUnlockType::FirstBuilding && game != nullptr && IsBaseUnlocked(unlocked, u.BaseId)) {
      applies = game->BaseProductionBuildingCount(*u.BaseId) > 0;
    }
    if (applies) result.push_back(&*u.UnlockedDroneDestination);
  }
  return result;
}

const RemoteConfig& ContentManager::ServerConfig() const { return PlanetEntry(ServerConfigs, CurrentPlanet()); }

int ContentManager::GetPremiumPriceForTriplingOfflineProd() const { return ServerConfig().PremiumPriceOfflineProd; }

const ProductionRecipeDefinition* ContentManager::GetRecipe(RecipeId id) const { return Find(Recipes, id); }

// Only the Factory list is filtered by unlocked recipes; other buildings offer their whole list.
// The pointers lead into RecipesPerBuilding, while GetRecipe returns the separate copy in Recipes,
// so compare recipes by ID and not by address.
std::vector<const ProductionRecipeDefinition*> ContentManager::GetRecipesForBuilding(BuildingId building) const {
  std::vector<const ProductionRecipeDefinition*> result;
  const auto* list = Find(RecipesPerBuilding, building);
  if (list == nullptr) return result;
  if (building == BuildingId::Factory) {
    const auto unlocked = GetUnlockedRecipes();
    for (const auto& recipe : *list) {
      if (Contains(unlocked, recipe.ID)) result.push_back(&recipe);
    }
  } else {
    for (const auto& recipe : *list) result.push_back(&recipe);
  }
  return result;
}

const ArtifactDefinition* ContentManager::GetArtifact(ArtifactId id) const { return Find(Artifacts, id); }

std::vector<ArtifactId> ContentManager::GetUnlockedArtifacts() const {
  std::vector<ArtifactId> result;
  const auto unlocked = UnlockedBaseIds();
  for (const auto& [id, artifact] : Artifacts) {
    if (artifact.UnlockBases.empty()) {
      result.push_back(id);
      continue;
    }
    for (const auto& base : artifact.UnlockBases) {
      if (Contains(unlocked, base)) result.push_back(id);
    }
  }
  return result;
}

const ResearchDefinition* ContentManager::GetResearch(ResearchId id) const { return Find(Researches, id); }

const engine::OrderedMap<ResearchId, ResearchDefinition>& ContentManager::GetAllResearches() const {
  return Researches;
}

// Costs come straight from the table except for robot arms, whose price depends on the game's
// progress. Null means the content has no entry for the add-on, and that check comes before the
// free first arm.
const CostMap* ContentManager::GetAddOnCosts(const std::string& baseId, AddOnId addOnType, BuildingId building) {
  (void)baseId;
  (void)building;
  auto it = ExtrasCosts.find(addOnType);
  if (it == ExtrasCosts.end()) return nullptr;
  if (addOnType != AddOnId::RobotArmCosts) return &it->second;
  const IGameQueries* game = services.game;
  const int arms = game != nullptr ? game->BoughtRobotArms() : 0;
  if (arms == 0) {
    // The first robot arm is free, whatever the content says.
    Formula free;
    free.D = 0;
    // The free price is built in a member because the caller receives a pointer to it. The content
    // table stays untouched in this case.
    _freeRobotArmCosts.clear();
    _freeRobotArmCosts.insert_or_assign(ResourceType::Premium, free);
    return &_freeRobotArmCosts;
  }
  auto premium = it->second.find(ResourceType::Premium);
  if (premium != it->second.end()) {
    const std::size_t bases = game != nullptr ? game->UnlockedBaseIDs().size() : 0;
    // Writes the current number of unlocked bases into the stored formula itself, for example 3
    // bases give 3.0. The value is refreshed on each call that gets here, so ask again after a
    // base is unlocked instead of keeping an old result. This write is also why the method is not
    // const.
    premium->second.LO = static_cast<float>(bases);
  }
  return &it->second;
}

const CameraBounds* ContentManager::GetCameraBounds(const std::string& planet, int index) const {
  const auto& list = GetAllCameraBounds(planet);
  // The negative test has to come before the cast, since a negative index would turn into a huge
  // unsigned number.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<std::size_t>(index)];
}

const std::vector<CameraBounds>& ContentManager::GetAllCameraBounds(const std::string& planet) const {
  return PlanetEntry(CamBounds, planet);
}

// Prefers an icon made for the current planet, then the shared one, then the NotFound image.
// Without the packedImageExists hook no candidate can be confirmed, so the answer is NotFound.
std::string ContentManager::LoadBuildingIcon(BuildingId id) const {
  const std::string name(engine::EnumName(id));
  const std::string candidates[] = {"BuildingIcons/" + CurrentPlanet() + "_" + name, "BuildingIcons/" + name};
  for (const auto& path : candidates) {
    if (services.packedImageExists && services.packedImageExists(path)) return path;
  }
  return "BuildingIcons/NotFound";
}

}  // namespace korvel

// The content store: turns the ten content texts into definition records when
// the main scene wakes and answers lookups afterwards. Most lookups are for the
// current planet; recipes, artifacts and extra costs are shared by all planets.
// Records are read-only after the parse, except the robot-arm gem formula that
// GetAddOnCosts re-targets on each call.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_names.h"
#include "content/definitions.h"
#include "content/enums.h"
#include "content/game_queries.h"
#include "engine/core/component.h"
#include "engine/core/singleton.h"
#include "engine/data/ordered_map.h"

namespace korvel {

class ContentManager : public engine::Component, public engine::Singleton<ContentManager> {
 public:
  // Content name -> JSON text.
  using ContentTexts = std::map<std::string, std::string>;
  template <class V>
  using PerPlanet = engine::OrderedMap<std::string, V>;
  using QuestMap = engine::OrderedMap<QuestId, QuestDefinition>;
  using ActiveQuestMap = engine::OrderedMap<QuestId, const QuestDefinition*>;

  static constexpr const std::array<std::string_view, 10>& ContentTypesToLoad = kContentNames;
  static constexpr int ACTIVE_QUEST_MAX_COUNT = 4;

  // What the store needs from outside. The network manager binds loadedContent when it wakes;
  // tests bind the others.
  struct Services {
    // The set the network manager downloaded during boot (null when there is none).
    std::function<const ContentTexts*()> loadedContent;
    // The packed text resource by path ("Content/" + name; none when missing); unset: the
    // data folder's content/<name>.json.
    std::function<std::optional<std::string>(const std::string& path)> packedText;
    // Whether a packed image exists under a path, for LoadBuildingIcon.
    std::function<bool(const std::string& path)> packedImageExists;
    // The running game's planet and totals (the core context binds itself; null: none).
    const IGameQueries* game = nullptr;
  };
  static Services services;

  // Instance(): the store on the central object, null until one has woken. A second store
  // still parses but never becomes the instance.

  ContentManager() = default;
  ~ContentManager() override;

  // Parses the ten texts in their fixed order. A missing or malformed text
  // stops the parse there with one "####" line; earlier steps stay filled.
  bool ParseContent(const ContentTexts& texts);
  // Reads the packed texts and parses them.
  bool ParseLocalContent();
  bool IsParsed() const { return parsed_; }

  // ---- lookups (current planet unless named otherwise) ----------------------
  const BuildingDefinition* GetBuilding(BuildingId id) const;
  const engine::OrderedMap<BuildingId, BuildingDefinition>& GetAllBuildings() const;
  const UpgradeRewardDefinition* GetUpgrade(BuildingId building) const;
  const QuestMap& GetAllQuests() const;
  const QuestDefinition* GetQuest(QuestId id) const;
  // Up to 4 quests to show: priority quests first when selecting, and reached
  // quests before unreached ones in the result. The map is the store's own and
  // is refilled by the next call.
  const ActiveQuestMap& GetActiveQuests();
  const std::vector<TutorialStepDefinition>& GetAllTutorialSteps() const;
  // Among the top-level steps and their direct children.
  const TutorialStepDefinition* GetTutorialStep(TutorialStepId ID) const;
  const std::vector<UnlockDefinition>& GetUnlocks() const;
  std::vector<ResourceType> GetUnlockedResources() const;
  std::vector<RecipeId> GetUnlockedRecipes() const;
  std::vector<const DroneDestinationDefinition*> GetUnlockedDroneDestinations() const;
  const RemoteConfig& ServerConfig() const;
  int GetPremiumPriceForTriplingOfflineProd() const;
  const ProductionRecipeDefinition* GetRecipe(RecipeId id) const;
  // Content order; for the Factory only the unlocked recipes. Empty when the
  // content has no recipes for the kind (a new list each call).
  std::vector<const ProductionRecipeDefinition*> GetRecipesForBuilding(BuildingId building) const;
  const ArtifactDefinition* GetArtifact(ArtifactId id) const;
  // An artifact once per unlocked base it lists (once when it lists none).
  std::vector<ArtifactId> GetUnlockedArtifacts() const;
  const ResearchDefinition* GetResearch(ResearchId id) const;
  const engine::OrderedMap<ResearchId, ResearchDefinition>& GetAllResearches() const;
  // baseId and building do not change the result.
  const CostMap* GetAddOnCosts(const std::string& baseId, AddOnId addOnType, BuildingId building);
  const CameraBounds* GetCameraBounds(const std::string& planet, int index) const;
  const std::vector<CameraBounds>& GetAllCameraBounds(const std::string& planet) const;
  // The packed image path of the building's icon, with its fall-backs.
  std::string LoadBuildingIcon(BuildingId id) const;

  // ---- the parsed content ------------------------------------------------------
  PerPlanet<engine::OrderedMap<BuildingId, BuildingDefinition>> Buildings;
  engine::OrderedMap<ResearchId, ResearchDefinition> Researches;
  engine::OrderedMap<AddOnId, CostMap> ExtrasCosts;
  PerPlanet<engine::OrderedMap<BuildingId, UpgradeRewardDefinition>> Upgrades;
  PerPlanet<QuestMap> Quests;
  engine::OrderedMap<BuildingId, std::vector<ProductionRecipeDefinition>> RecipesPerBuilding;
  engine::OrderedMap<RecipeId, ProductionRecipeDefinition> Recipes;
  PerPlanet<std::vector<TutorialStepDefinition>> TutorialSteps;
  engine::OrderedMap<ArtifactId, ArtifactDefinition> Artifacts;
  PerPlanet<std::vector<UnlockDefinition>> ProgressUnlocks;
  PerPlanet<std::vector<CameraBounds>> CamBounds;
  PerPlanet<RemoteConfig> ServerConfigs;

 protected:
  void Awake() override;

 private:
  static std::string CurrentPlanet();
  bool IsBaseUnlocked(const std::vector<std::string>& unlocked, const std::optional<std::string>& baseId) const;

  ActiveQuestMap _activeQuestResult;
  ActiveQuestMap _tempActiveQuests;
  CostMap _freeRobotArmCosts;
  bool parsed_ = false;
};

}  // namespace korvel

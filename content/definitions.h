// Definition records of the content set. Every record maps to JSON by field
// name through describe(); members are declared, described and written in the
// order the content uses. Members that the content may leave out without a
// default value (texts, lists, maps, sub-records) are optional, so an absent
// key stays absent and is not written back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/enums.h"
#include "content/formula.h"
#include "engine/data/fields.h"
#include "engine/data/ordered_map.h"
#include "save/savegame_types.h"

namespace korvel {

using CostMap = engine::OrderedMap<ResourceType, Formula>;

struct BuildingDefinition {
  BuildingId Id = BuildingId::None;
  BuildingType Type = BuildingType::ProductionTier1;
  std::optional<CostMap> Costs;
  std::optional<std::string> Name;
  std::optional<std::string> BuyDescription;
  std::optional<std::string> InfoText;
  std::optional<std::vector<std::string>> TextModifiers;
  RecipeId DefaultRecipe = RecipeId::None;
  bool ChoosableRecipe = true;
  int StorageCapacity = 0;
  int EnergyUsage = 3;
  int EnergyProvision = 0;
  std::optional<engine::OrderedMap<ResourceType, int>> OfflineStorageIncrease;
  int HarvesterBaseSlots = 0;
  float CollectionDuration = 0;
  float DriveSpeed = 0;
  BuildingId UnlockBuilding = BuildingId::None;
  korvel::UnlockType UnlockType = korvel::UnlockType::None;
  bool TankStorage = false;
  ResourceType TankResource = ResourceType::None;
  bool CalcCostOverAllBases = false;
  std::optional<engine::OrderedMap<ResourceType, int>> Fuel;

  void describe(engine::Fields& f);
};

struct ProductionRecipeDefinition {
  RecipeId ID = RecipeId::None;
  ResourceType ProducedItem = ResourceType::None;
  std::optional<engine::OrderedMap<ResourceType, int>> ConsumedItems;
  float ProductionDuration = 0;
  int ProductionAmount = 0;

  void describe(engine::Fields& f);
};

// The upgrade path of one building kind on one planet. LevelRanges, Effects
// and EffectValues are parallel lists; thresholds ascend.
struct UpgradeRewardDefinition {
  std::optional<CostMap> Costs;
  std::optional<std::vector<int>> LevelRanges;
  std::optional<std::vector<ResearchEffectType>> Effects;
  std::optional<std::vector<float>> EffectValues;

  // (last reached threshold or 0, next threshold). (0, 0) without thresholds;
  // at or above the last threshold there is no next one and both are the last
  // threshold, so a progress bar shows full.
  std::pair<int, int> GetLastAndNextUpgradeLevel(int level) const;
  // The reward of the next threshold; none at or above the last threshold or
  // when the parallel lists are shorter than the thresholds.
  std::optional<std::pair<ResearchEffectType, double>> GetNextUpgradeReward(int level) const;
  float GetTotalBonusFactor(int level, ResearchEffectType type, bool isPercentage) const;
  int GetStorageBonus(int level) const;

  void describe(engine::Fields& f);
};

struct ArtifactEffect {
  std::optional<std::vector<float>> Values;  // indexed by ArtifactRarity
  std::optional<std::string> EffectDescription;
  korvel::DisplayUnit DisplayUnit = korvel::DisplayUnit::None;
  ArtifactEffectValueType EffectValueType = ArtifactEffectValueType::Value;
  ResearchEffectType EffectType = ResearchEffectType::ProductionAcceleration;
  ResourceType AffectedResource = ResourceType::None;
  BuildingId AffectedBuilding = BuildingId::None;

  void describe(engine::Fields& f);
};

struct ArtifactDefinition {
  ArtifactId Id = ArtifactId::IronDrillerEfficiency;
  std::optional<std::string> Name;
  std::optional<std::vector<ArtifactEffect>> Effects;
  std::vector<std::string> UnlockBases;

  void describe(engine::Fields& f);
};

struct DroneDestinationDefinition {
  DroneDestinationID ID = DroneDestinationID::P1_First;
  std::optional<std::vector<ResourceType>> Resources;

  void describe(engine::Fields& f);
};

struct UnlockDefinition {
  ProgressUnlockType UnlockType = ProgressUnlockType::Base;
  std::optional<std::string> BaseId;
  BuildingId Building = BuildingId::None;
  std::optional<std::vector<ResourceType>> UnlockedResources;
  std::optional<std::vector<RecipeId>> UnlockedRecipes;
  std::optional<DroneDestinationDefinition> UnlockedDroneDestination;

  void describe(engine::Fields& f);
};

// One camera area of a planet; its index in the planet's list is the area index.
struct CameraBounds {
  bool unlockOnStartup = false;
  TutorialStepId unlockOnTutorialStep = TutorialStepId::None;
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
  std::optional<std::string> baseid;

  std::string ToString() const;
  void describe(engine::Fields& f);
};

// No content key fills the research table; the record exists for its shape.
struct ResearchDefinition {
  ResearchId Id = ResearchId::IronDrillerEfficiency;
  ResearchType Type = ResearchType::Normal;
  ResearchEffectType EffectType = ResearchEffectType::ProductionAcceleration;
  ResourceType AffectedResource = ResourceType::None;
  BuildingId AffectedBuilding = BuildingId::None;
  int MaxLevel = 0;
  korvel::DisplayType DisplayType = korvel::DisplayType::Percent;
  std::optional<std::string> Title;
  std::optional<std::string> Description;
  std::optional<CostMap> Costs;
  std::optional<Formula> Bonus;

  void describe(engine::Fields& f);
};

// A gem-priced fast-forward pack; the shop builds these, not the content.
struct PremiumPurchasable {
  PremiumPurchasableID ID = PremiumPurchasableID::FastForward60;
  int GemPrice = 0;
  int FastForwardSeconds = 0;
  std::optional<std::string> Name;
  std::optional<std::string> Description;

  void describe(engine::Fields& f);
};

// Per-planet tuning; every absent key reads as 0, false or none.
struct RemoteConfig {
  double MaxOfflineTime = 0;
  int PremiumPriceOfflineProd = 0;
  int OfflineStorageIncreasePerLevelBought = 0;
  int OfflineStorageIncreasePremiumPrice = 0;
  int GemRewardForVideo = 0;
  bool UseGameAnalytics = false;
  bool UseOwnAnalytics = false;
  float GlobalGemSpawnChance = 0;
  float GlobalManualGemSpawnChance = 0;
  int SolarPanelGemPrice = 0;
  std::optional<std::string> DiscordInviteLink;
  int AnomalyResourceBoost = 0;
  float AnomalySpeedFactor = 0;
  float UFOCooldown = 0;
  float AnomalyCooldown = 0;
  float DroneRewardFactorShort = 0;
  float DroneRewardFactorMedium = 0;
  float DroneRewardFactorLong = 0;
  float DroneArtifactChanceShort = 0;
  float DroneArtifactChanceMedium = 0;
  float DroneArtifactChanceLong = 0;
  int ShopSmallArtifactPrice = 0;
  int ShopLargeArtifactPrice = 0;
  float OfflineProductionFactor = 0;
  float AdBoostSpeedFactor = 0;
  int AdBoostDuration = 0;

  void describe(engine::Fields& f);
};

struct QuestDefinition {
  QuestId ID = static_cast<QuestId>(0);
  std::optional<std::string> Name;
  std::optional<std::string> Description;
  bool Priority = false;
  std::optional<engine::OrderedMap<ResourceType, int64_t>> Reward;
  std::optional<std::vector<savegame_records::InventoryArtifact>> ArtifactReward;  // as Savegame::InventoryArtifact
  RequirementType Type = RequirementType::BuildingCount;
  BuildingId Building = BuildingId::None;
  ResearchId Research = ResearchId::IronDrillerEfficiency;
  ResourceType Resource = ResourceType::None;
  int Value = 0;
  std::optional<std::vector<QuestId>> Requirements;

  // Not claimed yet and every required quest claimed.
  bool CheckAvailable() const;
  // Progress counted from the game state named by Type; -1 without a source.
  int GetHaveProgress() const;
  // A target of 0 or below asks for nothing, so such a quest is reached from the start.
  bool CheckReached() const;
  // (progress held between 0 and Value, Value), as the quest views show it.
  std::pair<int, int> GetProgress() const;
  // The share of the target the shown progress stands for, 0..1; 1 for a target of 0 or below.
  float GetProgressFraction() const;

  void describe(engine::Fields& f);
};

// One step of a planet's tutorial tree (two levels: top-level steps and their
// direct children). The content store reads only ID and Children; the other
// fields belong to the tutorial.
struct TutorialStepDefinition {
  TutorialStepId ID = TutorialStepId::None;
  std::optional<std::string> Title;
  std::optional<std::string> Text;
  bool FadeInIntro = false;
  bool FadeOut = false;
  TutorialRequirementType Requires = TutorialRequirementType::OKButton;
  TutorialEventId SkipOnCustomEvent = TutorialEventId::None;
  std::optional<std::vector<TutorialTriggerType>> TriggerType;
  int TriggerValue = 0;
  bool TriggerRequired = false;
  BuildingId TriggerBuilding = BuildingId::None;
  QuestId TriggerQuestId = static_cast<QuestId>(0);
  std::optional<std::string> TriggerBase;
  float Delay = 0;
  float ShowAgainDelay = 0;
  BuildingId RequiredBuilding = BuildingId::None;
  ResearchId RequiredResearch = ResearchId::IronDrillerEfficiency;
  QuestId RequiredQuest = static_cast<QuestId>(0);
  int RequiredLevel = 0;
  TutorialEventId RequiredCustomEvent = TutorialEventId::None;
  float RequiredDuration = 0;
  std::optional<std::string> RequiredButtonId;
  int TargetNumber = -1;
  std::optional<std::string> DynamicButtonTarget;
  bool ShowOverMenus = false;
  MenuType OnlyOnMenu = MenuType::None;
  PopupType OnlyOnPopup = PopupType::None;
  bool FailOnMenuClose = true;
  bool SolveOnMenuClose = false;
  std::vector<TutorialStepDefinition> Children;
  TutorialStepId ParentStep = TutorialStepId::None;
  bool Solved = false;
  std::string OnSolvedMethod;
  HintPosition Position = HintPosition::Top;

  void describe(engine::Fields& f);
};

}  // namespace korvel

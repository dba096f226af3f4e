// The savegame's records, and nothing else: the types that the live save and
// its JSON form are made of. Content definitions and other readers include
// this header for a record type without pulling in the whole save (its state,
// events and operations live in save/savegame.h).
//
// Records map to JSON by field name through describe(); the call order is the
// member order of the text. Members that may be absent (texts, lists, maps and
// records the text can leave out) are optional or shared_ptr, so that absent
// members are left out on write. Records that game objects keep references to
// (towns, building records and their sub-records, bugs, inventory entries) are
// held by shared_ptr so that their address survives map and list changes.
//
// The records that the game names Savegame::X (Savegame::SavegameData,
// Savegame::InventoryArtifact, ...) are declared in savegame_records and
// reached through those names once save/savegame.h is included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/enums.h"
#include "engine/data/datetime.h"
#include "engine/data/enum_traits.h"
#include "engine/data/fields.h"
#include "engine/data/ordered_map.h"

namespace korvel {

// The kinds of wild bugs. The bug manager names it BugManager::BugType.
enum class BugType : int { Normal = 0, Big = 1 };
ENGINE_ENUM(BugType, None, Normal, Big)

using ResourceAmounts = engine::OrderedMap<ResourceType, int64_t>;

struct ProductionTier1BuildingData {
  float ProductionTimer = 0;
  void describe(engine::Fields& f);
};

struct ProductionTier2BuildingData {
  ResourceAmounts LoadedAmount;
  float ProductionStateTimer = 0;
  bool RobotArmBought = false;
  bool RobotArmPaused = false;  // older form of RobotArmRatio, read only by the repair
  float RobotArmRatio = 1;
  bool RobotArmNewValue = false;
  void describe(engine::Fields& f);
};

struct BugStats {
  int Feeds = 0;
  int Level = 0;
  float ProductionTimer = 0;
  void describe(engine::Fields& f);
};

struct BugFarmData {
  engine::OrderedMap<int, std::shared_ptr<BugStats>> Bugs;  // bug slot -> bug
  void describe(engine::Fields& f);
};

struct HarvesterStationData {
  HarvesterState State = HarvesterState::Idle;
  float DrivingTF = 0;
  std::vector<ResourceType> Load;
  float CollectionTimer = 0;
  void describe(engine::Fields& f);
};

struct DroneHangarBuildingData {
  engine::DateTime ReturnTime;
  int MissionDuration = 0;
  DroneMissionType MissionType = DroneMissionType::None;
  int SelectedArea = 0;
  void describe(engine::Fields& f);
};

struct ConnectorRobotData {
  engine::OrderedMap<ResourceType, bool> SwichStates;  // older on/off form, read only by the repair
  engine::OrderedMap<ResourceType, float> SwitchRatios;
  engine::OrderedMap<ResourceType, bool> SwichStatesD2;
  engine::OrderedMap<ResourceType, float> SwitchRatiosD2;
  bool ValuesTransfered = false;
  void describe(engine::Fields& f);
};

struct OilTankMonitorData {
  int Fill = 0;
  void describe(engine::Fields& f);
};

struct DomeData {
  engine::OrderedMap<ArtifactId, ArtifactRarity> Equipped;
  void describe(engine::Fields& f);
};

struct SpacecraftData {
  ResourceAmounts Fuel;
  void describe(engine::Fields& f);
};

struct NuclearPowerPlantData {
  int Level = 1;
  void describe(engine::Fields& f);
};

// One bought building. At most one sub-record is present, chosen by the
// building definition's type when the record is created.
struct BuildingModelData {
  std::shared_ptr<ProductionTier1BuildingData> ProductionT1;
  std::shared_ptr<ProductionTier2BuildingData> ProductionT2;
  std::shared_ptr<BugFarmData> BugFarm;
  std::shared_ptr<HarvesterStationData> HarvesterStation;
  std::shared_ptr<DroneHangarBuildingData> Drones;
  std::shared_ptr<ConnectorRobotData> Connector;
  std::shared_ptr<OilTankMonitorData> OilTank;
  std::shared_ptr<DomeData> Dome;
  std::shared_ptr<SpacecraftData> Spacecraft;
  std::shared_ptr<NuclearPowerPlantData> NPP;
  RecipeId ActiveRecipe = RecipeId::None;
  int SavegameIndex = 0;

  // The loaded amount of a resource; reading a missing one stores a 0 entry.
  // 0 without a tier-2 sub-record.
  double GetLoadedAmount(ResourceType resource);

  void describe(engine::Fields& f);
};

using BuildingRecords = engine::OrderedMap<int, std::shared_ptr<BuildingModelData>>;

namespace savegame_records {

enum class QualitySettingsGraphicsLevel : int { Undetected = 0, High = 1, Balanced = 2, Low = 3 };
ENGINE_ENUM(QualitySettingsGraphicsLevel, Name, Undetected, High, Balanced, Low)

struct InventoryArtifact {
  ArtifactId ID = ArtifactId::IronDrillerEfficiency;
  ArtifactRarity Rarity = ArtifactRarity::Common;
  bool Seen = false;
  bool operator==(const InventoryArtifact&) const = default;
  void describe(engine::Fields& f);
};

struct DroneReward {
  ResourceAmounts res;
  std::vector<InventoryArtifact> artifacts;
  std::optional<std::string> BaseId;
  void describe(engine::Fields& f);
};

struct ShopData {
  bool IsUnlocked = false;
  engine::DateTime NextFreeMediumExcursion;
  engine::DateTime NextFreeLargeExcursion;
  engine::DateTime LastAdsForGems;
  int WatchedToday = 0;
  int FreeArtifactSupplies = 0;
  void describe(engine::Fields& f);
};

struct Wallet {
  ResourceAmounts Resources;
  void describe(engine::Fields& f);
};

struct Town {
  engine::OrderedMap<BuildingId, BuildingRecords> BoughtBuildings;

  int GetBoughtBuildingCount(BuildingId id) const;
  // Stores the record under its SavegameIndex. An index already taken keeps
  // its record and the call returns false, so no bought building is lost.
  bool AddBuilding(BuildingId id, std::shared_ptr<BuildingModelData> modelData);
  void describe(engine::Fields& f);
};

struct QualitySettings {
  bool FpsSixty = false;
  bool PostProcessing = false;
  bool Bloom = false;
  bool FXAA = false;
  bool Shadows = false;
  float Resolution = 0;
  float SoundVolume = 0;
  float FXVolume = 0;
  QualitySettingsGraphicsLevel AutoLevel = QualitySettingsGraphicsLevel::Undetected;
  int QualityLevel = 0;
  bool AllowNotifications = true;
  bool DroneNotifications = true;
  bool StorageNotifications = true;
  void describe(engine::Fields& f);
};

struct ProgressData {
  int Anomalies = 0;
  engine::DateTime LastAnomaly;
  int DroneMissions = 0;
  int UFOsCaught = 0;
  int BugsCaught = 0;
  int BigBugsCaught = 0;
  int BugSwarms = 0;
  void describe(engine::Fields& f);
};

struct SavegameData {
  int SavegameVersion = 1;
  engine::DateTime Loaded;
  engine::DateTime Saved;
  engine::DateTime Created;
  std::string FirstInstallVersion;
  std::string LatestVersion;
  bool HasGotStartResources = false;
  engine::DateTime PlanetStarted;
  std::optional<std::string> PlanetScene;
  std::optional<engine::OrderedMap<int, std::vector<double>>> PlayDurations;
  std::shared_ptr<ShopData> Shop;
  std::optional<engine::OrderedMap<std::string, std::shared_ptr<Town>>> Bases;
  std::optional<engine::OrderedMap<BuildingId, int>> BuildingUpgrades;
  std::optional<engine::OrderedMap<BuildingId, int>> BuildingsBoughtWithGems;
  std::shared_ptr<savegame_records::Wallet> Wallet;
  bool TutorialFinished = false;  // older form of FinishedTutorials, read only by the repair
  std::optional<std::vector<std::string>> FinishedTutorials;
  std::shared_ptr<QualitySettings> Quality;
  std::shared_ptr<ProgressData> Progress;
  std::optional<std::vector<DroneReward>> DroneRewardQueue;
  std::optional<engine::OrderedMap<ResearchId, int>> Researches;
  std::optional<std::vector<QuestId>> ClaimedQuests;
  std::optional<std::vector<TutorialStepId>> SolvedTutorialSteps;
  std::optional<std::vector<TutorialEventId>> CustomEvents;
  std::optional<std::vector<std::shared_ptr<InventoryArtifact>>> Artifacts;
  std::optional<engine::OrderedMap<QuestId, int>> QuestCounter;
  std::optional<engine::OrderedMap<ResourceType, int>> BoughtOfflineStorage;
  engine::DateTime AdBoostActive;
  // Gains a popup holds until they are collected (offline production, a fast-forward pack): a game
  // that quits with the popup open credits them at its next start.
  std::optional<ResourceAmounts> PendingGains;
  void describe(engine::Fields& f);
};

// Keys of BuildingId and int maps compare and hash by number.
struct BuildingIdComparer {
  bool operator()(BuildingId a, BuildingId b) const { return a == b; }
  std::size_t operator()(BuildingId id) const { return static_cast<std::size_t>(static_cast<int>(id)); }
  static const BuildingIdComparer Instance;
};
struct IntComparer {
  bool operator()(int a, int b) const { return a == b; }
  std::size_t operator()(int v) const { return static_cast<std::size_t>(v); }
  static const IntComparer Instance;
};
// Inventory views: higher rarity first, then higher id.
struct InventoryArtifactComparer {
  static int Compare(const InventoryArtifact& x, const InventoryArtifact& y);
  bool operator()(const InventoryArtifact& x, const InventoryArtifact& y) const { return Compare(x, y) < 0; }
  static const InventoryArtifactComparer Instance;
};

}  // namespace savegame_records
}  // namespace korvel

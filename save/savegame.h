// The savegame: one live record (Savegame::Data) that every subsystem reads and
// changes in place, its JSON form, the fresh save, the repair that runs on
// every start, and the static events raised after each change.
//
// Records map to JSON by field name through describe(); the call order is the
// member order of the text. Members that may be absent (texts, lists, maps and
// records the text can leave out) are optional or shared_ptr, so that absent
// members are left out on write. Records that game objects keep references to
// (towns, building records and their sub-records, bugs, inventory entries) are
// held by shared_ptr so that their address survives map and list changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/enums.h"
#include "engine/core/event.h"
#include "engine/data/datetime.h"
#include "engine/data/enum_traits.h"
#include "engine/data/fields.h"
#include "engine/data/ordered_map.h"
#include "engine/platform/data_folder.h"

namespace korvel {

class BuildingModel;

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

class Savegame {
 private:
  template <class B>
  static std::string BaseIdOf(const B& base) requires requires {
    std::string(base->BaseID);
  }
  { return std::string(base->BaseID); }
  template <class B>
  static std::string BaseIdOf(const B& base) requires requires {
    std::string(base.BaseID);
  }
  { return std::string(base.BaseID); }
  template <class Bases>
  static std::vector<std::string> BaseIdsOf(const Bases& bases) {
    std::vector<std::string> ids;
    for (const auto& b : bases) ids.push_back(BaseIdOf(b));
    return ids;
  }
  static BuildingModelData* RecordOf(BuildingModelData* p) { return p; }
  static BuildingModelData* RecordOf(const std::shared_ptr<BuildingModelData>& p) { return p.get(); }

 public:
  enum class QualitySettingsGraphicsLevel : int { Undetected = 0, High = 1, Balanced = 2, Low = 3 };
  ENGINE_ENUM_MEMBER(QualitySettingsGraphicsLevel, Name, Undetected, High, Balanced, Low)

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
    std::shared_ptr<Savegame::Wallet> Wallet;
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

  // What the save needs from outside; the central system binds it at start.
  struct Services {
    std::function<engine::DateTime()> now;  // the game clock (UTC); system time when unset
    std::string applicationVersion;
    engine::IDataFolder* dataFolder = nullptr;  // the persistent data folder
    std::function<void()> clearPlayerPrefs;
    std::function<std::string()> privacyAcceptedTime;
  };

  static constexpr int CURRENT_SAVEGAME_VERSION = 11;
  static constexpr const char* SaveFileName = "/korvel_save01.json";
  static constexpr const char* MigrationBackupFileName = "/korvel_save01__migrationbackup";
  static constexpr int DomeArtifactSlots = 3;

  static SavegameData Data;
  static bool IsDeleted;
  static bool HasLoadedData;
  static std::vector<std::string> allBases;  // base ids given to Init and Fix
  static Services services;

  // ---- events, raised after the change -------------------------------------
  static engine::Event<const std::string&, BuildingId, int, int> OnBuildingBought;
  static engine::Event<const std::string&, BuildingId, int> OnRobotArmBought;
  static engine::Event<const std::string&, BuildingId, BuildingModel*> OnBuildingModelEnabled;
  static engine::Event<BuildingId, int> OnUpgradeBought;
  static engine::Event<BuildingModel*, int> OnEnergyUpgradeBought;
  static engine::Event<QuestId> OnQuestClaimed;
  static engine::Event<TutorialStepId> OnTutorialStepSolved;
  static engine::Event<TutorialEventId, bool> OnCustomEvent;
  static engine::Event<> OnArtifactInventoryChanged;
  static engine::Event<> OnShopEnabled;
  static engine::Event<> OnUFOCaught;
  static engine::Event<BugType> OnBugCaught;
  static engine::Event<> OnDroneMissionStarted;

  // ---- set-up, repair and adoption -----------------------------------------
  static void Init(const std::vector<std::string>& baseIds);
  static void Fix(const std::vector<std::string>& baseIds);
  // The planet's bases (anything with a BaseID, by pointer or value).
  template <class Bases>
  requires requires(const Bases& b) { BaseIdOf(*std::begin(b)); }
  static void Init(const Bases& bases) { Init(BaseIdsOf(bases)); }
  template <class Bases>
  requires requires(const Bases& b) { BaseIdOf(*std::begin(b)); }
  static void Fix(const Bases& bases) { Fix(BaseIdsOf(bases)); }

  static void InitShop(bool isAvailable);
  static std::shared_ptr<QualitySettings> CreateDefaultQualitySettings();
  static void SetDataFromServer(std::shared_ptr<SavegameData> serverData);
  // The server's save as JSON: a text that cannot be read leaves Data as it
  // is and is kept in a backup file; false then.
  static bool SetDataFromServerJson(const engine::Json& serverSave);
  static void SetData(SavegameData data);
  static bool HasData() { return HasLoadedData; }

  // ---- JSON form -------------------------------------------------------------
  static std::string GetSerializedData(bool setSavegameVersion);
  static std::string Serialize(const SavegameData& data);
  // Reads a savegame text into `out`. On failure `out` is untouched, one "####"
  // line names the text, the member and the reason, and the result is false.
  static bool Parse(std::string_view text, SavegameData& out, std::string_view textName = "savegame");
  static bool ParseJson(const engine::Json& json, SavegameData& out, std::string_view textName = "savegame");

  // ---- legacy local file and backups ----------------------------------------
  static void LoadFromFile();
  static void Write();
  static void Delete();
  static std::string SaveFilePath();
  // The legacy save for the first registration; null when there is none or it
  // cannot be read.
  static std::shared_ptr<SavegameData> ReadLegacySave();
  // After the backend took the legacy save over.
  static bool MoveLegacySaveToBackup();
  // Writes `text` whole to a new backup file in the data folder; the file's
  // name, or empty when it could not be written.
  static std::string WriteBackup(std::string_view reason, std::string_view text);

  // ---- queries and changes during play ---------------------------------------
  static int GetUpgradeLevel(BuildingId id);
  static int GetResearchLevel(ResearchId id);
  static int GetQuestProgress(QuestId id);
  static int HowManyBoughtWithGems(BuildingId id);
  static void OnBuildingBoughtWithGems(BuildingId id);
  static void IncreaseBoughtPremiumStorage(ResourceType res);
  static void BoostSpeedFromAd(int duration);
  static void IncreaseDroneMissions();
  static void IncreaseUFOCatches();
  static void IncreaseBugCatches(BugType bugType);
  static int GetBuildingCount(BuildingId id);
  static BuildingRecords GetBuildingModelsForBase(const std::string& baseId, BuildingId id);
  static std::vector<std::string> GetActiveBases();
  static std::vector<std::shared_ptr<InventoryArtifact>>& GetArtifactInventory();
  static std::vector<QuestId>& GetAllClaimedQuests();
  static bool IsQuestClaimed(QuestId id);
  static int GetTotalEquippedArtifactCount();
  static void RemoveArtifact(ArtifactId id, ArtifactRarity rarity);
  static void AddArtifactToInventory(ArtifactId id, ArtifactRarity rarity, bool seen, bool SkipEvent);
  static void MarkArtifactsAsSeen();
  static void BuyRobotArm(const std::string& baseId, BuildingId building, int savegameIndex);
  static void RaiseOnBuildingModelEnabled(const std::string& baseId, BuildingId buildingId, BuildingModel* model);
  static void FinishTutorial();
  static bool IsTutorialFinished();
  static bool IsTutorialStepSolved(TutorialStepId id);
  static void ClearPlayerPrefs();
  static void PrintPlayerprefs();

  static void AddBuilding(const std::string& BaseID, BuildingId id, std::shared_ptr<BuildingModelData> modelData,
                          bool wasBought);
  static void AddUpgradeLevel(BuildingId id);
  // Raises the record's nuclear-plant level; the new level, or none when the
  // model has no record or no plant sub-record.
  static std::optional<int> UpgradeEnergyRecord(BuildingModelData* record);
  template <class Model>
  static void UpgradeEnergyBuilding(Model* model) {
    if (model == nullptr) return;
    if (auto level = UpgradeEnergyRecord(RecordOf(model->Data))) OnEnergyUpgradeBought.Raise(model, *level);
  }
  static void MarkQuestClaimed(QuestId id);
  static void SolveTutorialStep(TutorialStepId id);
  static void AddCustomEvent(TutorialEventId id);
  static void EnableShop();
  // Equips an inventory entry (the live object) into the base's dome. Refused,
  // with the inventory unchanged, when the entry is not in the inventory, the
  // base has no dome record under savegame index 0, the dome already holds that
  // artifact kind or all its slots are taken.
  static bool EquipArtifact(const std::shared_ptr<InventoryArtifact>& art, const std::string& baseId);
  static void ShopOnFreeArtifactExcursion(ArtifactMissionType mission);
  static void OnGemVideoWatch();

  static engine::DateTime Now();
};

}  // namespace korvel

// The savegame facade: one live record (Savegame::Data) that every subsystem
// reads and changes in place, its JSON form, the fresh save, the repair that
// runs on every start, and the static events raised after each change.
//
// The records are declared in savegame_types.h. The operations are split by
// area: savegame.cpp (state, set-up, adoption), savegame_buildings.cpp,
// savegame_artifacts.cpp, savegame_shop.cpp, savegame_tutorial.cpp (tutorial
// and quests), savegame_progress.cpp (progress and counters),
// savegame_json.cpp, savegame_file.cpp (legacy file and backups) and
// savegame_repair.cpp (Fix as named steps).
#pragma once

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/enums.h"
#include "content/game_queries.h"
#include "engine/core/event.h"
#include "engine/data/datetime.h"
#include "engine/platform/data_folder.h"
#include "save/savegame_types.h"

namespace korvel {

class BuildingModel;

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
  // The records, declared in savegame_types.h, under the names the game uses.
  using QualitySettingsGraphicsLevel = savegame_records::QualitySettingsGraphicsLevel;
  using InventoryArtifact = savegame_records::InventoryArtifact;
  using DroneReward = savegame_records::DroneReward;
  using ShopData = savegame_records::ShopData;
  using Wallet = savegame_records::Wallet;
  using Town = savegame_records::Town;
  using QualitySettings = savegame_records::QualitySettings;
  using ProgressData = savegame_records::ProgressData;
  using SavegameData = savegame_records::SavegameData;
  using BuildingIdComparer = savegame_records::BuildingIdComparer;
  using IntComparer = savegame_records::IntComparer;
  using InventoryArtifactComparer = savegame_records::InventoryArtifactComparer;

  // What the save needs from outside; the central system binds it at start.
  struct Services {
    std::function<engine::DateTime()> now;  // the game clock (UTC); system time when unset
    std::string applicationVersion;
    engine::IDataFolder* dataFolder = nullptr;  // the persistent data folder
    std::function<void()> clearPlayerPrefs;
    std::function<std::string()> privacyAcceptedTime;
    // The running game's planet (the core context binds itself; null: no planet).
    const IGameQueries* game = nullptr;
  };

  static constexpr int CURRENT_SAVEGAME_VERSION = 11;
  static constexpr const char* SaveFileName = "/korvel_save01.json";
  static constexpr const char* MigrationBackupFileName = "/korvel_save01__migrationbackup";
  static constexpr int DomeArtifactSlots = 3;

  // Every piece of mutable process-wide save state, in one record so that a
  // test starts clean with one assignment (and binds services again):
  //   Savegame::state = {};
  // The events below are not part of it: their subscribers own their tokens
  // and unsubscribe themselves.
  struct State {
    SavegameData Data;                  // the live save
    bool IsDeleted = false;             // set by Delete; stops Write
    bool HasLoadedData = false;         // a stored save of the current version was adopted
    std::vector<std::string> allBases;  // base ids given to Init and Fix
    Services services;                  // bound by the central system at start
  };
  static State state;

  // The names the game reads and writes; each refers to its member of state.
  static SavegameData& Data;
  static bool& IsDeleted;
  static bool& HasLoadedData;
  static std::vector<std::string>& allBases;
  static Services& services;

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
  // The server's time of the last accepted upload, from the save reply;
  // offline time counts from it.
  static void SetSavedTime(engine::DateTime serverTime);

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
  // A free backup file name for reason ("/korvel_save01__backup_<reason>_<time>.json").
  static std::string BackupFileName(std::string_view reason);
  // Renames the legacy save to a backup (a save the server refused, or of another version), so
  // it is neither lost nor sent again; the backup's name, or empty when nothing was moved.
  static std::string MoveLegacySaveAside(std::string_view reason);

  // ---- queries and changes during play ---------------------------------------
  static int GetUpgradeLevel(BuildingId id);
  static int GetResearchLevel(ResearchId id);
  // One more level of a research (the research menu's purchase); no event.
  static void IncreaseResearchLevel(ResearchId id);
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
  // True when this call added the id (and raised OnQuestClaimed); false when it was claimed already.
  static bool MarkQuestClaimed(QuestId id);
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

#include "save/savegame.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/data/json.h"

namespace korvel {

using engine::Log;

namespace {

// Counters saturate instead of wrapping.
void SatIncrement(int& value) {
  if (value < INT_MAX) ++value;
}

std::string CurrentPlanetId() {
  const KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetCurrentPlanetID() : std::string();
}

template <class List, class T>
bool Contains(const List& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Names the first record collection entry that is null; such a save would
// crash every reader of the collection, so it is refused as a whole.
std::optional<std::string> FindNullRecord(const Savegame::SavegameData& data) {
  if (data.Bases) {
    for (const auto& [baseId, town] : *data.Bases) {
      if (!town) return "Bases." + baseId;
      for (const auto& [kind, records] : town->BoughtBuildings) {
        for (const auto& [index, record] : records) {
          std::string path = "Bases." + baseId + ".BoughtBuildings." + std::string(engine::EnumName(kind)) + "." +
                             std::to_string(index);
          if (!record) return path;
          if (record->BugFarm) {
            for (const auto& [slot, bug] : record->BugFarm->Bugs) {
              if (!bug) return path + ".BugFarm.Bugs." + std::to_string(slot);
            }
          }
        }
      }
    }
  }
  if (data.Artifacts) {
    for (std::size_t i = 0; i < data.Artifacts->size(); ++i) {
      if (!(*data.Artifacts)[i]) return "Artifacts[" + std::to_string(i) + "]";
    }
  }
  return std::nullopt;
}

engine::JsonWriteOptions SaveWriteOptions() {
  engine::JsonWriteOptions o;
  o.indent = 2;
  o.omitNull = true;
  return o;
}

void LogRejected(std::string_view textName, std::string_view reason) {
  Log::Error("#### Savegame \"" + std::string(textName) + "\" rejected: " + std::string(reason));
}

bool AdoptParsed(std::shared_ptr<Savegame::SavegameData> serverData, const std::function<std::string()>& original);

}  // namespace

// ---- static state ----------------------------------------------------------------

Savegame::SavegameData Savegame::Data;
bool Savegame::IsDeleted = false;
bool Savegame::HasLoadedData = false;
std::vector<std::string> Savegame::allBases;
Savegame::Services Savegame::services;
engine::Event<const std::string&, BuildingId, int, int> Savegame::OnBuildingBought;
engine::Event<const std::string&, BuildingId, int> Savegame::OnRobotArmBought;
engine::Event<const std::string&, BuildingId, BuildingModel*> Savegame::OnBuildingModelEnabled;
engine::Event<BuildingId, int> Savegame::OnUpgradeBought;
engine::Event<BuildingModel*, int> Savegame::OnEnergyUpgradeBought;
engine::Event<QuestId> Savegame::OnQuestClaimed;
engine::Event<TutorialStepId> Savegame::OnTutorialStepSolved;
engine::Event<TutorialEventId, bool> Savegame::OnCustomEvent;
engine::Event<> Savegame::OnArtifactInventoryChanged;
engine::Event<> Savegame::OnShopEnabled;
engine::Event<> Savegame::OnUFOCaught;
engine::Event<BugType> Savegame::OnBugCaught;
engine::Event<> Savegame::OnDroneMissionStarted;

// ---- records -------------------------------------------------------------------

void ProductionTier1BuildingData::describe(engine::Fields& f) { f("ProductionTimer", ProductionTimer); }

void ProductionTier2BuildingData::describe(engine::Fields& f) {
  f("LoadedAmount", LoadedAmount)("ProductionStateTimer", ProductionStateTimer)("RobotArmBought", RobotArmBought)(
      "RobotArmPaused", RobotArmPaused)("RobotArmRatio", RobotArmRatio)("RobotArmNewValue", RobotArmNewValue);
}

void BugStats::describe(engine::Fields& f) { f("Feeds", Feeds)("Level", Level)("ProductionTimer", ProductionTimer); }

void BugFarmData::describe(engine::Fields& f) { f("Bugs", Bugs); }

void HarvesterStationData::describe(engine::Fields& f) {
  f("State", State)("DrivingTF", DrivingTF)("Load", Load)("CollectionTimer", CollectionTimer);
}

void DroneHangarBuildingData::describe(engine::Fields& f) {
  f("ReturnTime", ReturnTime)("MissionDuration", MissionDuration)("MissionType", MissionType)("SelectedArea",
                                                                                              SelectedArea);
}

void ConnectorRobotData::describe(engine::Fields& f) {
  f("SwichStates", SwichStates)("SwitchRatios", SwitchRatios)("SwichStatesD2", SwichStatesD2)(
      "SwitchRatiosD2", SwitchRatiosD2)("ValuesTransfered", ValuesTransfered);
}

void OilTankMonitorData::describe(engine::Fields& f) { f("Fill", Fill); }

void DomeData::describe(engine::Fields& f) { f("Equipped", Equipped); }

void SpacecraftData::describe(engine::Fields& f) { f("Fuel", Fuel); }

void NuclearPowerPlantData::describe(engine::Fields& f) { f("Level", Level); }

void BuildingModelData::describe(engine::Fields& f) {
  f("ProductionT1", ProductionT1)("ProductionT2", ProductionT2)("BugFarm", BugFarm)(
      "HarvesterStation", HarvesterStation)("Drones", Drones)("Connector", Connector)("OilTank", OilTank)("Dome", Dome)(
      "Spacecraft", Spacecraft)("NPP", NPP)("ActiveRecipe", ActiveRecipe)("SavegameIndex", SavegameIndex);
}

double BuildingModelData::GetLoadedAmount(ResourceType resource) {
  if (!ProductionT2) return 0;
  return static_cast<double>(ProductionT2->LoadedAmount.try_emplace(resource, 0).first->second);
}

void Savegame::InventoryArtifact::describe(engine::Fields& f) { f("ID", ID)("Rarity", Rarity)("Seen", Seen); }

void Savegame::DroneReward::describe(engine::Fields& f) { f("res", res)("artifacts", artifacts)("BaseId", BaseId); }

void Savegame::ShopData::describe(engine::Fields& f) {
  f("IsUnlocked", IsUnlocked)("NextFreeMediumExcursion", NextFreeMediumExcursion)(
      "NextFreeLargeExcursion", NextFreeLargeExcursion)("LastAdsForGems", LastAdsForGems)("WatchedToday", WatchedToday)(
      "FreeArtifactSupplies", FreeArtifactSupplies);
}

void Savegame::Wallet::describe(engine::Fields& f) { f("Resources", Resources); }

void Savegame::Town::describe(engine::Fields& f) { f("BoughtBuildings", BoughtBuildings); }

int Savegame::Town::GetBoughtBuildingCount(BuildingId id) const {
  auto it = BoughtBuildings.find(id);
  return it == BoughtBuildings.end() ? 0 : static_cast<int>(it->second.size());
}

bool Savegame::Town::AddBuilding(BuildingId id, std::shared_ptr<BuildingModelData> modelData) {
  if (!modelData) return false;
  auto& records = BoughtBuildings[id];
  const int index = modelData->SavegameIndex;
  return records.try_emplace(index, std::move(modelData)).second;
}

void Savegame::QualitySettings::describe(engine::Fields& f) {
  f("FpsSixty", FpsSixty)("PostProcessing", PostProcessing)("Bloom", Bloom)("FXAA", FXAA)("Shadows", Shadows)(
      "Resolution", Resolution)("SoundVolume", SoundVolume)("FXVolume", FXVolume)("AutoLevel", AutoLevel)(
      "QualityLevel", QualityLevel)("AllowNotifications", AllowNotifications)("DroneNotifications", DroneNotifications)(
      "StorageNotifications", StorageNotifications);
}

void Savegame::ProgressData::describe(engine::Fields& f) {
  f("Anomalies", Anomalies)("LastAnomaly", LastAnomaly)("DroneMissions", DroneMissions)("UFOsCaught", UFOsCaught)(
      "BugsCaught", BugsCaught)("BigBugsCaught", BigBugsCaught)("BugSwarms", BugSwarms);
}

void Savegame::SavegameData::describe(engine::Fields& f) {
  f("SavegameVersion", SavegameVersion)("Loaded", Loaded)("Saved", Saved)("Created", Created)(
      "FirstInstallVersion", FirstInstallVersion)("LatestVersion", LatestVersion)(
      "HasGotStartResources", HasGotStartResources)("PlanetStarted", PlanetStarted)("PlanetScene", PlanetScene)(
      "PlayDurations", PlayDurations)("Shop", Shop)("Bases", Bases)("BuildingUpgrades", BuildingUpgrades)(
      "BuildingsBoughtWithGems", BuildingsBoughtWithGems)("Wallet", Wallet)("TutorialFinished", TutorialFinished)(
      "FinishedTutorials", FinishedTutorials)("Quality", Quality)("Progress", Progress)(
      "DroneRewardQueue", DroneRewardQueue)("Researches", Researches)("ClaimedQuests", ClaimedQuests)(
      "SolvedTutorialSteps", SolvedTutorialSteps)("CustomEvents", CustomEvents)("Artifacts", Artifacts)(
      "QuestCounter", QuestCounter)("BoughtOfflineStorage", BoughtOfflineStorage)("AdBoostActive", AdBoostActive);
}

const Savegame::BuildingIdComparer Savegame::BuildingIdComparer::Instance{};
const Savegame::IntComparer Savegame::IntComparer::Instance{};
const Savegame::InventoryArtifactComparer Savegame::InventoryArtifactComparer::Instance{};

int Savegame::InventoryArtifactComparer::Compare(const InventoryArtifact& x, const InventoryArtifact& y) {
  if (x.Rarity != y.Rarity) return x.Rarity > y.Rarity ? -1 : 1;
  if (x.ID != y.ID) return x.ID > y.ID ? -1 : 1;
  return 0;
}

engine::DateTime Savegame::Now() { return services.now ? services.now() : engine::SystemUtcNow(); }

// ---- set-up and repair ------------------------------------------------------------

void Savegame::Init(const std::vector<std::string>& baseIds) {
  Log::Info("Bases init: " + std::to_string(baseIds.size()));
  allBases = baseIds;
  SavegameData data;
  data.Wallet = std::make_shared<Savegame::Wallet>();
  data.Wallet->Resources[ResourceType::SteelBar] = 0;
  data.Wallet->Resources[ResourceType::IronOre] = 0;
  data.Bases.emplace();
  data.DroneRewardQueue.emplace();
  for (const auto& id : baseIds) data.Bases->try_emplace(id, std::make_shared<Town>());
  data.Researches.emplace();
  data.Created = Now();
  data.PlanetStarted = data.Created;
  data.PlayDurations.emplace();
  Data = std::move(data);
  InitShop(false);
  Data.Quality = CreateDefaultQualitySettings();
  Data.Progress = std::make_shared<ProgressData>();
  Data.BuildingUpgrades.emplace();
  Data.ClaimedQuests.emplace();
  Data.SolvedTutorialSteps.emplace();
  Data.CustomEvents.emplace();
  Data.Artifacts.emplace();
  Data.QuestCounter.emplace();
  Data.BuildingsBoughtWithGems.emplace();
  Data.FirstInstallVersion = services.applicationVersion;
  Data.AdBoostActive = Data.Created;
}

void Savegame::Fix(const std::vector<std::string>& baseIds) {
  allBases = baseIds;
  std::vector<std::string> removed;
  if (Data.Bases) {
    for (const auto& [baseId, town] : *Data.Bases) {
      if (!Contains(baseIds, baseId)) {
        Log::Info("Found a base that is not on and should be removed: " + baseId);
        removed.push_back(baseId);
      }
    }
  }
  // Dropping towns loses their buildings for good; keep the whole save first.
  if (!removed.empty()) WriteBackup("removedbases", Serialize(Data));
  if (!Data.FinishedTutorials) Data.FinishedTutorials.emplace();
  if (Data.TutorialFinished && !Contains(*Data.FinishedTutorials, std::string("Planet_01"))) {
    Data.FinishedTutorials->push_back("Planet_01");
  }
  for (const auto& id : removed) Data.Bases->erase(id);
  if (!Data.Bases) Data.Bases.emplace();
  for (const auto& baseId : baseIds) {
    auto& town = (*Data.Bases)[baseId];
    if (!town) town = std::make_shared<Town>();
    if (auto it = town->BoughtBuildings.find(BuildingId::HarvesterStation); it != town->BoughtBuildings.end()) {
      for (auto& [index, record] : it->second) {
        if (record && !record->HarvesterStation) record->HarvesterStation = std::make_shared<HarvesterStationData>();
      }
    }
    if (auto it = town->BoughtBuildings.find(BuildingId::BugFarm); it != town->BoughtBuildings.end()) {
      for (auto& [index, record] : it->second) {
        if (record && !record->BugFarm) record->BugFarm = std::make_shared<BugFarmData>();
      }
    }
    for (auto& [kind, records] : town->BoughtBuildings) {
      for (auto& [index, record] : records) {
        if (!record) continue;
        if (record->SavegameIndex < 1) record->SavegameIndex = index;
        if (auto& t2 = record->ProductionT2; t2 && t2->RobotArmBought && !t2->RobotArmNewValue) {
          t2->RobotArmRatio = t2->RobotArmPaused ? 0.0f : 1.0f;
          t2->RobotArmNewValue = true;
        }
        if (auto& c = record->Connector; c && !c->ValuesTransfered) {
          for (const auto& [res, on] : c->SwichStates) c->SwitchRatios.insert_or_assign(res, on ? 1.0f : 0.0f);
          c->ValuesTransfered = true;
        }
      }
    }
  }
  if (!Data.Researches) Data.Researches.emplace();
  if (!Data.Shop) InitShop(false);
  if (!Data.BoughtOfflineStorage) Data.BoughtOfflineStorage.emplace();
  if (!Data.BuildingUpgrades) Data.BuildingUpgrades.emplace();
  if (!Data.ClaimedQuests) Data.ClaimedQuests.emplace();
  if (!Data.QuestCounter) Data.QuestCounter.emplace();
  if (!Data.SolvedTutorialSteps) Data.SolvedTutorialSteps.emplace();
  if (!Data.Artifacts) Data.Artifacts.emplace();
  if (Contains(*Data.SolvedTutorialSteps, TutorialStepId::T09_Artifact01) || CurrentPlanetId() != "Planet_01") {
    EnableShop();
  }
  if (!Data.Quality) Data.Quality = CreateDefaultQualitySettings();
  if (!Data.PlayDurations) Data.PlayDurations.emplace();
  if (Data.PlanetStarted.Year() <= 1) Data.PlanetStarted = Data.Created;
  if (!Data.BuildingsBoughtWithGems) Data.BuildingsBoughtWithGems.emplace();
  Data.LatestVersion = services.applicationVersion;
  // This system always writes these; a save that lacks them gets empty ones
  // rather than failing every reader later.
  if (!Data.Wallet) Data.Wallet = std::make_shared<Savegame::Wallet>();
  if (!Data.Progress) Data.Progress = std::make_shared<ProgressData>();
  if (!Data.CustomEvents) Data.CustomEvents.emplace();
  if (!Data.DroneRewardQueue) Data.DroneRewardQueue.emplace();
}

void Savegame::InitShop(bool isAvailable) {
  if (Data.Shop && Data.Shop->IsUnlocked) return;
  const engine::DateTime now = Now();
  auto shop = std::make_shared<ShopData>();
  shop->IsUnlocked = isAvailable;
  shop->NextFreeMediumExcursion = now + engine::TimeSpan::FromHours(1);
  shop->NextFreeLargeExcursion = now + engine::TimeSpan::FromDays(3);
  shop->LastAdsForGems = now;
  shop->WatchedToday = 0;
  shop->FreeArtifactSupplies = 0;
  Data.Shop = std::move(shop);
}

std::shared_ptr<Savegame::QualitySettings> Savegame::CreateDefaultQualitySettings() {
  auto q = std::make_shared<QualitySettings>();
  q->FpsSixty = true;
  q->PostProcessing = true;
  q->Bloom = true;
  q->FXAA = true;
  q->Shadows = true;
  q->Resolution = 0.7f;
  q->SoundVolume = 1;
  q->FXVolume = 1;
  q->AutoLevel = QualitySettingsGraphicsLevel::Undetected;
  q->QualityLevel = 2;
  q->AllowNotifications = true;
  q->DroneNotifications = true;
  q->StorageNotifications = true;
  return q;
}

namespace {

bool AdoptParsed(std::shared_ptr<Savegame::SavegameData> serverData, const std::function<std::string()>& original) {
  if (!serverData) return false;
  if (!serverData->Bases) {
    Log::Info("not setting savegame data from server because bases are null");
    return false;
  }
  // Another version is never adopted, whatever else it holds.
  if (serverData->SavegameVersion != Savegame::CURRENT_SAVEGAME_VERSION) {
    Log::Warn("#### OLD savegame found, not loading");
    // The next upload replaces the stored save; keep this one.
    Savegame::WriteBackup("version" + std::to_string(serverData->SavegameVersion), original());
    Savegame::HasLoadedData = false;
    return false;
  }
  if (auto path = FindNullRecord(*serverData)) {
    LogRejected("server savegame", "member \"" + *path + "\": null record");
    Savegame::WriteBackup("unreadable", original());
    return false;
  }
  Savegame::HasLoadedData = true;
  // A copy: the caller's record (the login reply) stays whole and shares the
  // sub-records, as one object would.
  Savegame::Data = *serverData;
  if (!Savegame::Data.PlanetScene || Savegame::Data.PlanetScene->empty())
    Savegame::Data.PlanetScene = CurrentPlanetId();
  Savegame::Data.Loaded = Savegame::Now();
  return true;
}

}  // namespace

void Savegame::SetDataFromServer(std::shared_ptr<SavegameData> serverData) {
  const SavegameData* raw = serverData.get();
  AdoptParsed(std::move(serverData), [raw] { return raw != nullptr ? Serialize(*raw) : std::string(); });
}

bool Savegame::SetDataFromServerJson(const engine::Json& serverSave) {
  if (serverSave.is_null()) return false;
  auto original = [&serverSave] { return engine::DumpJson(serverSave, engine::JsonWriteOptions{2, false}); };
  auto parsed = std::make_shared<SavegameData>();
  if (!ParseJson(serverSave, *parsed, "server savegame")) {
    WriteBackup("unreadable", original());
    return false;
  }
  return AdoptParsed(std::move(parsed), original);
}

void Savegame::SetData(SavegameData data) { Data = std::move(data); }

// ---- JSON ---------------------------------------------------------------------------

std::string Savegame::Serialize(const SavegameData& data) { return engine::WriteJsonText(data, SaveWriteOptions()); }

std::string Savegame::GetSerializedData(bool setSavegameVersion) {
  if (setSavegameVersion) {
    Data.SavegameVersion = CURRENT_SAVEGAME_VERSION;
    Data.PlanetScene = CurrentPlanetId();
  }
  return Serialize(Data);
}

bool Savegame::ParseJson(const engine::Json& json, SavegameData& out, std::string_view textName) {
  SavegameData value;
  std::string error;
  if (!engine::ReadJson(json, value, &error)) {
    LogRejected(textName, error);
    return false;
  }
  if (auto path = FindNullRecord(value)) {
    LogRejected(textName, "member \"" + *path + "\": null record");
    return false;
  }
  out = std::move(value);
  return true;
}

bool Savegame::Parse(std::string_view text, SavegameData& out, std::string_view textName) {
  std::string error;
  std::optional<engine::Json> json = engine::ParseJson(text, &error);
  if (!json) {
    LogRejected(textName, error);
    return false;
  }
  return ParseJson(*json, out, textName);
}

// ---- legacy local file and backups ------------------------------------------------

std::string Savegame::SaveFilePath() {
  return (services.dataFolder != nullptr ? services.dataFolder->Root().string() : std::string()) + SaveFileName;
}

void Savegame::LoadFromFile() {
  Log::Info("#### Loading savegame from path: " + SaveFilePath());
  std::string text;
  if (services.dataFolder != nullptr && services.dataFolder->Exists(SaveFileName)) {
    text = services.dataFolder->ReadText(SaveFileName).value_or(std::string());
  } else {
    Log::Info("#### Savegame path not found");
  }
  if (text.empty()) return;
  SavegameData parsed;
  if (!Parse(text, parsed, SaveFileName)) return;
  Data = std::move(parsed);
  if (!Data.Bases) return;
  if (Data.SavegameVersion == CURRENT_SAVEGAME_VERSION) {
    HasLoadedData = true;
    Data.Loaded = Now();
  } else {
    Log::Warn("#### OLD savegame found, not loading");
    // A fresh save will replace this file on the next write; keep it.
    WriteBackup("version" + std::to_string(Data.SavegameVersion), text);
    HasLoadedData = false;
  }
}

void Savegame::Write() {
  if (IsDeleted) return;
  Data.SavegameVersion = CURRENT_SAVEGAME_VERSION;
  Data.Saved = Now();
  if (services.dataFolder == nullptr || !services.dataFolder->WriteText(SaveFileName, GetSerializedData(false))) {
    Log::Error("#### Savegame could not be written to " + SaveFilePath());
  }
}

void Savegame::Delete() {
  if (services.dataFolder != nullptr) services.dataFolder->Delete(SaveFileName);
  IsDeleted = true;
}

std::shared_ptr<Savegame::SavegameData> Savegame::ReadLegacySave() {
  Log::Info("Checking if I can read an old savegame");
  if (services.dataFolder == nullptr || !services.dataFolder->Exists(SaveFileName)) return nullptr;
  auto text = services.dataFolder->ReadText(SaveFileName);
  if (!text) return nullptr;
  auto data = std::make_shared<SavegameData>();
  if (!Parse(*text, *data, SaveFileName)) return nullptr;
  return data;
}

bool Savegame::MoveLegacySaveToBackup() {
  if (services.dataFolder == nullptr || !services.dataFolder->Exists(SaveFileName)) return false;
  Log::Info("#### Savegame was migrated! Will pseudo delete the file now");
  if (!services.dataFolder->Move(SaveFileName, MigrationBackupFileName)) {
    Log::Error("#### Legacy savegame could not be moved to " + std::string(MigrationBackupFileName));
    return false;
  }
  return true;
}

std::string Savegame::WriteBackup(std::string_view reason, std::string_view text) {
  if (services.dataFolder == nullptr) {
    Log::Error("#### No data folder: savegame backup (" + std::string(reason) + ") not written");
    return {};
  }
  std::string stamp;
  for (char c : Now().ToIso8601()) {
    if (c != ':' && c != '-' && c != '.') stamp += c;
  }
  const std::string base = "/korvel_save01__backup_" + std::string(reason) + "_" + stamp;
  std::string name = base + ".json";
  for (int n = 2; services.dataFolder->Exists(name) && n < 1000; ++n) name = base + "_" + std::to_string(n) + ".json";
  if (!services.dataFolder->WriteText(name, text)) {
    Log::Error("#### Savegame backup could not be written: " + name);
    return {};
  }
  Log::Info("#### Savegame backup written: " + name);
  return name;
}

// ---- queries and changes during play ------------------------------------------------

int Savegame::GetUpgradeLevel(BuildingId id) {
  if (!Data.BuildingUpgrades) return 1;
  auto it = Data.BuildingUpgrades->find(id);
  return it == Data.BuildingUpgrades->end() ? 1 : it->second;
}

int Savegame::GetResearchLevel(ResearchId id) {
  if (!Data.Researches) return 0;
  auto it = Data.Researches->find(id);
  return it == Data.Researches->end() ? 0 : it->second;
}

int Savegame::GetQuestProgress(QuestId id) {
  if (!Data.QuestCounter) return 0;
  auto it = Data.QuestCounter->find(id);
  return it == Data.QuestCounter->end() ? 0 : it->second;
}

int Savegame::HowManyBoughtWithGems(BuildingId id) {
  if (!Data.BuildingsBoughtWithGems) return 0;
  auto it = Data.BuildingsBoughtWithGems->find(id);
  return it == Data.BuildingsBoughtWithGems->end() ? 0 : it->second;
}

void Savegame::OnBuildingBoughtWithGems(BuildingId id) {
  if (!Data.BuildingsBoughtWithGems) Data.BuildingsBoughtWithGems.emplace();
  SatIncrement(Data.BuildingsBoughtWithGems->try_emplace(id, 0).first->second);
}

void Savegame::IncreaseBoughtPremiumStorage(ResourceType res) {
  if (!Data.BoughtOfflineStorage) Data.BoughtOfflineStorage.emplace();
  SatIncrement(Data.BoughtOfflineStorage->try_emplace(res, 0).first->second);
}

void Savegame::BoostSpeedFromAd(int duration) { Data.AdBoostActive = Now() + engine::TimeSpan::FromSeconds(duration); }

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
  SatIncrement(bugType == BugType::Big ? Data.Progress->BigBugsCaught : Data.Progress->BugsCaught);
  OnBugCaught.Raise(bugType);
}

int Savegame::GetBuildingCount(BuildingId id) {
  if (!Data.Bases) return 0;
  int64_t count = 0;
  for (const auto& [baseId, town] : *Data.Bases) {
    if (town) count += town->GetBoughtBuildingCount(id);
  }
  return static_cast<int>(std::min<int64_t>(count, INT_MAX));
}

BuildingRecords Savegame::GetBuildingModelsForBase(const std::string& baseId, BuildingId id) {
  BuildingRecords result;
  if (!Data.Bases) return result;
  auto town = Data.Bases->find(baseId);
  if (town == Data.Bases->end() || !town->second) return result;
  auto records = town->second->BoughtBuildings.find(id);
  if (records == town->second->BoughtBuildings.end()) return result;
  for (const auto& [index, record] : records->second) {
    if (record) result.insert_or_assign(record->SavegameIndex, record);
  }
  return result;
}

std::vector<std::string> Savegame::GetActiveBases() {
  std::vector<std::string> ids;
  if (Data.Bases) {
    for (const auto& [baseId, town] : *Data.Bases) ids.push_back(baseId);
  }
  return ids;
}

std::vector<std::shared_ptr<Savegame::InventoryArtifact>>& Savegame::GetArtifactInventory() {
  if (!Data.Artifacts) Data.Artifacts.emplace();
  return *Data.Artifacts;
}

std::vector<QuestId>& Savegame::GetAllClaimedQuests() {
  if (!Data.ClaimedQuests) Data.ClaimedQuests.emplace();
  return *Data.ClaimedQuests;
}

bool Savegame::IsQuestClaimed(QuestId id) { return Data.ClaimedQuests && Contains(*Data.ClaimedQuests, id); }

int Savegame::GetTotalEquippedArtifactCount() {
  if (!Data.Bases) return 0;
  int64_t count = 0;
  for (const auto& [baseId, town] : *Data.Bases) {
    if (!town) continue;
    auto domes = town->BoughtBuildings.find(BuildingId::Dome);
    if (domes == town->BoughtBuildings.end()) continue;
    for (const auto& [index, record] : domes->second) {
      if (record && record->Dome) count += static_cast<int64_t>(record->Dome->Equipped.size());
    }
  }
  return static_cast<int>(std::min<int64_t>(count, INT_MAX));
}

void Savegame::RemoveArtifact(ArtifactId id, ArtifactRarity rarity) {
  if (!Data.Artifacts) return;
  auto& list = *Data.Artifacts;
  auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& a) { return a && a->ID == id && a->Rarity == rarity; });
  if (it != list.end()) list.erase(it);
}

void Savegame::AddArtifactToInventory(ArtifactId id, ArtifactRarity rarity, bool seen, bool SkipEvent) {
  GetArtifactInventory().push_back(std::make_shared<InventoryArtifact>(InventoryArtifact{id, rarity, seen}));
  if (!SkipEvent) OnArtifactInventoryChanged.Raise();
}

void Savegame::MarkArtifactsAsSeen() {
  for (auto& entry : GetArtifactInventory()) {
    if (entry) entry = std::make_shared<InventoryArtifact>(InventoryArtifact{entry->ID, entry->Rarity, true});
  }
  OnArtifactInventoryChanged.Raise();
}

void Savegame::BuyRobotArm(const std::string& baseId, BuildingId building, int savegameIndex) {
  BuildingModelData* record = nullptr;
  if (Data.Bases) {
    auto town = Data.Bases->find(baseId);
    if (town != Data.Bases->end() && town->second) {
      auto records = town->second->BoughtBuildings.find(building);
      if (records != town->second->BoughtBuildings.end()) {
        auto it = records->second.find(savegameIndex);
        if (it != records->second.end()) record = it->second.get();
      }
    }
  }
  if (record == nullptr || !record->ProductionT2) {
    Log::Error("#### BuyRobotArm: no tier-2 record for " + baseId + " " + std::string(engine::EnumName(building)) +
               " " + std::to_string(savegameIndex));
    return;
  }
  record->ProductionT2->RobotArmBought = true;
  OnRobotArmBought.Raise(baseId, building, savegameIndex);
}

void Savegame::RaiseOnBuildingModelEnabled(const std::string& baseId, BuildingId buildingId, BuildingModel* model) {
  OnBuildingModelEnabled.Raise(baseId, buildingId, model);
}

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
  if (IsTutorialFinished()) return true;
  return Data.SolvedTutorialSteps && Contains(*Data.SolvedTutorialSteps, id);
}

void Savegame::ClearPlayerPrefs() {
  if (services.clearPlayerPrefs) services.clearPlayerPrefs();
}

void Savegame::PrintPlayerprefs() {
  Log::Info("Privacy Accepted: " + (services.privacyAcceptedTime ? services.privacyAcceptedTime() : std::string()));
}

void Savegame::AddBuilding(const std::string& BaseID, BuildingId id, std::shared_ptr<BuildingModelData> modelData,
                           bool wasBought) {
  if (!modelData) return;
  std::shared_ptr<Town> town;
  if (Data.Bases) {
    auto it = Data.Bases->find(BaseID);
    if (it != Data.Bases->end()) town = it->second;
  }
  const int index = modelData->SavegameIndex;
  if (!town) {
    Log::Error("#### AddBuilding: the savegame has no town " + BaseID);
    return;
  }
  if (!town->AddBuilding(id, std::move(modelData))) {
    Log::Error("#### AddBuilding: " + BaseID + " already holds " + std::string(engine::EnumName(id)) + " " +
               std::to_string(index));
    return;
  }
  if (wasBought) OnBuildingBought.Raise(BaseID, id, index, town->GetBoughtBuildingCount(id));
}

void Savegame::AddUpgradeLevel(BuildingId id) {
  if (!Data.BuildingUpgrades) Data.BuildingUpgrades.emplace();
  int& level = Data.BuildingUpgrades->try_emplace(id, 1).first->second;
  SatIncrement(level);
  const int newLevel = level;
  OnUpgradeBought.Raise(id, newLevel);
}

std::optional<int> Savegame::UpgradeEnergyRecord(BuildingModelData* record) {
  if (record == nullptr || !record->NPP) return std::nullopt;
  SatIncrement(record->NPP->Level);
  return record->NPP->Level;
}

void Savegame::MarkQuestClaimed(QuestId id) {
  auto& claimed = GetAllClaimedQuests();
  if (Contains(claimed, id)) return;
  claimed.push_back(id);
  OnQuestClaimed.Raise(id);
}

void Savegame::SolveTutorialStep(TutorialStepId id) {
  if (id == TutorialStepId::T09_Artifact01) EnableShop();
  if (!Data.SolvedTutorialSteps) Data.SolvedTutorialSteps.emplace();
  if (Contains(*Data.SolvedTutorialSteps, id)) return;
  Data.SolvedTutorialSteps->push_back(id);
  OnTutorialStepSolved.Raise(id);
}

void Savegame::AddCustomEvent(TutorialEventId id) {
  if (!Data.CustomEvents) Data.CustomEvents.emplace();
  const bool firstTime = !Contains(*Data.CustomEvents, id);
  if (firstTime) Data.CustomEvents->push_back(id);
  OnCustomEvent.Raise(id, firstTime);
}

void Savegame::EnableShop() {
  InitShop(true);
  OnShopEnabled.Raise();
}

bool Savegame::EquipArtifact(const std::shared_ptr<InventoryArtifact>& art, const std::string& baseId) {
  if (!art || !Data.Artifacts) return false;
  auto& list = *Data.Artifacts;
  auto entry = std::find(list.begin(), list.end(), art);
  if (entry == list.end()) return false;
  // Check the dome before the artifact leaves the inventory, so a refused
  // equip loses nothing.
  DomeData* dome = nullptr;
  if (Data.Bases) {
    auto town = Data.Bases->find(baseId);
    if (town != Data.Bases->end() && town->second) {
      auto domes = town->second->BoughtBuildings.find(BuildingId::Dome);
      if (domes != town->second->BoughtBuildings.end()) {
        auto record = domes->second.find(0);
        if (record != domes->second.end() && record->second) dome = record->second->Dome.get();
      }
    }
  }
  if (dome == nullptr) {
    Log::Error("#### EquipArtifact: base " + baseId + " has no dome record");
    return false;
  }
  if (dome->Equipped.contains(art->ID) || dome->Equipped.size() >= static_cast<std::size_t>(DomeArtifactSlots)) {
    Log::Error("#### EquipArtifact: the dome of " + baseId + " cannot take " + std::string(engine::EnumName(art->ID)));
    return false;
  }
  const InventoryArtifact equipped = *art;
  list.erase(entry);
  dome->Equipped.insert_or_assign(equipped.ID, equipped.Rarity);
  OnArtifactInventoryChanged.Raise();
  return true;
}

void Savegame::ShopOnFreeArtifactExcursion(ArtifactMissionType mission) {
  if (!Data.Shop) return;
  if (mission == ArtifactMissionType::Large) {
    if (Data.Shop->FreeArtifactSupplies > 0) {
      --Data.Shop->FreeArtifactSupplies;
    } else {
      Data.Shop->NextFreeLargeExcursion = Now() + engine::TimeSpan::FromDays(7);
    }
  } else if (mission == ArtifactMissionType::Medium) {
    Data.Shop->NextFreeMediumExcursion = Now() + engine::TimeSpan::FromDays(1);
  }
}

void Savegame::OnGemVideoWatch() {
  if (!Data.Shop) return;
  const engine::DateTime t = Now();
  const engine::DateTime last = Data.Shop->LastAdsForGems;
  if (t.DayOfYear() == last.DayOfYear() && t.Year() == last.Year()) {
    SatIncrement(Data.Shop->WatchedToday);
  } else {
    Data.Shop->WatchedToday = 1;
  }
  Data.Shop->LastAdsForGems = t;
}

}  // namespace korvel

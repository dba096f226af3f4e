// The savegame's JSON form: every record's field list, writing and reading.
#include "save/savegame.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/data/json.h"
#include "save/savegame_internal.h"

namespace korvel {

using savegame_detail::CurrentPlanetId;
using savegame_detail::FindNullRecord;
using savegame_detail::LogRejected;

namespace {

// Spelled out only for the record that is reported.
std::string RecordPath(const std::string& baseId, BuildingId kind, int index) {
  // Turns the savegame into JSON text and back. Each record's describe method pairs its JSON keys
  // with its members, and the whole save is reached from SavegameData downwards. Both parsers fill
  // a local object first and pass it to Accept, which searches it for null records and only then
  // moves it to the caller. A refused text is therefore logged and leaves the caller's object
  // untouched.
  return "Bases." + baseId + ".BoughtBuildings." + std::string(engine::EnumName(kind)) + "." + std::to_string(index);
}

}  // namespace

namespace savegame_detail {

// Walks the towns, their building records and bugs, then the artifacts, and stops at the first
// null pointer. It returns the path to that entry for the log: a null town under B1 gives
// Bases.B1, and a null second artifact gives Artifacts[1]. With no null entry, or no collections
// at all, the result is nullopt.
std::optional<std::string> FindNullRecord(const Savegame::SavegameData& data) {
  if (data.Bases) {
    for (const auto& [baseId, town] : *data.Bases) {
      // Tested before the loop below reads BoughtBuildings through the pointer.
      if (!town) return "Bases." + baseId;
      for (const auto& [kind, records] : town->BoughtBuildings) {
        for (const auto& [index, record] : records) {
          if (!record) return RecordPath(baseId, kind, index);
          // A record without a BugFarm is normal, since a building carries just the parts it uses;
          // a null bug inside an existing farm is not.
          if (record->BugFarm) {
            for (const auto& [slot, bug] : record->BugFarm->Bugs) {
              if (!bug) return RecordPath(baseId, kind, index) + ".BugFarm.Bugs." + std::to_string(slot);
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

}  // namespace savegame_detail

namespace {

engine::JsonWriteOptions SaveWriteOptions() {
  engine::JsonWriteOptions o;
  o.indent = 2;
  // Null members are left out of the text, so a building does not list every part it lacks. A
  // reader must therefore cope with missing keys, and Fix creates many of the missing collections
  // again.
  o.omitNull = true;
  return o;
}

}  // namespace

// ---- records --------------------------------------------------------------------

void ProductionTier1BuildingData::describe(engine::Fields& f) { f("ProductionTimer", ProductionTimer); }

// The quoted keys are the stored format: renaming one cuts existing saves off from that value.
// RobotArmPaused stays next to RobotArmRatio because the repair step derives the ratio from it, 0
// when paused and 1 when running, for bought arms whose RobotArmNewValue is still false.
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

// The keys must keep this exact spelling to match stored saves. SwichStates is still read because
// the repair step turns it into SwitchRatios, on as 1 and off as 0, until ValuesTransfered is set.
void ConnectorRobotData::describe(engine::Fields& f) {
  f("SwichStates", SwichStates)("SwitchRatios", SwitchRatios)("SwichStatesD2", SwichStatesD2)(
      "SwitchRatiosD2", SwitchRatiosD2)("ValuesTransfered", ValuesTransfered);
}

void OilTankMonitorData::describe(engine::Fields& f) { f("Fill", Fill); }

// Equipped maps an artifact's ID to its rarity, so the text cannot hold the same ID twice in one
// dome.
void DomeData::describe(engine::Fields& f) { f("Equipped", Equipped); }

void SpacecraftData::describe(engine::Fields& f) { f("Fuel", Fuel); }

void NuclearPowerPlantData::describe(engine::Fields& f) { f("Level", Level); }

// The parts are pointers, and which of them are set depends on the building. SavegameIndex repeats
// the key the record is stored under; the repair step copies that key into it when the value is
// below 1.
void BuildingModelData::describe(engine::Fields& f) {
  f("ProductionT1", ProductionT1)("ProductionT2", ProductionT2)("BugFarm", BugFarm)(
      "HarvesterStation", HarvesterStation)("Drones", Drones)("Connector", Connector)("OilTank", OilTank)("Dome", Dome)(
      "Spacecraft", Spacecraft)("NPP", NPP)("ActiveRecipe", ActiveRecipe)("SavegameIndex", SavegameIndex);
}

void savegame_records::InventoryArtifact::describe(engine::Fields& f) { f("ID", ID)("Rarity", Rarity)("Seen", Seen); }

void savegame_records::DroneReward::describe(engine::Fields& f) {
  f("res", res)("artifacts", artifacts)("BaseId", BaseId);
}

void savegame_records::ShopData::describe(engine::Fields& f) {
  f("IsUnlocked", IsUnlocked)("NextFreeMediumExcursion", NextFreeMediumExcursion)(
      "NextFreeLargeExcursion", NextFreeLargeExcursion)("LastAdsForGems", LastAdsForGems)("WatchedToday", WatchedToday)(
      "FreeArtifactSupplies", FreeArtifactSupplies);
}

void savegame_records::Wallet::describe(engine::Fields& f) { f("Resources", Resources); }

void savegame_records::Town::describe(engine::Fields& f) { f("BoughtBuildings", BoughtBuildings); }

void savegame_records::QualitySettings::describe(engine::Fields& f) {
  f("FpsSixty", FpsSixty)("PostProcessing", PostProcessing)("Bloom", Bloom)("FXAA", FXAA)("Shadows", Shadows)(
      "Resolution", Resolution)("SoundVolume", SoundVolume)("FXVolume", FXVolume)("AutoLevel", AutoLevel)(
      "QualityLevel", QualityLevel)("AllowNotifications", AllowNotifications)("DroneNotifications", DroneNotifications)(
      "StorageNotifications", StorageNotifications);
}

void savegame_records::ProgressData::describe(engine::Fields& f) {
  f("Anomalies", Anomalies)("LastAnomaly", LastAnomaly)("DroneMissions", DroneMissions)("UFOsCaught", UFOsCaught)(
      "BugsCaught", BugsCaught)("BigBugsCaught", BigBugsCaught)("BugSwarms", BugSwarms);
}

// A new member of the save needs an entry here, or it is neither written nor read.
// TutorialFinished is kept beside FinishedTutorials because the repair step fills the list from
// the older flag.
void savegame_records::SavegameData::describe(engine::Fields& f) {
  f("SavegameVersion", SavegameVersion)("Loaded", Loaded)("Saved", Saved)("Created", Created)(
      "FirstInstallVersion", FirstInstallVersion)("LatestVersion", LatestVersion)(
      "HasGotStartResources", HasGotStartResources)("PlanetStarted", PlanetStarted)("PlanetScene", PlanetScene)(
      "PlayDurations", PlayDurations)("Shop", Shop)("Bases", Bases)("BuildingUpgrades", BuildingUpgrades)(
      "BuildingsBoughtWithGems", BuildingsBoughtWithGems)("Wallet", Wallet)("TutorialFinished", TutorialFinished)(
      "FinishedTutorials", FinishedTutorials)("Quality", Quality)("Progress", Progress)(
      "DroneRewardQueue", DroneRewardQueue)("Researches", Researches)("ClaimedQuests", ClaimedQuests)(
      "SolvedTutorialSteps", SolvedTutorialSteps)("CustomEvents", CustomEvents)("Artifacts", Artifacts)(
      "QuestCounter", QuestCounter)("BoughtOfflineStorage", BoughtOfflineStorage)("AdBoostActive", AdBoostActive);
  f("PendingGains", PendingGains);
}

// ---- text -----------------------------------------------------------------------

std::string Savegame::Serialize(const SavegameData& data) { return engine::WriteJsonText(data, SaveWriteOptions()); }

// With true this changes Data itself, not just the text: the version and the current planet are
// stored before writing. With false Data is written exactly as it is.
std::string Savegame::GetSerializedData(bool setSavegameVersion) {
  if (setSavegameVersion) {
    Data.SavegameVersion = CURRENT_SAVEGAME_VERSION;
    Data.PlanetScene = CurrentPlanetId();
  }
  return Serialize(Data);
}

namespace {

// Takes a read savegame unless a record in it is null.
bool Accept(Savegame::SavegameData& value, Savegame::SavegameData& out, std::string_view textName) {
  // The reader can succeed and still leave null entries in a collection, so this check comes after
  // it.
  if (auto path = FindNullRecord(value)) {
    LogRejected(textName, "member \"" + *path + "\": null record");
    return false;
  }
  // The last step, so out changes only for a save that passed; value is left moved from.
  out = std::move(value);
  return true;
}

}  // namespace

// For callers that already hold a JSON tree; textName serves only to name the source in the log.
bool Savegame::ParseJson(const engine::Json& json, SavegameData& out, std::string_view textName) {
  SavegameData value;
  std::string error;
  if (!engine::ReadJson(json, value, &error)) {
    LogRejected(textName, error);
    return false;
  }
  return Accept(value, out, textName);
}

// Reads the records straight from the parsed text: no tree is built in between.
bool Savegame::Parse(std::string_view text, SavegameData& out, std::string_view textName) {
  SavegameData value;
  std::string error;
  // Works from the text directly, but applies the same null check as ParseJson through Accept.
  if (!engine::ReadJsonTextDirect(text, value, &error)) {
    LogRejected(textName, error);
    return false;
  }
  return Accept(value, out, textName);
}

}  // namespace korvel

// Savegame::Fix: the ordered repair steps. A step that reads what an earlier
// one creates says so; the others are independent of their neighbours.
#include "save/savegame_repair.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "save/savegame.h"
#include "save/savegame_internal.h"

namespace korvel {

using engine::Log;
using savegame_detail::Contains;
using savegame_detail::CurrentPlanetId;
using BaseIds = std::vector<std::string>;

namespace {

// Calls `repair` on every building record of the towns of `baseIds`, in list
// order; towns missing by then were created by the step that adds them.
template <class Repair>
void ForEachRecord(const BaseIds& baseIds, Repair repair) {
  if (!Savegame::Data.Bases) return;
  for (const auto& baseId : baseIds) {
    auto town = Savegame::Data.Bases->find(baseId);
    if (town == Savegame::Data.Bases->end() || !town->second) continue;
    for (auto& [kind, records] : town->second->BoughtBuildings) {
      for (auto& [index, record] : records) {
        if (record) repair(kind, index, *record);
      }
    }
  }
}

// A save written for another planet layout still loads: towns of bases the
// planet does not have are dropped. That loses their buildings for good, so
// the whole save is kept in a backup first.
void DropUnknownTowns(const BaseIds& baseIds) {
  std::vector<std::string> removed;
  if (Savegame::Data.Bases) {
    for (const auto& [baseId, town] : *Savegame::Data.Bases) {
      if (!Contains(baseIds, baseId)) {
        Log::Info("Found a base that is not on and should be removed: " + baseId);
        removed.push_back(baseId);
      }
    }
  }
  if (removed.empty()) return;
  Savegame::WriteBackup("removedbases", Savegame::Serialize(Savegame::Data));
  for (const auto& id : removed) Savegame::Data.Bases->erase(id);
}

// Older saves kept one flag for the first planet's tutorial; the list of
// finished planets replaced it.
void FinishedTutorialsList(const BaseIds&) {
  auto& data = Savegame::Data;
  if (!data.FinishedTutorials) data.FinishedTutorials.emplace();
  if (data.TutorialFinished && !Contains(*data.FinishedTutorials, std::string("Planet_01"))) {
    data.FinishedTutorials->push_back("Planet_01");
  }
}

// Every base of the planet has a town, so base controllers never find none;
// a null town (from a record handed to SetData) becomes an empty one.
void MissingTowns(const BaseIds& baseIds) {
  auto& data = Savegame::Data;
  if (!data.Bases) data.Bases.emplace();
  for (const auto& baseId : baseIds) {
    auto& town = (*data.Bases)[baseId];
    if (!town) town = std::make_shared<Savegame::Town>();
  }
}

// Harvester stations and bug farms bought before their state was saved have
// no sub-record; their controllers expect one.
void HarvesterAndBugFarmRecords(const BaseIds& baseIds) {
  ForEachRecord(baseIds, [](BuildingId kind, int, BuildingModelData& record) {
    if (kind == BuildingId::HarvesterStation && !record.HarvesterStation) {
      record.HarvesterStation = std::make_shared<HarvesterStationData>();
    }
    if (kind == BuildingId::BugFarm && !record.BugFarm) record.BugFarm = std::make_shared<BugFarmData>();
  });
}

// Older saves left SavegameIndex unset; the record's key in its kind's map is
// the index it was stored under.
void SavegameIndexes(const BaseIds& baseIds) {
  ForEachRecord(baseIds, [](BuildingId, int index, BuildingModelData& record) {
    if (record.SavegameIndex < 1) record.SavegameIndex = index;
  });
}

// Robot arms were paused or running; they now grab a share from 0 to 1.
void RobotArmRatios(const BaseIds& baseIds) {
  ForEachRecord(baseIds, [](BuildingId, int, BuildingModelData& record) {
    if (auto& t2 = record.ProductionT2; t2 && t2->RobotArmBought && !t2->RobotArmNewValue) {
      t2->RobotArmRatio = t2->RobotArmPaused ? 0.0f : 1.0f;
      t2->RobotArmNewValue = true;
    }
  });
}

// Connector robots switched a resource on or off; they now grab a share.
void ConnectorRatios(const BaseIds& baseIds) {
  ForEachRecord(baseIds, [](BuildingId, int, BuildingModelData& record) {
    if (auto& c = record.Connector; c && !c->ValuesTransfered) {
      for (const auto& [res, on] : c->SwichStates) c->SwitchRatios.insert_or_assign(res, on ? 1.0f : 0.0f);
      c->ValuesTransfered = true;
    }
  });
}

// Collections added in later versions; readers expect them present.
void MissingCollections(const BaseIds&) {
  auto& data = Savegame::Data;
  if (!data.Researches) data.Researches.emplace();
  if (!data.BoughtOfflineStorage) data.BoughtOfflineStorage.emplace();
  if (!data.BuildingUpgrades) data.BuildingUpgrades.emplace();
  if (!data.ClaimedQuests) data.ClaimedQuests.emplace();
  if (!data.QuestCounter) data.QuestCounter.emplace();
  if (!data.SolvedTutorialSteps) data.SolvedTutorialSteps.emplace();
  if (!data.Artifacts) data.Artifacts.emplace();
  if (!data.PlayDurations) data.PlayDurations.emplace();
  if (!data.BuildingsBoughtWithGems) data.BuildingsBoughtWithGems.emplace();
}

// A save without a shop gets a locked one with fresh timers.
void ShopRecord(const BaseIds&) {
  if (!Savegame::Data.Shop) Savegame::InitShop(false);
}

// The shop opens with the artifact tutorial step, and on every later planet
// whatever the tutorial state. Reads SolvedTutorialSteps (MissingCollections)
// and raises OnShopEnabled each start, as the HUD expects.
void ShopUnlock(const BaseIds&) {
  const auto& solved = Savegame::Data.SolvedTutorialSteps;
  if ((solved && Contains(*solved, TutorialStepId::T09_Artifact01)) || CurrentPlanetId() != "Planet_01") {
    Savegame::EnableShop();
  }
}

void MissingQualitySettings(const BaseIds&) {
  if (!Savegame::Data.Quality) Savegame::Data.Quality = Savegame::CreateDefaultQualitySettings();
}

// Saves from before the planet start was kept count the planet from the
// player's first save.
void PlanetStartTime(const BaseIds&) {
  if (Savegame::Data.PlanetStarted.Year() <= 1) Savegame::Data.PlanetStarted = Savegame::Data.Created;
}

void LatestVersionText(const BaseIds&) { Savegame::Data.LatestVersion = Savegame::services.applicationVersion; }

// This game always writes these; a stored save that lacks them gets empty
// ones rather than failing every reader later.
void AlwaysWrittenRecords(const BaseIds&) {
  auto& data = Savegame::Data;
  if (!data.Wallet) data.Wallet = std::make_shared<Savegame::Wallet>();
  if (!data.Progress) data.Progress = std::make_shared<Savegame::ProgressData>();
  if (!data.CustomEvents) data.CustomEvents.emplace();
  if (!data.DroneRewardQueue) data.DroneRewardQueue.emplace();
}

constexpr SavegameRepairStep kSteps[] = {
    {"drop-unknown-towns", DropUnknownTowns},
    {"finished-tutorials-list", FinishedTutorialsList},
    {"missing-towns", MissingTowns},
    {"harvester-and-bug-farm-records", HarvesterAndBugFarmRecords},
    {"savegame-indexes", SavegameIndexes},
    {"robot-arm-ratios", RobotArmRatios},
    {"connector-ratios", ConnectorRatios},
    {"missing-collections", MissingCollections},
    {"shop-record", ShopRecord},
    {"shop-unlock", ShopUnlock},
    {"quality-settings", MissingQualitySettings},
    {"planet-started", PlanetStartTime},
    {"latest-version", LatestVersionText},
    {"always-written-records", AlwaysWrittenRecords},
};

}  // namespace

std::span<const SavegameRepairStep> SavegameRepairSteps() { return kSteps; }

void Savegame::Fix(const std::vector<std::string>& baseIds) {
  allBases = baseIds;
  for (const SavegameRepairStep& step : kSteps) step.apply(baseIds);
}

}  // namespace korvel

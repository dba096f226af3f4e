// Bought buildings and their records: towns, counts, upgrades, robot arms and nuclear plant levels.
#include "save/savegame.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "save/savegame_internal.h"

namespace korvel {

using engine::Log;
using savegame_detail::SatIncrement;

// Answers questions about bought buildings and changes their records in Data. The path runs from
// base ID to town, then to building kind, then to the record stored under its index, and a missing
// link gives an empty or default answer. Changes that have an event store the new value first and
// raise the event last, so listeners see the finished state. GetLoadedAmount is a read that can
// also write: asking for a resource not yet listed adds it with amount 0.
double BuildingModelData::GetLoadedAmount(ResourceType resource) {
  if (!ProductionT2) return 0;
  return static_cast<double>(ProductionT2->LoadedAmount.try_emplace(resource, 0).first->second);
}

// Counts the stored entries of the kind without looking into them, so a null record counts too.
int savegame_records::Town::GetBoughtBuildingCount(BuildingId id) const {
  auto it = BoughtBuildings.find(id);
  return it == BoughtBuildings.end() ? 0 : static_cast<int>(it->second.size());
}

// Returns false for a null record or an index already in use, and in the second case the record
// stored earlier stays.
bool savegame_records::Town::AddBuilding(BuildingId id, std::shared_ptr<BuildingModelData> modelData) {
  if (!modelData) return false;
  auto& records = BoughtBuildings[id];
  const int index = modelData->SavegameIndex;
  return records.try_emplace(index, std::move(modelData)).second;
}

const savegame_records::BuildingIdComparer savegame_records::BuildingIdComparer::Instance{};
const savegame_records::IntComparer savegame_records::IntComparer::Instance{};

// A building without an entry is at level 1, not 0. AddUpgradeLevel starts from the same 1, so the
// first upgrade stores and reports 2.
int Savegame::GetUpgradeLevel(BuildingId id) {
  if (!Data.BuildingUpgrades) return 1;
  auto it = Data.BuildingUpgrades->find(id);
  return it == Data.BuildingUpgrades->end() ? 1 : it->second;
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

int Savegame::GetBuildingCount(BuildingId id) {
  if (!Data.Bases) return 0;
  // Summed in 64 bits and cut to INT_MAX, so many towns cannot overflow the result.
  int64_t count = 0;
  for (const auto& [baseId, town] : *Data.Bases) {
    if (town) count += town->GetBoughtBuildingCount(id);
  }
  return static_cast<int>(std::min<int64_t>(count, INT_MAX));
}

// The result is keyed by each record's own SavegameIndex rather than by the key it is stored
// under. Null records are skipped, and of two records with the same SavegameIndex the later one
// remains.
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
    // Lists each key of Bases, even where the town pointer is null.
    for (const auto& [baseId, town] : *Data.Bases) ids.push_back(baseId);
  }
  return ids;
}

void Savegame::AddBuilding(const std::string& BaseID, BuildingId id, std::shared_ptr<BuildingModelData> modelData,
                           bool wasBought) {
  if (!modelData) return;
  std::shared_ptr<Town> town;
  if (Data.Bases) {
    auto it = Data.Bases->find(BaseID);
    if (it != Data.Bases->end()) town = it->second;
  }
  // Read before modelData is moved from below; the error text and the event both still need it.
  const int index = modelData->SavegameIndex;
  if (!town) {
    Log::Error("AddBuilding: the savegame has no town " + BaseID);
    return;
  }
  if (!town->AddBuilding(id, std::move(modelData))) {
    Log::Error("AddBuilding: " + BaseID + " already holds " + std::string(engine::EnumName(id)) + " " +
               std::to_string(index));
    return;
  }
  // The count already includes the new building: with two owned before, listeners get 3. Records
  // added without a purchase raise nothing.
  if (wasBought) OnBuildingBought.Raise(BaseID, id, index, town->GetBoughtBuildingCount(id));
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
  // The arm's state lives in the tier-2 production record, so a building without one is refused
  // and no event goes out.
  if (record == nullptr || !record->ProductionT2) {
    Log::Error("BuyRobotArm: no tier-2 record for " + baseId + " " + std::string(engine::EnumName(building)) + " " +
               std::to_string(savegameIndex));
    return;
  }
  record->ProductionT2->RobotArmBought = true;
  OnRobotArmBought.Raise(baseId, building, savegameIndex);
}

void Savegame::RaiseOnBuildingModelEnabled(const std::string& baseId, BuildingId buildingId, BuildingModel* model) {
  OnBuildingModelEnabled.Raise(baseId, buildingId, model);
}

void Savegame::AddUpgradeLevel(BuildingId id) {
  if (!Data.BuildingUpgrades) Data.BuildingUpgrades.emplace();
  int& level = Data.BuildingUpgrades->try_emplace(id, 1).first->second;
  SatIncrement(level);
  // Copied because level refers into the map, which a listener could change while the event runs.
  const int newLevel = level;
  OnUpgradeBought.Raise(id, newLevel);
}

// Works on the record it is handed and raises no event. The caller gets the new level, or nullopt
// when there is no record or it has no NPP part.
std::optional<int> Savegame::UpgradeEnergyRecord(BuildingModelData* record) {
  if (record == nullptr || !record->NPP) return std::nullopt;
  SatIncrement(record->NPP->Level);
  return record->NPP->Level;
}

}  // namespace korvel

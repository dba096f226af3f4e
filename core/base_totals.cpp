/*
 * Walks the bound planet's bases to answer questions about them. Energy, robot arms, production
 * buildings and unlocked ids come from one shared pass, Recompute, which a getter runs only when
 * it finds dirty_ set; the subscribed events merely set that flag, so a burst of purchases costs
 * one pass at the next query. Bug, offline storage and per-base figures and the merged model map
 * are worked out afresh at each call.
 */
#include "core/base_totals.h"

#include <algorithm>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "content/content_manager.h"
#include "core/korvel_system.h"
#include "core/planet_binding.h"
#include "engine/core/log.h"
#include "events/bug_farm_controller.h"
#include "save/savegame.h"

namespace korvel {

namespace {

// Calls visit for the occupied slots of the bug farms, passing over models without a saved record
// and empty slots. Whether a base is unlocked plays no part.
template <class F>
void ForEachFarmedBug(const std::vector<BaseController*>& bases, F&& visit) {
  for (BaseController* b : bases) {
    const auto& models = b->GetAllBuildingModels();
    auto it = models.find(BuildingId::BugFarm);
    if (it == models.end()) continue;
    for (BuildingModel* m : it->second) {
      BuildingModelData* record = m->Data();
      if (record == nullptr || !record->BugFarm) continue;
      for (const auto& [slot, bug] : record->BugFarm->Bugs) {
        if (bug) visit(*bug);
      }
    }
  }
}

}  // namespace

BaseTotals::BaseTotals(const PlanetBinding& planet, const KorvelSystem& system) : planet_(planet), system_(system) {}

// The handlers capture this and the Savegame events are static, so the subscriptions must not
// outlive this object.
void BaseTotals::Subscribe(engine::Event<BaseController*, bool>& baseEnabled) {
  auto dirty = [this] { dirty_ = true; };
  invalidation_ += Savegame::OnBuildingBought.Subscribe([dirty](const std::string&, BuildingId, int, int) { dirty(); });
  invalidation_ += Savegame::OnRobotArmBought.Subscribe([dirty](const std::string&, BuildingId, int) { dirty(); });
  invalidation_ +=
      Savegame::OnBuildingModelEnabled.Subscribe([dirty](const std::string&, BuildingId, BuildingModel*) { dirty(); });
  invalidation_ += Savegame::OnEnergyUpgradeBought.Subscribe([dirty](BuildingModel*, int) { dirty(); });
  invalidation_ += baseEnabled.Subscribe([dirty](BaseController*, bool) { dirty(); });
}

const std::vector<std::string>& BaseTotals::UnlockedBaseIDs() const {
  if (dirty_) Recompute();
  return unlockedBaseIds_;
}

bool BaseTotals::IsBaseUnlocked(const std::string& baseId) const {
  const auto& ids = UnlockedBaseIDs();
  return std::find(ids.begin(), ids.end(), baseId) != ids.end();
}

int BaseTotals::GetBaseProductionBuildingCount(const std::string& baseId) const {
  BaseController* b = planet_.GetBase(baseId);
  return b != nullptr ? b->GetProductionBuildingCount() : 0;
}

// Clearing the flag first lets an event raised during the pass mark the totals stale again, and
// keeps a getter called from inside it from starting another pass.
void BaseTotals::Recompute() const {
  dirty_ = false;
  unlockedBaseIds_.clear();
  robotArms_ = 0;
  productionBuildings_ = 0;
  const std::vector<BaseController*>& bases = planet_.GetAllBases();
  for (BaseController* b : bases) {
    if (b->isUnlocked()) {
      unlockedBaseIds_.push_back(b->BaseID);
      robotArms_ += b->GetAmountOfAllEnabledRobotArms();
    }
    // Counted outside the unlocked test, so this total takes in locked bases too, unlike the robot
    // arms.
    productionBuildings_ += b->GetProductionBuildingCount();
  }
  energy_ = 0;
  PlanetSceneSystem* planet = planet_.GetCurrentPlanet();
  ContentManager* c = system_.content();
  if (planet == nullptr || c == nullptr) return;
  auto provision = [c](BuildingId id) {
    const BuildingDefinition* def = c->GetBuilding(id);
    return def != nullptr ? def->EnergyProvision : 0;
  };
  int64_t p = 0;
  if (planet->EnergyUsage == EnergyUsageType::SolarPanels) {
    p = static_cast<int64_t>(Savegame::GetBuildingCount(BuildingId::SolarPanels)) * provision(BuildingId::SolarPanels);
  } else {
    ResearchEffectManager* r = system_.research();
    const auto& models = GetAllBuildingModelsFromAllBases();
    for (BuildingId plant : {BuildingId::NuclearPowerPlant, BuildingId::NuclearSubPlant}) {
      auto it = models.find(plant);
      if (it == models.end()) continue;
      // Each plant gives its type's provision plus an extra for its own level: two plants at 100
      // with extras of 0 and 30 add 2 * 100 + 0 + 30 = 230.
      p += static_cast<int64_t>(it->second.size()) * provision(plant);
      for (BuildingModel* m : it->second) p += r != nullptr ? r->GetEnergyProvisionFromLevel(m, false) : 0;
    }
  }
  // Only unlocked bases add domes and subtract usage. The result may go below zero: 200 from
  // plants, one dome giving 50 and a usage of 300 leave -50.
  for (BaseController* b : bases) {
    if (!b->isUnlocked()) continue;
    p += static_cast<int64_t>(provision(BuildingId::Dome)) *
         static_cast<int64_t>(b->GetEnabledBuildings(BuildingId::Dome).size());
    p -= b->GetEnergyUsage();
  }
  energy_ = static_cast<int32_t>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
}

int32_t BaseTotals::GetAvailableEnergy() const {
  if (dirty_) Recompute();
  return energy_;
}

int32_t BaseTotals::GetTotalProductionBuildingCount() const {
  if (dirty_) Recompute();
  return productionBuildings_;
}

int32_t BaseTotals::GetTotalAmountOfBoughtRobotArms() const {
  if (dirty_) Recompute();
  return robotArms_;
}

// Lists are emptied, not erased, so their memory serves the next fill. A recompute may refill this
// same map, so don't walk the result while asking for a cached total.
const BaseTotals::BuildingModelsById& BaseTotals::GetAllBuildingModelsFromAllBases() const {
  for (auto& [id, list] : allBuildingModels_) list.clear();
  for (BaseController* b : planet_.GetAllBases()) {
    for (const auto& [id, models] : b->GetAllBuildingModels()) {
      auto& list = allBuildingModels_[id];
      list.insert(list.end(), models.begin(), models.end());
    }
  }
  // Types without a model lose their key, so finding a type means at least one model. The keys are
  // gathered first because erasing inside the loop could invalidate its iterator.
  std::vector<BuildingId> empty;
  for (const auto& [id, list] : allBuildingModels_) {
    if (list.empty()) empty.push_back(id);
  }
  for (BuildingId id : empty) allBuildingModels_.erase(id);
  return allBuildingModels_;
}

BugFarmController* BaseTotals::GetBugFarmWithFreeSlot() const {
  // The farms' own search: the active base first, then every base in planet order.
  return BugFarmController::FindWithFreeSlot();
}

int32_t BaseTotals::GetBugsInFarmsCount() const {
  if (!planet_.IsPlanetLoaded()) return 0;
  int32_t count = 0;
  ForEachFarmedBug(planet_.GetAllBases(), [&count](const BugStats&) { ++count; });
  return count;
}

int32_t BaseTotals::GetBugMaxLevel() const {
  int32_t level = 0;
  ForEachFarmedBug(planet_.GetAllBases(), [&level](const BugStats& bug) { level = std::max(level, bug.Level); });
  return level;
}

// 999 stands for no bug found and is turned into 0: levels 3 and 7 give 3, empty farms give 0.
// Real levels are taken to stay below 999.
int32_t BaseTotals::GetBugMinLevel() const {
  int32_t level = 999;
  ForEachFarmedBug(planet_.GetAllBases(), [&level](const BugStats& bug) { level = std::min(level, bug.Level); });
  return level == 999 ? 0 : level;
}

// Sums building and bought steps, then multiplies once at the end: an increase of 10 at level 2
// plus 4 bought levels of 5 gives (20 + 20) * 3 = 120.
engine::OrderedMap<ResourceType, int32_t> BaseTotals::GetOfflineStorageSizes() const {
  engine::OrderedMap<ResourceType, int32_t> result;
  ContentManager* c = system_.content();
  if (c != nullptr) {
    for (BaseController* b : planet_.GetAllBases()) {
      if (!b->isUnlocked()) continue;
      for (const auto& [id, level] : b->getAllBuildingLevels()) {
        const BuildingDefinition* def = c->GetBuilding(id);
        if (def == nullptr || !def->OfflineStorageIncrease) continue;
        for (const auto& [r, increase] : *def->OfflineStorageIncrease) result[r] += increase * level;
      }
    }
  }
  if (Savegame::Data.BoughtOfflineStorage) {
    const int perLevel = c != nullptr ? c->ServerConfig().OfflineStorageIncreasePerLevelBought : 0;
    for (const auto& [r, levels] : *Savegame::Data.BoughtOfflineStorage) result[r] += perLevel * levels;
  } else {
    engine::Log::Milestone("Savegame does not have bought offline storage..??");
  }
  for (auto& [r, v] : result) v *= kOfflineStorageFactor;
  return result;
}

// Full means that no produced resource has room left: with storage of 100 and 50, production of
// 120 and 40 is not full because 40 < 50, while 120 and 50 is. Resources without a storage entry
// don't hold the answer back, and ammonia or oil alone never count as full.
bool BaseTotals::IsStorageFull(const engine::OrderedMap<ResourceType, int32_t>& storage,
                               const ResourceAmounts& production) {
  const bool producesSomething = std::any_of(production.begin(), production.end(), [](const auto& e) {
    return e.second >= 1 && e.first != ResourceType::Ammonia && e.first != ResourceType::Oil;
  });
  if (!producesSomething) return false;
  for (const auto& [r, amount] : production) {
    if (amount <= 0) continue;
    auto s = storage.find(r);
    if (s != storage.end() && amount < s->second) return false;
  }
  return true;
}

}  // namespace korvel

/*
 * Estimates what the bases produced while the game was away, as rates per second multiplied by a
 * capped span instead of a replay of the cycles. CalculateOfflineProd drives it: tank inflow,
 * source rates, pipes and belts base by base, then the tier 2 step, and last the totals and tank
 * fills. The steps share member maps, above all sourceItemValuesPerPiece, tankStorageAvailable and
 * availablePerSecond_, and each step reads what earlier ones left there, so their order is part of
 * the result. SavedOilTank, also defined here, stands in for a tank that has no live controller.
 */
#include "bases/offline_production.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/offline_links.h"
#include "bases/research_effect_manager.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/data/enum_traits.h"
#include "engine/data/numbers.h"

namespace korvel {

namespace {

// Units per second of `value` every `duration` seconds; a cycle of no length (or a broken number)
// yields nothing rather than an unbounded or NaN rate.
double PerCycle(double value, double duration) {
  // The negated comparison also rejects a NaN duration, which a plain duration <= 0 test would let
  // through.
  if (!(duration > 0) || !std::isfinite(duration) || !std::isfinite(value)) return 0;
  const double r = value / duration;
  // Two finite numbers can still overflow when the duration is tiny, so the quotient is checked as
  // well.
  return std::isfinite(r) ? r : 0;
}

// x per second of a span; a span of no length moves nothing.
double PerSecond(double x, double seconds) { return seconds > 0 && std::isfinite(x) ? x / seconds : 0; }

std::string Name(ResourceType r) { return std::string(engine::EnumName(r)); }

// Sets the research manager's global duration factor for one computation and always sets it back.
class DurationFactorScope {
 public:
  // When inactive, the pointer stays null and neither the constructor nor the destructor touches
  // the research manager.
  DurationFactorScope(ResearchEffectManager* research, bool active, float factor)
      : research_(active ? research : nullptr) {
    if (research_ != nullptr) research_->SetGlobalDurationFactor(factor);
  }
  // Runs on each way out of the computation, so the offline factor does not leak into the
  // durations that live play reads from the same manager.
  ~DurationFactorScope() {
    if (research_ != nullptr) research_->ResetGlobalDurationFactor();
  }
  // A copy would reset the factor a second time, possibly while the first scope still needs it.
  DurationFactorScope(const DurationFactorScope&) = delete;
  DurationFactorScope& operator=(const DurationFactorScope&) = delete;

 private:
  ResearchEffectManager* research_;
};

BuildingModel* ModelOf(engine::Component* c) { return c != nullptr ? c->GetComponent<BuildingModel>() : nullptr; }

}  // namespace

// ---- SavedOilTank ------------------------------------------------------------------------------

double SavedOilTank::GetStoredAmount() {
  // Reading leaves the save record as it is: a tank without an OilTank entry counts as empty, and
  // only SetFillAmount creates the entry.
  BuildingModelData* data = tank_ != nullptr ? tank_->Data() : nullptr;
  return data != nullptr && data->OilTank ? static_cast<double>(data->OilTank->Fill) : 0.0;
}

// For example, a main tank of 1000 with two extensions of 250 holds 1500. Null extensions are
// skipped, and a null tank adds 0.
double SavedOilTank::TotalCapacity() {
  double total = tank_ != nullptr ? tank_->GetStorageCapacity() : 0.0;
  for (BuildingModel* e : extensions_) {
    if (e != nullptr) total += e->GetStorageCapacity();
  }
  return total;
}

// With a capacity of 1500, an amount of 1720.9 is stored as 1500 and one of -150 as 0. Callers
// rely on this clamp and pass the plain sum of old fill and net flow. Without a data record the
// call does nothing.
void SavedOilTank::SetFillAmount(double amount) {
  BuildingModelData* data = tank_ != nullptr ? tank_->Data() : nullptr;
  if (data == nullptr) return;
  if (!data->OilTank) data->OilTank = std::make_shared<OilTankMonitorData>();
  const int32_t capacity = engine::FloatToInt32(TotalCapacity());
  data->OilTank->Fill = std::max(0, std::min(capacity, engine::FloatToInt32(amount)));
}

// ---- OfflineProduction -------------------------------------------------------------------------

void OfflineProduction::describe(engine::Fields& f) { f("verbose", verbose); }

void OfflineProduction::Start() { FetchManagers(); }

// Refreshes the raw pointers content and researchEffects from the held references. If either is
// missing, both are taken anew from the game context. CalculateOfflineProd calls this before each
// computation, so it does not depend on Start having run.
bool OfflineProduction::FetchManagers() {
  content = contentRef_.get();
  researchEffects = researchRef_.get();
  if (content != nullptr && researchEffects != nullptr) return true;
  // Without a central system: the store's own instance and no production numbers.
  content = Game().Content();
  researchEffects = Game().Research();
  contentRef_ = content;
  researchRef_ = researchEffects;
  return content != nullptr && researchEffects != nullptr;
}

// Averages a rate over a span of which the share ab was boosted. With r = 10, ab = 0.25 and a
// boost factor of 2 the result is 7.5 + 5 = 12.5. With ab = 0 the rate comes back unchanged. Apply
// it once per flow, or the boost counts twice.
double OfflineProduction::MixRate(double r, float ab) const {
  const float keep = 1.0f - ab;
  return r * static_cast<double>(keep) + r * static_cast<double>(ab) * static_cast<double>(boostFactor_);
}

// The same mix for a cycle length, where the boosted part gets shorter: d = 10, ab = 0.25 and
// factor 2 give 7.5 + 1.25 = 8.75. The division relies on boostFactor_ being positive, which
// CalculateOfflineProd ensures.
float OfflineProduction::MixDuration(float d, float ab) const { return (1.0f - ab) * d + (d * ab) / boostFactor_; }

// Gives the part of the span, from 0 to 1, that lies before the boost's end, counting the boost as
// running from the start of the span. Away for 8 hours with the boost ending 2 hours after leaving
// gives 0.25. A boost that ends after now would exceed 1 and is clamped.
float OfflineProduction::AdBoostShare(engine::DateTime now, engine::TimeSpan span, engine::DateTime boostEnd) {
  const double total = span.TotalSeconds();
  if (!(total > 0)) return 0.0f;  // no span: no share, and no division by 0
  const engine::DateTime start = now - span;
  if (!(boostEnd > start)) return 0.0f;
  const double b = (boostEnd - start).TotalSeconds();
  if (!(b > 0)) return 0.0f;
  const float share = static_cast<float>(b) / static_cast<float>(total);
  return std::clamp(share, 0.0f, 1.0f);
}

// Returns whole amounts per resource. withOfflineFactor applies the offline speed and the ad
// boost, limitToStorage caps the result by storage sizes, and changeStorages lets the run write
// new fill levels into the oil tanks. With changeStorages off, the pipe and tank steps leave the
// fills alone.
ResourceAmounts OfflineProduction::CalculateOfflineProd(engine::TimeSpan offlineTime, bool withOfflineFactor,
                                                        bool limitToStorage, bool changeStorages) {
  ResourceAmounts result;
  const GameContext& game = Game();
  if (!FetchManagers() || game.system == nullptr) {
    engine::Log::Error("Offline production without content, production numbers or central system");
    return result;
  }
  const RemoteConfig& cfg = content->ServerConfig();
  // A missing or broken factor becomes 1, which makes a boost have no effect and keeps MixDuration
  // from dividing by 0.
  boostFactor_ = cfg.AdBoostSpeedFactor > 0 && std::isfinite(cfg.AdBoostSpeedFactor) ? cfg.AdBoostSpeedFactor : 1.0f;

  // The offline speed scales every cycle duration; a factor that gives no finite duration means
  // nothing runs offline.
  float durationFactor = 1.0f;
  bool speedUsable = true;
  if (withOfflineFactor) {
    // A factor of 0.5 gives 2, so cycles last twice as long and output halves. A factor of 0 gives
    // infinity, which the next check turns into an unusable speed.
    durationFactor = 1.0f / cfg.OfflineProductionFactor;
    speedUsable = durationFactor > 0 && std::isfinite(durationFactor);
    if (!speedUsable) {
      engine::Log::Error("Offline production factor " + std::to_string(cfg.OfflineProductionFactor) +
                         " gives no usable cycle length; nothing is produced offline");
    }
  }
  // Must exist before the first duration is read and live until the function returns. It has to be
  // a named object, since a temporary would reset the factor at once.
  DurationFactorScope factorScope(researchEffects, withOfflineFactor && speedUsable, durationFactor);

  // These maps are members and still hold the previous computation; most steps only add to them or
  // overwrite single keys.
  sourceItemValuesPerPiece.clear();
  tankStorageAvailable.clear();
  availablePerSecond_.clear();

  double s = std::min(offlineTime.TotalSeconds(), cfg.MaxOfflineTime);
  // Also catches a NaN span. The steps still run with s = 0, where PerSecond yields 0 instead of
  // dividing by it.
  if (!(s > 0) || !speedUsable) s = 0;
  if (verbose) engine::Log::Info("Calculating offline production for " + std::to_string(s));

  bases_.clear();
  if (Savegame::Data.Bases) {
    for (const auto& [baseId, town] : *Savegame::Data.Bases) {
      (void)town;
      // Only bases with a controller take part. The search for duplicates keeps a controller that
      // answers to two saved ids from being counted twice.
      BaseController* b = game.GetBase(baseId);
      if (b != nullptr && std::find(bases_.begin(), bases_.end(), b) == bases_.end()) bases_.push_back(b);
    }
  }

  // With a share of 0 both mixes return their input, so a run without the offline factor ignores
  // the ad boost.
  float ab = 0.0f;
  if (withOfflineFactor) ab = AdBoostShare(game.Now(), offlineTime, Savegame::Data.AdBoostActive);

  // Tank inflow must be known before the pipes draw on it, and the average bug value before
  // GetBugFarmProduction reads it. The source rates of all bases come before any pipe or belt,
  // because insert_or_assign would wipe out what had already been delivered to a base.
  CalcTankStorage(bases_, ab);
  GetAverageBugFarmProductionValue(sourceItemValuesPerPiece);
  for (BaseController* b : bases_) {
    availablePerSecond_.insert_or_assign(b->BaseID, GetT1ProductionPerSecond(b->BaseID, sourceItemValuesPerPiece, ab));
  }

  // Pipes into a base, then the base's connector belts, base by base.
  for (BaseController* b : bases_) {
    // Pipes go first so that the base's own belts can carry on the oil that has just arrived. In
    // the same way, a base's belts see what the belts of earlier bases in bases_ have sent to it.
    CalcConnectorPipes(*b, s, availablePerSecond_, changeStorages, ab);
    // Holds plain pointers to a belt and to the ratios inside its save record. They are used right
    // after collecting, within the same pass of the loop.
    struct Pending {
      OfflineConnectorBelt* belt;
      const engine::OrderedMap<ResourceType, float>* ratios;
    };
    // Collected first: the models map is shared and must not be walked while a belt step runs.
    std::vector<Pending> belts;
    for (const auto& [id, models] : b->GetAllBuildingModels()) {
      if (id != BuildingId::ConnectorBelt && id != BuildingId::ConnectorBeltSD) continue;
      for (BuildingModel* m : models) {
        BuildingModelData* data = m->Data();
        if (data == nullptr || !data->Connector) continue;
        if (id == BuildingId::ConnectorBelt) {
          auto* twoWay = m->GetComponent<OfflineTwoWayConnector>();
          if (twoWay == nullptr) {
            // The flag is shared by both kinds of belt, so one message is logged and later missing
            // links are skipped silently.
            if (!loggedMissingLinks_)
              engine::Log::Info("Two-way connector without its belts: " + m->gameObject()->name());
            loggedMissingLinks_ = true;
            continue;
          }
          // A two-way connector counts as two independent belts, each with its own set of ratios.
          if (OfflineConnectorBelt* d1 = twoWay->OfflineD1()) belts.push_back({d1, &data->Connector->SwitchRatios});
          if (OfflineConnectorBelt* d2 = twoWay->OfflineD2()) belts.push_back({d2, &data->Connector->SwitchRatiosD2});
        } else {
          auto* belt = m->GetComponent<OfflineConnectorBelt>();
          if (belt == nullptr) {
            if (!loggedMissingLinks_)
              engine::Log::Info("Connector belt without its controller: " + m->gameObject()->name());
            loggedMissingLinks_ = true;
            continue;
          }
          belts.push_back({belt, &data->Connector->SwitchRatios});
        }
      }
    }
    for (const Pending& p : belts) CalcConnectorBelt(*p.belt, *p.ratios, availablePerSecond_, ab);
  }

  // Runs after the belts of all bases, so it works on the rates that remain once transport between
  // bases is settled.
  CalcTier2Buildings(bases_, s, availablePerSecond_, changeStorages, ab);

  ResourceAmounts totals;
  for (const auto& [baseId, rates] : availablePerSecond_) {
    for (const auto& [r, v] : rates) {
      // Written as a negation so that NaN is caught along with negative rates; such an entry is
      // left out of the totals.
      if (!(v >= 0)) {
        engine::Log::Error("THIS SHOULD NOT HAPPEN!! " + Name(r) + " has availability of " + std::to_string(v));
        continue;
      }
      // Rounded down per base before adding: two bases with 10.6 each give 20, not 21. With 0.0 as
      // the first argument, std::max also turns a NaN into 0.
      const double amount = std::max(0.0, std::floor(AmountAfterTier2(baseId, r, s)));
      int64_t& total = totals[r];
      total = engine::SatAdd(total, engine::FloatToInt64(amount));
    }
  }

  // Comes after the pipes, which have by then taken their share out of tankStorageAvailable.
  for (BaseController* b : bases_) FillOilTanks(*b, s, changeStorages);

  const engine::OrderedMap<ResourceType, int32_t> sizes =
      limitToStorage ? game.GetOfflineStorageSizes() : engine::OrderedMap<ResourceType, int32_t>{};
  std::string line = "Offline production: ";
  for (const auto& [r, total] : totals) {
    int64_t amount = total;
    // Oil and ammonia pass uncapped. Any other resource is cut to its storage size, so 500
    // produced with room for 300 gives 300, and a resource without a size entry gives 0.
    if (limitToStorage && r != ResourceType::Oil && r != ResourceType::Ammonia) {
      auto it = sizes.find(r);
      amount = it != sizes.end() ? std::min<int64_t>(total, it->second) : 0;
    }
    result.insert_or_assign(r, amount);
    line += Name(r) + ": " + std::to_string(amount) + " \n";
  }
  engine::Log::Info(line);
  return result;
}

// ---- sources -----------------------------------------------------------------------------------

OfflineProduction::Rates OfflineProduction::GetT1ProductionPerSecond(const std::string& baseId,
                                                                     Rates& sourceItemValuesPerPiece_,
                                                                     float adBoostPercentage) {
  // Sums the unboosted rate of each source building under its product and mixes the boost in here,
  // once. The three production methods it calls must therefore return plain rates.
  Rates m;
  BaseController* base = Game().GetBase(baseId);
  if (base == nullptr || content == nullptr) return m;
  for (const auto& [id, models] : base->GetAllBuildingModels()) {
    const BuildingDefinition* def = content->GetBuilding(id);
    if (def == nullptr) continue;
    for (BuildingModel* model : models) {
      double p = 0;
      // Buildings that pump into a tank are left out here because CalcTankStorage counts them;
      // their oil reaches the rates only through a pipe.
      if (def->Type == BuildingType::ProductionTier1 && !def->TankStorage) {
        p = GetProductionOfT1Building(*model, sourceItemValuesPerPiece_);
      } else if (def->Type == BuildingType::ProductionHarvester) {
        p = GetHarvesterProduction(*model);
      } else if (def->Type == BuildingType::ProductionBugFarm) {
        p = GetBugFarmProduction(*model);
      } else {
        continue;
      }
      const ProductionRecipeDefinition* recipe = model->GetActiveRecipe();
      if (recipe == nullptr) continue;
      // Creates the entry even when the building yields nothing, so a product with an active
      // recipe is listed with rate 0.
      double& rate = m[recipe->ProducedItem];
      if (p > 0) rate += MixRate(p, adBoostPercentage);
    }
  }
  return m;
}

// Besides returning the rate, this records the amount made per cycle, which CalcConnectorBelt
// later uses as the size of one carried item. If several buildings make the same product, the last
// one visited sets the value.
double OfflineProduction::GetProductionOfT1Building(BuildingModel& model, Rates& sourceItemValuesPerPiece_) {
  const ProductionRecipeDefinition* recipe = model.GetActiveRecipe();
  if (recipe == nullptr || researchEffects == nullptr) return 0;
  const int v = researchEffects->GetTotalProductionValue(model.ID, recipe->ID, model.BaseID, false);
  sourceItemValuesPerPiece_.insert_or_assign(recipe->ProducedItem, static_cast<double>(v));
  const float d = researchEffects->GetProductionDuration(model.ID, recipe->ID, model.BaseID, true);
  return static_cast<double>(static_cast<float>(PerCycle(static_cast<float>(v), d)));
}

// All slots share one trip. With 3 slots, 50 per load and a duration of 20, a trip brings 150 in 3
// * 20 + 16 = 76 seconds, about 1.97 per second. With no slots the load is 0 and so is the rate.
double OfflineProduction::GetHarvesterProduction(BuildingModel& model) {
  const ProductionRecipeDefinition* recipe = model.GetActiveRecipe();
  if (recipe == nullptr || researchEffects == nullptr) return 0;
  const int v = researchEffects->GetTotalProductionValue(model.ID, recipe->ID, model.BaseID, false);
  sourceItemValuesPerPiece.insert_or_assign(recipe->ProducedItem, static_cast<double>(v));
  const int n = researchEffects->GetHarvesterSlotCount(&model);
  const float d = researchEffects->GetProductionDuration(model.ID, recipe->ID, model.BaseID, true);
  const int32_t load = engine::FloatToInt32(static_cast<double>(n) * static_cast<double>(v));
  // n loads every n collection cycles plus the fixed 16 seconds of driving.
  const float cycle = d * static_cast<float>(n) + 16.0f;
  return static_cast<double>(static_cast<float>(PerCycle(static_cast<float>(load), cycle)));
}

// Averages over the bugs of all farms in all bases, so bugs yielding 10, 20 and 30 count as 20
// each. The result goes into the per-piece map, where it serves both the farms' rates and the belt
// limit.
void OfflineProduction::GetAverageBugFarmProductionValue(Rates& sourceItemValuesPerPiece_) {
  int64_t sum = 0;
  int count = 0;
  ResourceType product = ResourceType::Exoskeleton;
  if (researchEffects != nullptr) {
    for (BaseController* base : Game().GetAllBases()) {
      if (base == nullptr) continue;
      const auto& models = base->GetAllBuildingModels();
      auto it = models.find(BuildingId::BugFarm);
      if (it == models.end()) continue;
      for (BuildingModel* farm : it->second) {
        BuildingModelData* data = farm->Data();
        if (data == nullptr || !data->BugFarm) continue;
        if (const ProductionRecipeDefinition* recipe = farm->GetActiveRecipe()) product = recipe->ProducedItem;
        for (const auto& [slot, bug] : data->BugFarm->Bugs) {
          (void)slot;
          if (!bug) continue;
          sum = engine::SatAdd(sum, researchEffects->GetProductionFromBugLevel(bug->Level, farm));
          ++count;
        }
      }
    }
  }
  // No bug in any farm: the per-bug value is 0 (no farm yields anything, and a belt carrying the
  // product has no capacity) instead of 0 / 0. Recorded under the farms' own product, the key
  // GetBugFarmProduction reads.
  const float average = count > 0 ? static_cast<float>(sum) / static_cast<float>(count) : 0.0f;
  sourceItemValuesPerPiece_.insert_or_assign(product, static_cast<double>(average));
}

// Each occupied slot adds the average bug value per cycle, whatever that bug's own level. Five
// bugs at an average of 20 and a duration of 40 give 2.5 per second.
// GetAverageBugFarmProductionValue has to run first, or the value is not found and the farm yields
// 0.
double OfflineProduction::GetBugFarmProduction(BuildingModel& model) {
  const ProductionRecipeDefinition* recipe = model.GetActiveRecipe();
  BuildingModelData* data = model.Data();
  if (recipe == nullptr || data == nullptr || !data->BugFarm || researchEffects == nullptr) return 0;
  const float d = researchEffects->GetProductionDuration(model.ID, recipe->ID, model.BaseID, true);
  auto it = sourceItemValuesPerPiece.find(recipe->ProducedItem);
  const double perBug = it != sourceItemValuesPerPiece.end() ? it->second : 0.0;
  double rate = 0;
  for (const auto& [slot, bug] : data->BugFarm->Bugs) {
    (void)slot;
    if (bug) rate += PerCycle(perBug, d);
  }
  return rate;
}

// ---- oil ---------------------------------------------------------------------------------------

void OfflineProduction::CalcTankStorage(const std::vector<BaseController*>& bases, float adBoostPercentage) {
  if (content == nullptr || researchEffects == nullptr) return;
  for (BaseController* base : bases) {
    // Creates the base's entry even if nothing there pumps; the inner map then simply lacks the
    // resource.
    Rates& tank = tankStorageAvailable[base->BaseID];
    for (const auto& [id, models] : base->GetAllBuildingModels()) {
      const BuildingDefinition* def = content->GetBuilding(id);
      if (def == nullptr || !def->TankStorage || def->Type != BuildingType::ProductionTier1) continue;
      for (BuildingModel* model : models) {
        const ProductionRecipeDefinition* recipe = model->GetActiveRecipe();
        if (recipe == nullptr) continue;
        const int v = researchEffects->GetTotalProductionValue(model->ID, recipe->ID, model->BaseID, false);
        const float d = researchEffects->GetProductionDuration(model->ID, recipe->ID, model->BaseID, true);
        // The boost enters through the shorter cycle, so this inflow must not go through MixRate
        // again.
        const float a = MixDuration(d, adBoostPercentage);
        tank[recipe->ProducedItem] += static_cast<double>(static_cast<float>(PerCycle(static_cast<float>(v), a)));
      }
    }
  }
}

// Turns the oil drawn by each pipe that ends at this base into an available rate here, and lowers
// the inflow left at the tank's base by the same amount. When storages may change, it also writes
// the tank's new fill.
void OfflineProduction::CalcConnectorPipes(BaseController& theBase, double seconds,
                                           BaseRates& currentProductionAvailable, bool changeStorages,
                                           float boostedPercentage) {
  if (researchEffects == nullptr) return;
  for (const engine::Ref<engine::Component>& ref : theBase.GetPipesConnectingToHere()) {
    engine::Component* pipe = ref.get();
    BuildingModel* model = ModelOf(pipe);
    if (model == nullptr || model->Data() == nullptr) {
      engine::Log::Info("Skipping connector pipe because model is not initialized. " +
                        (pipe != nullptr ? pipe->gameObject()->name() : std::string("(gone)")));
      continue;
    }
    auto* link = pipe->GetComponent<OfflineConnectorPipe>();
    OfflineOilTank* tank = link != nullptr ? link->OfflineMainTank() : nullptr;
    const ProductionRecipeDefinition* recipe = model->GetActiveRecipe();
    if (tank == nullptr || recipe == nullptr) {
      engine::Log::Info("Skipping connector pipe without tank or recipe. " + pipe->gameObject()->name());
      continue;
    }
    const ResourceType k = recipe->ProducedItem;
    BuildingModel* tankModel = tank->TankModel();
    const std::string tb = tankModel != nullptr ? tankModel->BaseID : std::string();

    double in = 0;
    auto tankIt = tankStorageAvailable.find(tb);
    // The inflow is looked up under the tank's base, not under the base that receives the oil.
    // Without an entry, the pipe can only drain what is stored.
    if (tankIt != tankStorageAvailable.end()) {
      auto e = tankIt->second.find(k);
      if (e != tankIt->second.end()) in = e->second;
    }
    // The pipe's own rate, boosted like the jacks that fill its tank: the boost is mixed in here
    // once, and the delivered oil is not mixed again. No anomaly bonus: an anomaly runs in game
    // time, which stands still while the game is away.
    const int v = researchEffects->GetTotalProductionValue(model->ID, recipe->ID, model->BaseID, false);
    const double r = MixRate(static_cast<float>(PerCycle(static_cast<float>(v), model->GetProductionDuration(true))),
                             boostedPercentage);
    // Positive while the tank gains oil, negative while the pipe draws more than flows in.
    const double diff = in - r;
    const double stored = std::max(0.0, tank->GetStoredAmount());

    // What the pipe delivers over the span. While the tank fills (or holds steady) the pipe runs
    // at its own rate throughout. While it drains, it empties at r - in (the jacks keep filling
    // it), so the pipe runs at r until then and at the inflow afterwards: no oil is lost.
    double out = 0;
    if (seconds > 0) {
      // The small tolerance sends a nearly balanced tank down this branch, so the division below
      // never sees a difference close to 0.
      if (diff >= -kNoFlow) {
        out = r * seconds;
      } else {
        // With inflow 2, pipe rate 5, 30 stored and 60 seconds, the tank is empty after 30 / 3 =
        // 10 seconds. The pipe delivers 10 * 5 + 50 * 2 = 150, which is exactly the 30 stored plus
        // the 120 that flowed in.
        const double t = stored / (r - in);
        out = std::min(t, seconds) * r + in * std::max(0.0, seconds - t);
      }
    }
    // The sum may fall below 0 or exceed the capacity; SetFillAmount holds it in range. In the
    // draining case above, -3 * 60 + 30 = -150 ends as an empty tank.
    if (changeStorages && seconds > 0) tank->SetFillAmount(diff * seconds + stored);

    if (tankIt != tankStorageAvailable.end()) {
      auto e = tankIt->second.find(k);
      // Leaves only the unused inflow, so another pipe on the same tank cannot deliver it again. A
      // draining pipe also uses stored oil and would push the value below 0, hence the floor.
      if (e != tankIt->second.end()) e->second = std::max(0.0, e->second - PerSecond(out, seconds));
    }
    // Gives belts an item size for piped oil. Without it their limit would be 0 and they would
    // carry none; a value set earlier by a producing building is kept.
    if (!sourceItemValuesPerPiece.contains(k)) sourceItemValuesPerPiece.insert_or_assign(k, static_cast<double>(v));
    currentProductionAvailable[theBase.BaseID][k] += PerSecond(out, seconds);
  }
}

// Adds the inflow to the tank of a base that has exactly one main tank and no connector pipe of
// its own. Tanks served by a pipe get their fill, inflow included, in CalcConnectorPipes, so
// adding it here too would count it twice.
void OfflineProduction::FillOilTanks(BaseController& theBase, double seconds, bool changeStorages) {
  // A computation asked not to change storages leaves the tanks as they are.
  if (!changeStorages || content == nullptr) return;
  const auto& models = theBase.GetAllBuildingModels();
  auto tanks = models.find(BuildingId::OilTankMain);
  if (tanks == models.end() || tanks->second.size() != 1) return;
  auto pipes = models.find(BuildingId::ConnectorPipe);
  if (pipes != models.end() && !pipes->second.empty()) return;
  BuildingModel* tankModel = tanks->second.front();
  const BuildingDefinition* def = content->GetBuilding(BuildingId::OilTankMain);
  auto inflow = tankStorageAvailable.find(theBase.BaseID);
  if (def == nullptr || inflow == tankStorageAvailable.end()) return;
  auto entry = inflow->second.find(def->TankResource);
  if (entry == inflow->second.end()) return;
  const double add = entry->second * seconds;

  std::vector<BuildingModel*> extensions;
  auto ext = models.find(BuildingId::OilTankExtension);
  if (ext != models.end()) extensions = ext->second;
  // A live controller is preferred, and the save record is written directly only when there is
  // none. Either way the fill is held to the tank's capacity.
  if (auto* live = tankModel->GetComponent<OfflineOilTank>()) {
    live->SetFillAmount(live->GetStoredAmount() + add);
  } else {
    SavedOilTank saved(tankModel, std::move(extensions));
    saved.SetFillAmount(saved.GetStoredAmount() + add);
  }
}

// ---- connector belts ---------------------------------------------------------------------------

void OfflineProduction::CalcConnectorBelt(OfflineConnectorBelt& belt,
                                          const engine::OrderedMap<ResourceType, float>& switchRatios,
                                          BaseRates& availablePerSecond, float adBoostedPercentage) {
  // Moves part of each carried resource's rate from the source base to the connected base. The
  // source entry is lowered at once, so a later belt from the same base sees only what is left.
  BaseController* source = belt.OfflineSourceBase();
  BaseController* target = belt.OfflineConnectedBase();
  if (source == nullptr || target == nullptr) return;
  for (ResourceType k : belt.GetTransportedResources()) {
    auto ratioIt = switchRatios.find(k);
    // The negated test skips zero, negative and NaN ratios alike.
    if (ratioIt == switchRatios.end() || !(ratioIt->second > 0)) continue;
    auto srcBase = availablePerSecond.find(source->BaseID);
    if (srcBase == availablePerSecond.end()) continue;
    auto srcIt = srcBase->second.find(k);
    if (srcIt == srcBase->second.end()) continue;
    const float ratio = ratioIt->second;
    auto piece = sourceItemValuesPerPiece.find(k);
    // One item per second at most (more while boosted).
    const double cap = MixRate(piece != sourceItemValuesPerPiece.end() ? piece->second : 0.0, adBoostedPercentage);
    double rate = std::min(srcIt->second, cap);
    if ((k == ResourceType::PurpleCrystal || k == ResourceType::BlueCrystal) && ratio > 0.5f) {
      rate *= static_cast<double>(0.7f);
    }
    // With 12 per second at the source, an item size of 10, no boost and a ratio of 0.25, the belt
    // moves 2.5 and leaves 9.5. For the two crystals at a ratio of 0.8 the limit of 10 first drops
    // to 7, so 5.6 is moved.
    const double moved = rate * static_cast<double>(ratio);
    srcIt->second -= moved;
    // Looked up after the source entry is written: adding the target's map may move the others.
    availablePerSecond[target->BaseID][k] += moved;
  }
}

// ---- conveyor order ----------------------------------------------------------------------------

std::vector<BuildingModel*> OfflineProduction::OrderBuildingsByMainConveyor(BaseController& theBase) {
  // Without an order manager the list is empty, so callers must not expect all of the base's
  // buildings in it.
  auto* order = Game().CentralComponent<BuildingOrderManager>();
  return order != nullptr ? order->GetOrderedBuildingList(theBase.BaseID) : std::vector<BuildingModel*>{};
}

std::vector<BuildingModelData*> OfflineProduction::OrderBuildingTypesByMainConveyor(BaseController& theBase,
                                                                                    BuildingId building) {
  auto* order = Game().CentralComponent<BuildingOrderManager>();
  return order != nullptr ? order->GetOrderedBuildingListByType(theBase.BaseID, building)
                          : std::vector<BuildingModelData*>{};
}

// Reads the bought buildings from the savegame instead of the live models. The returned pointers
// are not owned: they stay valid only as long as the save records do.
engine::OrderedMap<BuildingId, std::vector<BuildingModelData*>> OfflineProduction::GetAllT2BuildingsOfBase(
    const std::string& baseId) {
  engine::OrderedMap<BuildingId, std::vector<BuildingModelData*>> out;
  if (!Savegame::Data.Bases || content == nullptr) return out;
  auto town = Savegame::Data.Bases->find(baseId);
  if (town == Savegame::Data.Bases->end() || !town->second) return out;
  for (const auto& [id, records] : town->second->BoughtBuildings) {
    const BuildingDefinition* def = content->GetBuilding(id);
    if (def == nullptr || def->Type != BuildingType::ProductionTier2) continue;
    // The kind gets an entry even if none of its records is set, so a found list may be empty.
    auto& list = out[id];
    for (const auto& [index, record] : records) {
      (void)index;
      if (record) list.push_back(record.get());
    }
  }
  return out;
}

}  // namespace korvel

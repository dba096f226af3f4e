// The tier-2 step of the offline computation: buildings fed from their storage only, and buildings
// fed by a robot arm from the base's main belt, base by base in the order they stand along the
// main conveyor, so a building further down sees what the ones before it took and put on the belt.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/offline_production.h"
#include "bases/research_effect_manager.h"
#include "content/content_manager.h"
#include "engine/core/log.h"
#include "engine/data/enum_traits.h"
#include "engine/data/numbers.h"

namespace korvel {

namespace {

double PerSecond(double x, double sf) { return sf > 0 && std::isfinite(x) ? x / sf : 0; }

// A timer written back: a cycle under way keeps its seconds, anything else waits for inputs (-1).
float WrittenTimer(float t) { return t > 0 && std::isfinite(t) ? t : -1.0f; }

int64_t Trunc(double x) { return engine::FloatToInt64(x); }

// The whole cycles in a count of cycles worked out in floating point: a count meant to be whole
// (a span of exactly n cycles) may come out a hair below it, which must not cost a cycle.
int WholeCycles(double x) {
  if (!(x > 0)) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<int32_t>::max());
  return static_cast<int>(std::min(kMax, std::floor(x + 1e-9 * std::max(1.0, x))));
}

}  // namespace

double OfflineProduction::AmountAfterTier2(const std::string& baseId, ResourceType r, double seconds) const {
  auto find = [&](const auto& books) -> const auto* {
    auto base = books.find(baseId);
    if (base == books.end()) return static_cast<decltype(&base->second.begin()->second)>(nullptr);
    auto entry = base->second.find(r);
    return entry != base->second.end() ? &entry->second : nullptr;
  };
  const double* before = find(ratesBeforeTier2_);
  if (before == nullptr) {
    // A base the tier-2 step never saw: its rates as they stand.
    auto base = availablePerSecond_.find(baseId);
    if (base == availablePerSecond_.end()) return 0;
    auto entry = base->second.find(r);
    return entry != base->second.end() ? entry->second * seconds : 0;
  }
  const int64_t* made = find(tier2Made_);
  const double* taken = find(tier2Taken_);
  const double amount =
      *before * seconds + static_cast<double>(made != nullptr ? *made : 0) - (taken != nullptr ? *taken : 0.0);
  return std::isfinite(amount) ? std::max(0.0, amount) : 0.0;
}

void OfflineProduction::CalcTier2Buildings(const std::vector<BaseController*>& bases, double seconds,
                                           BaseRates& availablePerSecond, bool changeStorages,
                                           float adBoostPercentage) {
  ratesBeforeTier2_ = availablePerSecond;
  tier2Made_.clear();
  tier2Taken_.clear();
  if (content == nullptr || researchEffects == nullptr) return;
  // The rates handed on to the buildings further along the belt; the books above keep the units.
  const double sf = seconds;
  for (BaseController* b : bases) {
    for (BuildingModel* m : OrderBuildingsByMainConveyor(*b)) {
      const BuildingDefinition* def = content->GetBuilding(m->ID);
      BuildingModelData* data = m->Data();
      if (def == nullptr || data == nullptr || !data->ProductionT2) continue;
      ProductionTier2BuildingData& t2 = *data->ProductionT2;
      if (std::isnan(t2.ProductionStateTimer)) t2.ProductionStateTimer = 0;
      if (data->ActiveRecipe == RecipeId::None) continue;
      const ProductionRecipeDefinition* recipe = content->GetRecipe(data->ActiveRecipe);
      if (recipe == nullptr) continue;
      const ResourceType k = recipe->ProducedItem;
      if (!sourceItemValuesPerPiece.contains(k)) {
        sourceItemValuesPerPiece.insert_or_assign(
            k, static_cast<double>(researchEffects->GetTotalProductionValue(def->Id, recipe->ID, b->BaseID, false)));
      }
      availablePerSecond[b->BaseID].try_emplace(k, 0.0);
      ratesBeforeTier2_[b->BaseID].try_emplace(k, 0.0);
      int64_t& made = tier2Made_[b->BaseID].try_emplace(k, 0).first->second;

      ResourceAmounts newStorage;
      float newTimer = 0;
      if (t2.RobotArmBought && t2.RobotArmRatio > 0) {
        Rates taken;
        const double p = GetBuildingProductionWithRobot(seconds, *data, *def, b->BaseID, sourceItemValuesPerPiece,
                                                        availablePerSecond[b->BaseID], taken, newStorage, newTimer,
                                                        adBoostPercentage);
        Rates& avail = availablePerSecond[b->BaseID];
        avail[k] += PerSecond(p, sf);
        made = engine::SatAdd(made, engine::FloatToInt64(std::round(p)));
        if (recipe->ConsumedItems) {
          for (const auto& [r, count] : *recipe->ConsumedItems) {
            (void)count;
            auto t = taken.find(r);
            if (t == taken.end()) continue;
            auto a = avail.find(r);
            if (a == avail.end()) continue;
            const double took = std::min(a->second, PerSecond(t->second, sf));
            tier2Taken_[b->BaseID][r] += std::min(t->second, a->second * sf);
            a->second -= took;
            if (a->second < 0) {
              engine::Log::Info("nope! production negative for " + std::string(engine::EnumName(r)) + " at " +
                                std::to_string(a->second));
              a->second = 0;
            }
          }
        }
        if (changeStorages) {
          // A span of no length leaves a running cycle where it was.
          t2.ProductionStateTimer = seconds > 0 ? WrittenTimer(newTimer) : t2.ProductionStateTimer;
          t2.LoadedAmount = std::move(newStorage);
        }
      } else {
        const double p =
            GetBuildingProductionFromStorage(seconds, *data, *def, b->BaseID, newStorage, newTimer, adBoostPercentage);
        availablePerSecond[b->BaseID][k] += PerSecond(p, sf);
        made = engine::SatAdd(made, engine::FloatToInt64(std::round(p)));
        if (changeStorages) {
          t2.LoadedAmount = std::move(newStorage);
          const float dNow = researchEffects->GetProductionDuration(def->Id, recipe->ID, b->BaseID, true);
          const float t = std::min(dNow - 1.0f, std::max(0.0f, newTimer));
          t2.ProductionStateTimer = WrittenTimer(t);
        }
      }
    }
  }
}

double OfflineProduction::GetBuildingProductionFromStorage(double seconds, BuildingModelData& modelData,
                                                           const BuildingDefinition& def, const std::string& baseId,
                                                           ResourceAmounts& newStorageAmount,
                                                           float& newProductionStateTimer, float adBoostPercentage) {
  ProductionTier2BuildingData* t2 = modelData.ProductionT2.get();
  const float t0 = t2 != nullptr ? t2->ProductionStateTimer : -1.0f;
  newProductionStateTimer = t0;
  if (t2 == nullptr || modelData.ActiveRecipe == RecipeId::None || researchEffects == nullptr) {
    if (t2 != nullptr) newStorageAmount = t2->LoadedAmount;
    return 0;
  }
  const RecipeId recipe = modelData.ActiveRecipe;
  const float d = researchEffects->GetProductionDuration(def.Id, recipe, baseId, true);
  const int v = researchEffects->GetTotalProductionValue(def.Id, recipe, baseId, false);
  const ResourceAmounts q = researchEffects->GetConsumedAmount(def.Id, recipe);  // a copy: the map is shared
  const float a = MixDuration(d, adBoostPercentage);
  // A cycle of no length never completes: nothing is produced and the storage is kept.
  if (!(a > 0) || !std::isfinite(a)) {
    newStorageAmount = t2->LoadedAmount;
    return 0;
  }

  double result = 0;
  double left = seconds;
  // The running cycle took its inputs when it started, so finishing it takes none.
  if (t0 > 0 && static_cast<double>(a - t0) < left) {
    result = v;
    left -= static_cast<double>(a - t0);
    newProductionStateTimer = 0;
  }
  if (!(left > 0)) {
    newStorageAmount = t2->LoadedAmount;
    return result;
  }
  const int cycles = WholeCycles(left / static_cast<double>(a));
  int limit = std::numeric_limits<int32_t>::max();
  for (const auto& [r, c] : q) {
    if (c <= 0) continue;  // an input of none per cycle never runs out
    // Whole numbers divided as whole numbers: no rounding of a large storage.
    const int64_t loaded = std::max<int64_t>(0, Trunc(modelData.GetLoadedAmount(r)));
    limit = static_cast<int>(std::min<int64_t>(limit, loaded / c));
  }
  const int g = std::max(0, std::min(limit, cycles));
  result += static_cast<double>(engine::SatMul(g, v));

  newStorageAmount.clear();
  for (const auto& [r, amount] : t2->LoadedAmount) {
    auto c = q.find(r);
    newStorageAmount.insert_or_assign(r, c != q.end() ? engine::SatSub(amount, engine::SatMul(c->second, g)) : amount);
  }
  newProductionStateTimer = std::fmod(a * static_cast<float>(g) + newProductionStateTimer, a);
  return result;
}

double OfflineProduction::GetBuildingProductionWithRobot(double seconds, BuildingModelData& modelData,
                                                         const BuildingDefinition& def, const std::string& baseId,
                                                         const Rates& sourceItemValuesPerPiece_,
                                                         const Rates& sourceItemsAvailablePerSecond,
                                                         Rates& takenFromBelt, ResourceAmounts& newStorageAmount,
                                                         float& newProductionStateTimer, float adBoostPercentage) {
  takenFromBelt.clear();
  newProductionStateTimer = 0;
  ProductionTier2BuildingData* t2 = modelData.ProductionT2.get();
  if (t2 == nullptr || researchEffects == nullptr || content == nullptr) return 0;
  newStorageAmount = t2->LoadedAmount;
  const ProductionRecipeDefinition* recipe = content->GetRecipe(modelData.ActiveRecipe);
  if (recipe == nullptr) return 0;
  const int v = researchEffects->GetTotalProductionValue(def.Id, recipe->ID, baseId, false);
  const ResourceAmounts q = researchEffects->GetConsumedAmount(def.Id, recipe->ID);  // a copy: the map is shared
  const float d = researchEffects->GetProductionDuration(def.Id, recipe->ID, baseId, true);
  const float a = MixDuration(d, adBoostPercentage);
  const double z = static_cast<double>(researchEffects->GetStorageSize(def.Id));
  if (!(a > 0) || !std::isfinite(a) || !(seconds > 0) || v <= 0) return 0;
  const float ratio = std::clamp(t2->RobotArmRatio, 0.0f, 1.0f);

  // Every input the recipe uses sets a limit. One the belt does not carry comes from the storage
  // alone (inflow 0), so the building stops once that input is used up.
  struct Input {
    ResourceType r;
    int64_t perCycle;
    double loaded, in, cons;
  };
  std::vector<Input> inputs;
  for (const auto& [r, c] : q) {
    if (c <= 0) continue;
    double in = 0;
    auto avail = sourceItemsAvailablePerSecond.find(r);
    if (avail != sourceItemsAvailablePerSecond.end()) {
      auto piece = sourceItemValuesPerPiece_.find(r);
      const double perPiece = piece != sourceItemValuesPerPiece_.end() ? piece->second : avail->second;
      in = std::max(0.0, std::min(perPiece, avail->second)) * static_cast<double>(ratio);
    }
    const double cons = static_cast<double>(c) / static_cast<double>(a);
    inputs.push_back({r, c, modelData.GetLoadedAmount(r), in, cons});
  }
  if (inputs.empty()) return 0;

  // Worked out in double: a rate or a span rounded to float would shift whole cycles.
  const double rate = static_cast<double>(v) / static_cast<double>(a);
  double production = std::numeric_limits<double>::infinity();
  for (Input& in : inputs) {
    const double net = in.in - in.cons;
    const double freeSpace = z - in.loaded;
    double p = 0;
    double taken = 0;
    if (net >= -kNoFlow) {
      // The storage fills (or holds steady): full speed for the whole span; once full, the arm
      // takes only what the building uses.
      const double tf = std::max(0.0, net > kNoFlow ? std::min(seconds, freeSpace / net) : seconds);
      taken = in.in * tf;
      const double rest = seconds - tf;
      if (rest > 0) taken += rest / static_cast<double>(a) * static_cast<double>(in.perCycle);
      p = rate * seconds;
    } else {
      // The storage drains until the input runs out; then the building runs at its inflow's pace.
      const double td = std::max(0.0, std::min(seconds, -(in.loaded / net)));
      p = rate * td;
      const double rest = seconds - td;
      if (rest > 0) p += rest * (in.in / in.cons * rate);
      taken = in.in * seconds;
    }
    takenFromBelt.insert_or_assign(in.r, taken);
    production = std::min(production, p);
  }

  // Whole cycles only: a part-done cycle's product is not handed out, and its inputs stay stored.
  const int64_t cycles = WholeCycles(production / static_cast<double>(v));
  production = static_cast<double>(engine::SatMul(cycles, v));

  for (const Input& in : inputs) {
    // The arm stops taking once the storage is full, so it never takes more than the building used
    // plus the room it had.
    const int64_t used = engine::SatMul(in.perCycle, cycles);
    const int64_t loaded = Trunc(in.loaded);
    const int64_t room = std::max<int64_t>(0, engine::SatSub(engine::SatAdd(Trunc(z), used), loaded));
    double& taken = takenFromBelt[in.r];
    taken = std::clamp(taken, 0.0, static_cast<double>(room));
    const int64_t after = engine::SatSub(engine::SatAdd(loaded, Trunc(taken)), used);
    newStorageAmount.insert_or_assign(in.r, std::max<int64_t>(0, std::min(after, Trunc(z))));
  }
  return production;
}

}  // namespace korvel

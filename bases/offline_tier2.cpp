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

}  // namespace

void OfflineProduction::CalcTier2Buildings(const std::vector<BaseController*>& bases, double seconds,
                                           BaseRates& availablePerSecond, bool changeStorages,
                                           float adBoostPercentage) {
  if (content == nullptr || researchEffects == nullptr) return;
  const double sf = static_cast<double>(static_cast<float>(seconds));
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

      ResourceAmounts newStorage;
      float newTimer = 0;
      if (t2.RobotArmBought && t2.RobotArmRatio > 0) {
        Rates taken;
        const double p = GetBuildingProductionWithRobot(seconds, *data, *def, b->BaseID, sourceItemValuesPerPiece,
                                                        availablePerSecond[b->BaseID], taken, newStorage, newTimer,
                                                        adBoostPercentage);
        Rates& avail = availablePerSecond[b->BaseID];
        avail[k] += PerSecond(p, sf);
        if (recipe->ConsumedItems) {
          for (const auto& [r, count] : *recipe->ConsumedItems) {
            (void)count;
            auto t = taken.find(r);
            if (t == taken.end()) continue;
            auto a = avail.find(r);
            if (a == avail.end()) continue;
            a->second -= std::min(a->second, PerSecond(t->second, sf));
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
  const int cycles = engine::FloorToInt(static_cast<float>(left / static_cast<double>(a)));
  int limit = std::numeric_limits<int32_t>::max();
  for (const auto& [r, c] : q) {
    if (c <= 0) continue;  // an input of none per cycle never runs out
    const double loaded = modelData.GetLoadedAmount(r);
    limit = std::min(limit, engine::FloorToInt(static_cast<float>(loaded) / static_cast<float>(c)));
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
    const double cons = static_cast<double>(static_cast<float>(c) / a);
    inputs.push_back({r, c, modelData.GetLoadedAmount(r), in, cons});
  }
  if (inputs.empty()) return 0;

  const float rate = static_cast<float>(v) / a;
  const float sfloat = static_cast<float>(seconds);
  double production = std::numeric_limits<double>::infinity();
  for (Input& in : inputs) {
    const double net = in.in - in.cons;
    const double freeSpace = z - in.loaded;
    double p = 0;
    double taken = 0;
    if (net >= -kNoFlow) {
      // The storage fills (or holds steady): full speed for the whole span; once full, the arm
      // takes only what the building uses.
      float tf = net > kNoFlow ? std::min(sfloat, static_cast<float>(freeSpace / net)) : sfloat;
      tf = std::max(0.0f, tf);
      taken = in.in * static_cast<double>(tf);
      const double rest = seconds - static_cast<double>(tf);
      if (rest > 0) taken += rest / static_cast<double>(a) * static_cast<double>(in.perCycle);
      p = static_cast<double>(rate) * seconds;
    } else {
      // The storage drains until the input runs out; then the building runs at its inflow's pace.
      const float td = std::max(0.0f, std::min(sfloat, static_cast<float>(-(in.loaded / net))));
      p = static_cast<double>(rate * td);
      const double rest = seconds - static_cast<double>(td);
      if (rest > 0) p += rest * (in.in / in.cons * static_cast<double>(rate));
      taken = in.in * seconds;
    }
    takenFromBelt.insert_or_assign(in.r, taken);
    production = std::min(production, p);
  }

  // Whole cycles only: a part-done cycle's product is not handed out, and its inputs stay stored.
  const int64_t cycles = std::max<int64_t>(0, Trunc(production / static_cast<double>(v)));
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

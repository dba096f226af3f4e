// ResearchEffectManager: the one place where production numbers are computed (cycle duration,
// cycle value, inputs per cycle, storage size, anomaly and ad-boost factors, dome artifact and
// upgrade bonuses, bug, drone, harvester and nuclear numbers). A component on the central object.
//
// Numbers are 32-bit floats in the written order (the build keeps -ffp-contract=off) and round to
// whole numbers halves to even. The base id "" means no base: artifact factors are then 1.
//
// The per-building numbers (cycle value, duration, inputs, storage) are cached per (building,
// recipe, base, anomaly and ad-boost state) and dropped when an upgrade is bought, the artifact
// inventory or a dome changes, the global duration factor changes or the central system binds a
// new save; live production asks every frame and pays a table lookup.
//
// Division: a cycle duration is never 0 or negative through the ad boost (its term is held at
// kMinAdBoostDurationTerm). GetProductionRatesFromAllBases gives kUnboundedRate (+infinity) for a
// producing building whose duration is 0 and 0 for one that yields nothing; it never gives NaN.
// Callers that show or store a rate replace kUnboundedRate (the UFO reward uses 1000).
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/data/ordered_map.h"
#include "save/savegame.h"

namespace korvel {

class BuildingModel;
class ContentManager;

class ResearchEffectManager : public engine::Component {
 public:
  static constexpr double kUnboundedRate = std::numeric_limits<double>::infinity();
  static constexpr float kMinAdBoostDurationTerm = 0.05f;

  void Init();

  // ---- cycle numbers ------------------------------------------------------------------------
  int GetTotalProductionValue(BuildingId id, RecipeId recipeId, const std::string& baseID, bool regardAnomalyBonus);
  int GetTotalProductionValueForLevel(BuildingId id, RecipeId recipeId, const std::string& baseID, int level);
  float GetProductionDuration(BuildingId id, RecipeId recipeID, const std::string& baseId, bool fromOffline);
  // The shared map, refilled by each call.
  const ResourceAmounts& GetConsumedAmount(BuildingId id, RecipeId recipeId);
  int64_t GetStorageSize(BuildingId id);
  // The shared map, refilled by each call.
  const engine::OrderedMap<ResourceType, double>& GetProductionRatesFromAllBases(int minutes);
  void SetGlobalDurationFactor(float value);
  void ResetGlobalDurationFactor() { SetGlobalDurationFactor(1.0f); }
  float GlobalDurationFactor() const { return globalDurationFactor; }

  // ---- parts of the cycle numbers -----------------------------------------------------------
  int GetBuildingProductionBonusFromUpgradeLevel(BuildingId id, int level) const;
  double GetUpgradeBonus(BuildingId id, int level) const;
  int64_t GetStorageSizeBonus(BuildingId id) const;
  float GetArtifactProductionValueBonusFactor(BuildingId building, const std::string& baseId) const;
  float GetArtifactProductionDurationBonusFactor(BuildingId building, const std::string& baseId) const;
  float GetAnomalyProductionFactor() const;
  float GetAnomalySpeedFactor() const;
  int GetAnomalyDuration(bool boosted) const { return boosted ? 40 : 20; }

  // ---- bugs, drones, harvesters, nuclear plants ---------------------------------------------
  int GetProductionFromBugLevel(int level, BuildingModel* model);
  int GetNextBugUpgradeLevelup(int level) const { return level < 20 ? 5 : 10; }
  std::pair<ResourceType, int> GetBugFeedCosts(int level) const { return {ResourceType::Uranium, 50 * level}; }
  std::pair<ResourceType, int> GetBugBuyCosts(int count) const {
    (void)count;
    return {ResourceType::Uranium, 100};
  }
  int GetBugRewardValue(int bugType) const;  // BugManager::BugType as its number
  float GetDroneHangarGemChance(const std::string& baseId) const;
  int GetDroneHangarRewardFactor() const;
  float GetFindArtifactChanceFromDroneReward(DroneMissionType missionType, BuildingModel* model) const;
  int GetHarvesterSlotCount(BuildingModel* model);
  float GetHarvesterDrivingSpeed(BuildingId id) const;
  int GetEnergyProvisionFromLevel(BuildingModel* model, bool levelPlusOne) const;

  // ---- research terms (no research content exists; they answer their neutral values) --------
  int GetOverchargeValueBonus() const;
  float GetOverchargeEffectMultiplier() const;
  int GetResourceValue(ResourceType resType) const;
  int GetProductionDisplayFactor(BuildingId id) const;

  // Drops every cached per-building number.
  void InvalidateCache() { cache_.clear(); }
  size_t CachedEntries() const { return cache_.size(); }

 protected:
  void Start() override;

 private:
  struct Cached {
    int value = 0;
    float duration = 0;
    bool hasValue = false, hasDuration = false, hasConsumed = false;
    ResourceAmounts consumed;
  };
  uint64_t CacheKey(BuildingId id, RecipeId recipe, const std::string& baseId, uint32_t flags);
  bool AnomalyActive() const;
  bool AdBoostActive() const;
  const RemoteConfig* Config() const;
  // Sum of the dome effects of the base that match (effect type, value type or any, building or any).
  float DomeEffectSum(const std::string& baseId, ResearchEffectType type, int valueType, BuildingId building,
                      bool truncateEach) const;
  int ComputeTotalProductionValue(BuildingId id, RecipeId recipeId, const std::string& baseID, bool regardAnomaly);
  float ComputeProductionDuration(BuildingId id, RecipeId recipeID, const std::string& baseId, bool fromOffline);

  ContentManager* contentManager = nullptr;
  engine::Ref<ContentManager> contentRef_;
  float globalDurationFactor = 1.0f;
  ResourceAmounts calcResult;
  engine::OrderedMap<ResourceType, double> _productionPairs;
  std::unordered_map<uint64_t, Cached> cache_;
  std::vector<std::string> cacheBases_;
  engine::SubscriptionBag invalidation_;
  bool loggedAdBoostClamp_ = false;
};

}  // namespace korvel

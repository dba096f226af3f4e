/*
 * Works out the numbers the bases run on: the yield, duration and inputs of a cycle, storage
 * sizes, and the bonuses for bugs, drones, harvesters, power plants and research. Definitions from
 * the content are combined with saved levels, the artifacts equipped in a base's dome, the anomaly
 * and the ad boost. Yield, duration and inputs pass through a cache keyed by building, recipe,
 * base and flags; Savegame events and a changed duration factor invalidate it. Several getters
 * call Init themselves while no content is held, and the others fall back to fixed values without
 * it.
 */
#include "bases/research_effect_manager.h"

#include <algorithm>
#include <cmath>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/data/numbers.h"

namespace korvel {

namespace {

// Tells DomeEffectSum to skip its test on the value type, for effects that count whether they are
// written as a percentage or as a factor.
constexpr int kAnyValueType = -1;

// These fill the low four bits of a cache key. A plain value and a live duration without boost
// both have flags 0 and so share one entry, which is why an entry tracks hasValue and hasDuration
// separately.
enum CacheFlags : uint32_t {
  kAnomaly = 1u << 0,  // value: anomaly factor applies
  kOffline = 1u << 1,  // duration: asked from offline production
  kAdBoost = 1u << 2,  // duration: the live ad boost runs
};

// Selects what GetProductionRatesFromAllBases counts. Connector robots also have a cycle duration
// but are left out here.
bool IsProductionType(BuildingType t) {
  return t == BuildingType::ProductionTier1 || t == BuildingType::ProductionTier2 ||
         t == BuildingType::ProductionHarvester || t == BuildingType::ProductionBugFarm;
}

}  // namespace

void ResearchEffectManager::Start() { Init(); }

// May run repeatedly, from Start and from every getter that finds contentManager null, so content
// that comes up late is still picked up. In these methods the raw pointer only answers whether
// Init is needed; definitions are read through contentRef_.
void ResearchEffectManager::Init() {
  ContentManager* c = Game().Content();
  contentManager = c;
  contentRef_ = c;
  // Subscribes once however often Init runs. Upgrade levels and equipped artifacts are baked into
  // the cached numbers but are not part of the key, so these events have to invalidate them.
  if (invalidation_.empty()) {
    invalidation_ += Savegame::OnUpgradeBought.Subscribe([this](BuildingId, int) { InvalidateCache(); });
    invalidation_ += Savegame::OnArtifactInventoryChanged.Subscribe([this] { InvalidateCache(); });
    invalidation_ += Savegame::OnCustomEvent.Subscribe([this](TutorialEventId id, bool) {
      if (id == TutorialEventId::ArtifactEquipped) InvalidateCache();
    });
  }
}

bool ResearchEffectManager::AnomalyActive() const { return Game().AnomalyIsActive(); }

bool ResearchEffectManager::AdBoostActive() const { return Game().AdBoostIsActive(); }

const RemoteConfig* ResearchEffectManager::Config() const {
  ContentManager* c = contentRef_.get();
  return c != nullptr ? &c->ServerConfig() : nullptr;
}

// The factor is multiplied into cached durations and is not part of their key, so a new value must
// invalidate them. Setting the same value again keeps the cache.
void ResearchEffectManager::SetGlobalDurationFactor(float value) {
  if (value != globalDurationFactor) InvalidateCache();
  globalDurationFactor = value;
}

// Packs the key as flags in bits 0-3, base slot in bits 4-19, recipe in bits 20-39 and building
// from bit 44 up. Recipe 5 in the third base seen, with kOffline, gives 0x500032 in the lower
// part. A new field needs bits of its own, or different questions would share an answer.
uint64_t ResearchEffectManager::CacheKey(BuildingId id, RecipeId recipe, const std::string& baseId, uint32_t flags) {
  uint64_t baseSlot = 0;
  if (!baseId.empty()) {
    auto it = std::find(cacheBases_.begin(), cacheBases_.end(), baseId);
    if (it == cacheBases_.end()) {
      cacheBases_.push_back(baseId);
      it = cacheBases_.end() - 1;
    }
    // Slots count from 1 so that 0 stays free for the empty base id, which means no dome
    // artifacts.
    baseSlot = static_cast<uint64_t>(it - cacheBases_.begin()) + 1;
  }
  return (static_cast<uint64_t>(static_cast<uint32_t>(id)) << 44) ^
         (static_cast<uint64_t>(static_cast<uint32_t>(recipe) & 0xFFFFFu) << 20) ^ ((baseSlot & 0xFFFFu) << 4) ^
         (flags & 0xFu);
}

// ---- parts ------------------------------------------------------------------------------------

int ResearchEffectManager::GetBuildingProductionBonusFromUpgradeLevel(BuildingId id, int level) const {
  // Counts the levels above the first: level 3 gives 2. A level of -1 stands for the saved one.
  return (level == -1 ? Savegame::GetUpgradeLevel(id) : level) - 1;
}

// Turns a bonus in whole percent into a factor: a total of 25 gives 1.25. The first level carries
// no bonus, so anything below 2, like a building without an upgrade definition, gives the neutral
// 1.0.
double ResearchEffectManager::GetUpgradeBonus(BuildingId id, int level) const {
  if (level == -1) level = Savegame::GetUpgradeLevel(id);
  ContentManager* c = contentRef_.get();
  const UpgradeRewardDefinition* def = c != nullptr ? c->GetUpgrade(id) : nullptr;
  if (def == nullptr || level < 2) return 1.0;
  const float s = def->GetTotalBonusFactor(level, ResearchEffectType::ResourceValue, false);
  return static_cast<double>((s + 100.0f) / 100.0f);
}

// Here the upgrade total is a number of units to add, not a percentage, and its fraction is
// dropped: 12.7 adds 12.
int64_t ResearchEffectManager::GetStorageSizeBonus(BuildingId id) const {
  ContentManager* c = contentRef_.get();
  const UpgradeRewardDefinition* def = c != nullptr ? c->GetUpgrade(id) : nullptr;
  const int level = Savegame::GetUpgradeLevel(id);
  if (def == nullptr || level < 2) return 0;
  return engine::FloatToInt64(
      std::trunc(static_cast<double>(def->GetTotalBonusFactor(level, ResearchEffectType::StorageIncrease, false))));
}

// Adds up the matching effects of all artifacts equipped in the dome of one base. Passing
// BuildingId::None lifts the test on the affected building. A missing base, dome or record gives
// 0, which leaves the factors built as 1 plus or minus the sum neutral.
float ResearchEffectManager::DomeEffectSum(const std::string& baseId, ResearchEffectType type, int valueType,
                                           BuildingId building, bool truncateEach) const {
  ContentManager* c = contentRef_.get();
  if (c == nullptr) return 0;
  BaseController* base = Game().GetBase(baseId);
  BuildingModel* dome = base != nullptr ? base->GetDomeModel() : nullptr;
  BuildingModelData* record = dome != nullptr ? dome->Data() : nullptr;
  if (record == nullptr || !record->Dome) return 0;
  float sum = 0;
  for (const auto& [artifact, rarity] : record->Dome->Equipped) {
    const ArtifactDefinition* def = c->GetArtifact(artifact);
    if (def == nullptr || !def->Effects) continue;
    for (const ArtifactEffect& e : *def->Effects) {
      if (e.EffectType != type) continue;
      if (valueType != kAnyValueType && static_cast<int>(e.EffectValueType) != valueType) continue;
      if (building != BuildingId::None && e.AffectedBuilding != building) continue;
      // The rarity is the index into the effect's values. An effect with too few values for it
      // adds nothing.
      const auto r = static_cast<size_t>(rarity);
      if (!e.Values || r >= e.Values->size()) continue;
      const float v = (*e.Values)[r];
      // Truncating before the addition differs from truncating the sum: two effects of 1.6 give 2,
      // not 3.
      sum += truncateEach ? std::trunc(v) : v;
    }
  }
  return sum;
}

float ResearchEffectManager::GetArtifactProductionValueBonusFactor(BuildingId building,
                                                                   const std::string& baseId) const {
  if (baseId.empty()) return 1.0f;
  return 1.0f + DomeEffectSum(baseId, ResearchEffectType::ResourceValue,
                              static_cast<int>(ArtifactEffectValueType::Percentage), building, false);
}

// The sum is subtracted because this factor multiplies a duration: 0.2 gives 0.8, a cycle a fifth
// shorter.
float ResearchEffectManager::GetArtifactProductionDurationBonusFactor(BuildingId building,
                                                                      const std::string& baseId) const {
  if (baseId.empty()) return 1.0f;
  return 1.0f - DomeEffectSum(baseId, ResearchEffectType::ProductionAcceleration,
                              static_cast<int>(ArtifactEffectValueType::Percentage), building, false);
}

float ResearchEffectManager::GetAnomalyProductionFactor() const {
  const RemoteConfig* cfg = Config();
  return cfg != nullptr ? static_cast<float>(cfg->AnomalyResourceBoost) : 0.0f;
}

float ResearchEffectManager::GetAnomalySpeedFactor() const {
  const RemoteConfig* cfg = Config();
  return cfg != nullptr ? cfg->AnomalySpeedFactor : 0.0f;
}

// ---- cycle numbers ----------------------------------------------------------------------------

int ResearchEffectManager::ComputeTotalProductionValue(BuildingId id, RecipeId recipeId, const std::string& baseID,
                                                       bool regardAnomaly) {
  ContentManager* c = contentRef_.get();
  const ProductionRecipeDefinition* recipe = c != nullptr ? c->GetRecipe(recipeId) : nullptr;
  const int n = recipe != nullptr ? recipe->ProductionAmount : 0;
  const float u = static_cast<float>(GetUpgradeBonus(id, Savegame::GetUpgradeLevel(id)));
  // The helper takes 1 off the level and this puts it back, so lv is the saved level itself and
  // the yield grows in step with it, on top of the upgrade bonus u.
  const float lv = static_cast<float>(GetBuildingProductionBonusFromUpgradeLevel(id, -1) + 1);
  const float an = regardAnomaly && AnomalyActive() ? GetAnomalyProductionFactor() : 1.0f;
  const float av = GetArtifactProductionValueBonusFactor(id, baseID);
  // Rounded once, after all factors. With amount 2, level 3, u 1.25, av 1.1 and no anomaly: 3 x
  // 1.25 x 1.1 x 2 = 8.25, so 8. Rounding any part earlier could change the result.
  const float product = ((av * (an * (u * lv))) * static_cast<float>(n));
  return engine::RoundHalfEvenToInt(product);
}

// The anomaly state is settled before the key is built, so its start or end moves the lookup to
// another entry and needs no invalidation. Asking for the anomaly bonus while none is active
// shares the plain entry.
int ResearchEffectManager::GetTotalProductionValue(BuildingId id, RecipeId recipeId, const std::string& baseID,
                                                   bool regardAnomalyBonus) {
  if (contentManager == nullptr) Init();
  const bool anomaly = regardAnomalyBonus && AnomalyActive();
  // The reference is held while the value is computed; ComputeTotalProductionValue adds no cache
  // entries of its own, and should stay that way.
  Cached& entry = cache_[CacheKey(id, recipeId, baseID, anomaly ? kAnomaly : 0u)];
  if (!entry.hasValue) {
    entry.value = ComputeTotalProductionValue(id, recipeId, baseID, anomaly);
    entry.hasValue = true;
  }
  return entry.value;
}

// Computed afresh on each call, since the cache key has no place for a level. The anomaly is left
// out, and -1 again means the saved level.
int ResearchEffectManager::GetTotalProductionValueForLevel(BuildingId id, RecipeId recipeId, const std::string& baseID,
                                                           int level) {
  if (contentManager == nullptr) Init();
  ContentManager* c = contentRef_.get();
  const ProductionRecipeDefinition* recipe = c != nullptr ? c->GetRecipe(recipeId) : nullptr;
  const int n = recipe != nullptr ? recipe->ProductionAmount : 0;
  const float u = static_cast<float>(GetUpgradeBonus(id, level));
  const float lv = static_cast<float>(level == -1 ? Savegame::GetUpgradeLevel(id) : level);
  const float av = GetArtifactProductionValueBonusFactor(id, baseID);
  return engine::RoundHalfEvenToInt((av * (u * lv)) * static_cast<float>(n));
}

// Multiplies the base duration by the global factor, the artifact factor and the live boost. With
// fromOffline the boost is left out, because the offline computation mixes in its own boost share
// afterwards and would otherwise count it twice.
float ResearchEffectManager::ComputeProductionDuration(BuildingId id, RecipeId recipeID, const std::string& baseId,
                                                       bool fromOffline) {
  ContentManager* c = contentRef_.get();
  const BuildingDefinition* def = c != nullptr ? c->GetBuilding(id) : nullptr;
  const ProductionRecipeDefinition* recipe = c != nullptr ? c->GetRecipe(recipeID) : nullptr;
  float base = 0;
  if (def != nullptr) {
    // Harvesters take their time from the building definition and the other listed types from the
    // recipe. Any other type, or a missing recipe, leaves 0, which callers must handle as a cycle
    // of no length.
    switch (def->Type) {
      case BuildingType::ProductionTier1:
      case BuildingType::ProductionTier2:
      case BuildingType::ConnectorRobot:
      case BuildingType::ProductionBugFarm:
        base = recipe != nullptr ? recipe->ProductionDuration : 0.0f;
        break;
      case BuildingType::ProductionHarvester:
        base = def->CollectionDuration;
        break;
      default:
        break;
    }
  }
  const float ad = GetArtifactProductionDurationBonusFactor(id, baseId);
  float b = 1.0f;
  if (!fromOffline && AdBoostActive()) {
    const RemoteConfig* cfg = Config();
    // The boost shortens the cycle linearly rather than by division: a factor of 1.25 gives 0.75
    // of the duration, and 1.5 gives half. Without a config the term is 1.
    b = 2.0f - (cfg != nullptr ? cfg->AdBoostSpeedFactor : 1.0f);
    // A factor of 2 or more would stop the clock (or run it backwards): hold a small floor.
    if (!(b >= kMinAdBoostDurationTerm)) {
      // The negated comparison also brings a NaN factor here. The flag keeps the error to one log
      // entry per component.
      if (!loggedAdBoostClamp_) {
        engine::Log::Error("Ad boost speed factor would give a cycle of no length; held at the floor");
        loggedAdBoostClamp_ = true;
      }
      b = kMinAdBoostDurationTerm;
    }
    engine::Log::Info("Ad boost factor active: " + std::to_string(b));
  }
  return ((base * globalDurationFactor) * ad) * b;
}

// Boosted and unboosted durations have separate entries, so the boost can start or end without
// invalidation. The offline flag rules out the boost flag, so the two are never set together.
float ResearchEffectManager::GetProductionDuration(BuildingId id, RecipeId recipeID, const std::string& baseId,
                                                   bool fromOffline) {
  if (contentManager == nullptr) Init();
  const bool boost = !fromOffline && AdBoostActive();
  Cached& entry = cache_[CacheKey(id, recipeID, baseId, (fromOffline ? kOffline : 0u) | (boost ? kAdBoost : 0u))];
  if (!entry.hasDuration) {
    entry.duration = ComputeProductionDuration(id, recipeID, baseId, fromOffline);
    entry.hasDuration = true;
  }
  return entry.duration;
}

// Gives the inputs of one cycle. They scale with the yield: a recipe count of 2 and a yield of 4
// consume 8. The result is a shared member that the next call clears, so a caller that keeps it
// across calls must copy it.
const ResourceAmounts& ResearchEffectManager::GetConsumedAmount(BuildingId id, RecipeId recipeId) {
  if (contentManager == nullptr) Init();
  calcResult.clear();
  // Bit 3 is used by none of the CacheFlags, so inputs get an entry apart from values and
  // durations.
  const uint64_t key = CacheKey(id, recipeId, std::string(), 0x8u);
  auto found = cache_.find(key);
  if (found == cache_.end() || !found->second.hasConsumed) {
    // The cycle value may add a cache entry itself, so it is asked before this entry is taken.
    ContentManager* c = contentRef_.get();
    const ProductionRecipeDefinition* recipe = c != nullptr ? c->GetRecipe(recipeId) : nullptr;
    // Asked without a base and without the anomaly, so dome artifacts and anomalies raise what a
    // building makes but not what it consumes.
    const int v = GetTotalProductionValue(id, recipeId, std::string(), false);
    Cached& fresh = cache_[key];
    fresh.consumed.clear();
    if (recipe != nullptr && recipe->ConsumedItems) {
      for (const auto& [resource, count] : *recipe->ConsumedItems) {
        // Multiplied in 64 bits and then limited to the 32-bit range, so a large yield cannot
        // overflow. The step through float below keeps whole numbers exact only up to 16777216.
        const int64_t product = static_cast<int64_t>(count) * static_cast<int64_t>(v);
        const int32_t clamped = static_cast<int32_t>(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
        fresh.consumed.insert_or_assign(resource, engine::RoundHalfEvenToInt(static_cast<float>(clamped)));
      }
    }
    fresh.hasConsumed = true;
    found = cache_.find(key);
  }
  const Cached& entry = found->second;
  for (const auto& [resource, amount] : entry.consumed) calcResult.insert_or_assign(resource, amount);
  return calcResult;
}

// Depends on the building id alone, so every base has the same size for it. The addition saturates
// instead of overflowing.
int64_t ResearchEffectManager::GetStorageSize(BuildingId id) {
  if (contentManager == nullptr) Init();
  ContentManager* c = contentRef_.get();
  const BuildingDefinition* def = c != nullptr ? c->GetBuilding(id) : nullptr;
  const int64_t capacity = def != nullptr ? def->StorageCapacity : 0;
  return engine::SatAdd(capacity, GetStorageSizeBonus(id));
}

// Totals what all bases make of each item in the given minutes. No base id is passed on, so dome
// artifacts do not count, nor does the anomaly, but the live ad boost does. The returned map is a
// member that the next call rebuilds.
const engine::OrderedMap<ResourceType, double>& ResearchEffectManager::GetProductionRatesFromAllBases(int minutes) {
  _productionPairs.clear();
  IBaseTotals* totals = Game().totals;
  ContentManager* c = contentRef_.get();
  if (totals == nullptr || c == nullptr) return _productionPairs;
  const auto& models = totals->GetAllBuildingModelsFromAllBases();
  // The product is formed in 64 bits and limited before it becomes a double, so huge minute counts
  // level off at the 32-bit maximum of seconds.
  const double span = static_cast<double>(
      static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(minutes) * 60, INT32_MIN, INT32_MAX)));
  for (const auto& [id, list] : models) {
    const BuildingDefinition* def = c->GetBuilding(id);
    if (def == nullptr || !IsProductionType(def->Type)) continue;
    for (BuildingModel* model : list) {
      const ProductionRecipeDefinition* recipe = model->GetActiveRecipe();
      if (recipe == nullptr) continue;
      const int v = GetTotalProductionValue(id, recipe->ID, std::string(), false);
      const float d = GetProductionDuration(id, recipe->ID, std::string(), false);
      double amount = 0;
      // One minute with a yield of 5 every 10 seconds gives 60 x 5 / 10 = 30. A yield of 0 stays 0
      // even for a cycle of no length; only a real yield without a duration becomes
      // kUnboundedRate.
      if (v != 0) amount = d > 0 ? (span * v) / static_cast<double>(d) : kUnboundedRate;
      _productionPairs[recipe->ProducedItem] += amount;
    }
  }
  return _productionPairs;
}

// ---- bugs, drones, harvesters, nuclear --------------------------------------------------------

int ResearchEffectManager::GetProductionFromBugLevel(int level, BuildingModel* model) {
  if (model == nullptr) return 0;
  const ProductionRecipeDefinition* recipe = model->GetActiveRecipe();
  const int n = recipe != nullptr ? recipe->ProductionAmount : 0;
  const float u = static_cast<float>(GetUpgradeBonus(model->ID, Savegame::GetUpgradeLevel(model->ID)));
  const float an = AnomalyActive() ? GetAnomalyProductionFactor() : 1.0f;
  const float av = GetArtifactProductionValueBonusFactor(model->ID, model->BaseID);
  // The bug's own level takes the place the building level has in a normal cycle; the building's
  // upgrade counts only through u. Level 4 with amount 3 gives 12, and a bonus of 1.5 makes it 18.
  const int64_t levelTimesN = static_cast<int64_t>(level) * n;
  const float ln = static_cast<float>(static_cast<int32_t>(std::clamp<int64_t>(levelTimesN, INT32_MIN, INT32_MAX)));
  return engine::RoundHalfEvenToInt(av * (an * (u * ln)));
}

// Adds the factor effects of the domes in all bases, each cut to a whole number first, so the
// reward is the same wherever the bug is.
int ResearchEffectManager::GetBugRewardValue(int bugType) const {
  int sum = 0;
  for (BaseController* base : Game().GetAllBases()) {
    if (base == nullptr || base->GetDomeModel() == nullptr) continue;
    sum += static_cast<int>(DomeEffectSum(base->BaseID, ResearchEffectType::BugResourceValue,
                                          static_cast<int>(ArtifactEffectValueType::Factor), BuildingId::None, true));
  }
  // The sum replaces the basic 1 instead of adding to it: effects worth 3 give 3, or 30 for type
  // 1, and a sum of 1 changes nothing.
  const int m = sum > 1 ? sum : 1;
  return bugType == 1 ? 10 * m : m;
}

// Starts from a chance of 0.2 and adds artifact fractions directly: effects worth 0.05 give 0.25.
float ResearchEffectManager::GetDroneHangarGemChance(const std::string& baseId) const {
  return 0.2f + DomeEffectSum(baseId, ResearchEffectType::GemChanceFromDrones,
                              static_cast<int>(ArtifactEffectValueType::Percentage), BuildingId::None, false);
}

// The level is multiplied by its own upgrade bonus: level 4 with 25 percent gives 5, and level 0
// gives 0.
int ResearchEffectManager::GetDroneHangarRewardFactor() const {
  const int level = Savegame::GetUpgradeLevel(BuildingId::DroneHangar);
  const float u = static_cast<float>(GetUpgradeBonus(BuildingId::DroneHangar, level));
  return engine::RoundHalfEvenToInt(u * static_cast<float>(level));
}

// The mission length picks the basic chance, and the dome of the model's base adds to it, with
// effects of any value type. Without a model only the basic chance is returned.
float ResearchEffectManager::GetFindArtifactChanceFromDroneReward(DroneMissionType missionType,
                                                                  BuildingModel* model) const {
  const RemoteConfig* cfg = Config();
  float c = 0;
  if (cfg != nullptr) {
    switch (missionType) {
      case DroneMissionType::Short:
        c = cfg->DroneArtifactChanceShort;
        break;
      case DroneMissionType::Medium:
        c = cfg->DroneArtifactChanceMedium;
        break;
      case DroneMissionType::Long:
        c = cfg->DroneArtifactChanceLong;
        break;
      default:
        break;
    }
  }
  if (model == nullptr) return c;
  return c + DomeEffectSum(model->BaseID, ResearchEffectType::ArtifactChanceFromDrones, kAnyValueType, BuildingId::None,
                           false);
}

// Walks the dome itself instead of using DomeEffectSum because each effect is rounded, not
// truncated, before it is added: 1.6 brings two slots. Without a dome record the slots of the
// definition stand alone.
int ResearchEffectManager::GetHarvesterSlotCount(BuildingModel* model) {
  if (contentManager == nullptr) Init();
  if (model == nullptr) return 0;
  const BuildingDefinition* def = model->ContentDefinition();
  int slots = def != nullptr ? def->HarvesterBaseSlots : 0;
  ContentManager* c = contentRef_.get();
  BaseController* base = Game().GetBase(model->BaseID);
  BuildingModel* dome = base != nullptr ? base->GetDomeModel() : nullptr;
  BuildingModelData* record = dome != nullptr ? dome->Data() : nullptr;
  if (record == nullptr || !record->Dome || c == nullptr) return slots;
  for (const auto& [artifact, rarity] : record->Dome->Equipped) {
    const ArtifactDefinition* art = c->GetArtifact(artifact);
    if (art == nullptr || !art->Effects) continue;
    for (const ArtifactEffect& e : *art->Effects) {
      if (e.EffectType != ResearchEffectType::HarvesterSlots || e.AffectedBuilding != BuildingId::HarvesterStation) {
        continue;
      }
      const auto r = static_cast<size_t>(rarity);
      if (e.Values && r < e.Values->size()) slots += engine::RoundHalfEvenToInt((*e.Values)[r]);
    }
  }
  return slots;
}

float ResearchEffectManager::GetHarvesterDrivingSpeed(BuildingId id) const {
  ContentManager* c = contentRef_.get();
  const BuildingDefinition* def = c != nullptr ? c->GetBuilding(id) : nullptr;
  return def != nullptr ? def->DriveSpeed : 0.0f;
}

// The first level provides nothing and each further one adds a fixed step. At level 3 the main
// plant gives 5 x 2 = 10; with levelPlusOne it gives 15, the figure for the level after.
int ResearchEffectManager::GetEnergyProvisionFromLevel(BuildingModel* model, bool levelPlusOne) const {
  if (model == nullptr) return 0;
  BuildingModelData* record = model->Data();
  if (record == nullptr || !record->NPP) return 0;
  const int level = record->NPP->Level;
  const int k = levelPlusOne ? level : level - 1;
  if (model->ID == BuildingId::NuclearPowerPlant) return 5 * k;
  if (model->ID == BuildingId::NuclearSubPlant) return 3 * k;
  return 0;
}

// ---- research terms ---------------------------------------------------------------------------

int ResearchEffectManager::GetOverchargeValueBonus() const {
  return Savegame::GetResearchLevel(ResearchId::OverchargeValueBoost);
}

// Starts at 4, which is also the answer without content, and adds each matching research as whole
// percents: a bonus of 50 adds 0.5. Researches at level 0 are evaluated too, unlike in
// GetResourceValue.
float ResearchEffectManager::GetOverchargeEffectMultiplier() const {
  float m = 4.0f;
  ContentManager* c = contentRef_.get();
  if (c == nullptr) return m;
  for (const auto& [id, def] : c->GetAllResearches()) {
    if (def.EffectType != ResearchEffectType::SpeedUpIncrease || !def.Bonus) continue;
    m += static_cast<float>(def.Bonus->Calc(Savegame::GetResearchLevel(id))) / 100.0f;
  }
  return m;
}

int ResearchEffectManager::GetResourceValue(ResourceType resType) const {
  int v = 1;
  ContentManager* c = contentRef_.get();
  if (c == nullptr) return v;
  for (const auto& [id, def] : c->GetAllResearches()) {
    if (def.EffectType != ResearchEffectType::ResourceValue || def.AffectedResource != resType || !def.Bonus) continue;
    const int level = Savegame::GetResearchLevel(id);
    // Each bonus is floored before it is added, so two researches worth 1.5 each raise the value
    // from 1 to 3, not 4.
    if (level > 0) v += engine::FloorToInt(static_cast<float>(def.Bonus->Calc(level)));
  }
  return v;
}

// Uses neither the recipe amount nor artifacts, so it is not the cycle yield. The 1 is added after
// rounding: level 1 shows 1 even during an anomaly, and level 3 with a bonus of 1.5 and no anomaly
// shows 1.5 x 2 + 1 = 4.
int ResearchEffectManager::GetProductionDisplayFactor(BuildingId id) const {
  const float an = AnomalyActive() ? GetAnomalyProductionFactor() : 1.0f;
  const float u = static_cast<float>(GetUpgradeBonus(id, -1));
  const float l = static_cast<float>(Savegame::GetUpgradeLevel(id) - 1);
  return engine::RoundHalfEvenToInt(an * (u * l)) + 1;
}

}  // namespace korvel

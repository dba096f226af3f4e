/*
 * Runs a building whose bugs each fill a timer and turn it into resource items. Bugs live in the
 * saved BugFarmData, keyed by slot, while the objects in Bugs only show them; Farm() leads to that
 * data and is null when there is none. Awake subscribes to the model's enabled event, whose
 * handler sets up the slots, the prefab and the listeners; Update then advances the timers and
 * calls Produce. Feeding pays from the wallet first, then raises levels, invalidates the central
 * totals and raises OnBugLevelChanged.
 */
#include "events/bug_farm_controller.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <string>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "content/mappers.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/own_random.h"
#include "engine/core/time.h"
#include "engine/world/animator.h"
#include "engine/world/pool.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/resource_item.h"
#include "save/savegame.h"

namespace korvel {

namespace {

constexpr float kProduceAnimationSeconds = 0.8f;

BugFarmController* FirstFreeFarm(const BaseController* base) {
  const auto* farms = base != nullptr ? base->GetAllBuildingsOfType(BuildingId::BugFarm) : nullptr;
  if (farms == nullptr) return nullptr;
  for (const auto& ref : *farms) {
    engine::GameObject* go = ref.get();
    BugFarmController* farm = go != nullptr ? go->GetComponent<BugFarmController>() : nullptr;
    if (farm != nullptr && farm->HasFreeSlot()) return farm;
  }
  return nullptr;
}

}  // namespace

// Prefers the active base, then goes through all bases in order. The active base may be looked at
// twice, which changes nothing since the search only reads.
BugFarmController* BugFarmController::FindWithFreeSlot() {
  const GameContext& game = Game();
  if (game.planet != nullptr) {
    if (BugFarmController* farm = FirstFreeFarm(game.planet->GetActiveBaseController())) return farm;
  }
  for (BaseController* b : game.GetAllBases()) {
    if (BugFarmController* farm = FirstFreeFarm(b)) return farm;
  }
  return nullptr;
}

void BugFarmController::Awake() {
  rnd = engine::OwnRandom(*this);
  model_ = GetComponent<BuildingModel>();
  if (BuildingModel* m = model_.get()) {
    modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnBuildingModelEnabled(); });
  }
  // -1 marks a slot with no animation reset pending. Update indexes this by slot, so it must have
  // kBugSlots entries before the first frame.
  resetAt_.assign(kBugSlots, -1.0);
}

// Leaves modelEnabled_ subscribed, so the next enabled event can set up both listeners again;
// OnDestroy drops that one too.
void BugFarmController::OnDisable() {
  artifacts_.Reset();
  adBoost_.Reset();
}

void BugFarmController::OnDestroy() {
  modelEnabled_.Reset();
  OnDisable();
}

BugFarmData* BugFarmController::Farm() const {
  BuildingModel* m = model_.get();
  BuildingModelData* record = m != nullptr ? m->Data() : nullptr;
  return record != nullptr && record->BugFarm ? record->BugFarm.get() : nullptr;
}

bool BugFarmController::HasFreeSlot() const {
  const BugFarmData* farm = Farm();
  return farm != nullptr && static_cast<int>(farm->Bugs.size()) < kBugSlots;
}

void BugFarmController::OnBuildingModelEnabled() {
  ShowSlots();
  BuildingModel* m = model_.get();
  // Emptied first, so that when the mapper has no prefab for the item, an earlier one does not
  // stay in use.
  ResourcePrefab = engine::Template();
  if (const auto* mapper = Game().CentralComponent<ResourcePrefabMapper>(); mapper != nullptr && m != nullptr) {
    if (const engine::Template* t = mapper->GetResourcePrefab(m->GetProducedItem())) ResourcePrefab = *t;
  }
  artifacts_ = Savegame::OnArtifactInventoryChanged.Subscribe([this] { OnArtifactsChanged(); });
  if (IProductionFactors* factors = Game().factors) {
    adBoost_ = factors->AdBoostStatusChanged().Subscribe([this](bool) {
      BuildingModel* model = model_.get();
      if (model != nullptr && model->Data() != nullptr) productionDuration = model->GetProductionDuration(false);
    });
  }
}

// An exception is logged here so that it does not reach whoever raised the event;
// productionDuration then keeps its old value.
void BugFarmController::OnArtifactsChanged() {
  try {
    if (BuildingModel* m = model_.get()) productionDuration = m->GetProductionDuration(false);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("On Artifacts changed handler in bug farm! ") + e.what());
  }
}

void BugFarmController::ShowSlots() {
  const BugFarmData* farm = Farm();
  for (int slot = 0; slot < kBugSlots && slot < static_cast<int>(Bugs.size()); ++slot) {
    engine::GameObject* go = Bugs[static_cast<size_t>(slot)].get();
    if (go == nullptr) continue;
    const bool filled = farm != nullptr && farm->Bugs.find(slot) != farm->Bugs.end();
    go->SetActive(filled);
    if (filled) SetSlotState(slot, 0);
  }
}

void BugFarmController::SetSlotState(int slot, int value) {
  if (slot < 0 || slot >= static_cast<int>(Bugs.size())) return;
  engine::GameObject* go = Bugs[static_cast<size_t>(slot)].get();
  engine::Animator* anim = go != nullptr ? go->GetComponentInChildren<engine::Animator>() : nullptr;
  if (anim != nullptr) anim->SetInteger("state", value);
}

// Cached: -1 counts as not computed yet and is filled on first use. Later changes come from the
// artifact and ad boost listeners.
float BugFarmController::ProductionDuration() {
  BuildingModel* m = model_.get();
  if (productionDuration == -1.0f && m != nullptr && m->Data() != nullptr) {
    productionDuration = m->GetProductionDuration(false);
  }
  return productionDuration;
}

void BugFarmController::Update() {
  BuildingModel* m = model_.get();
  BugFarmData* farm = Farm();
  if (farm == nullptr) return;
  const float duration = ProductionDuration();
  const float dt = engine::Time::deltaTime();
  const double now = engine::Time::timeAsDouble();
  for (const auto& [slot, bug] : farm->Bugs) {
    if (!bug) continue;
    // m needs no null check here: a non-null Farm() was reached through the same model.
    bug->ProductionTimer += dt * m->ProductionSpeedFactor();
    // The animation covers the last second of a cycle. Each frame in it pushes the reset further
    // on, so with a duration of 10, state 1 begins once the timer passes 9 and state 0 returns
    // about 0.8 s after the item is made.
    if (bug->ProductionTimer > duration - 1.0f) {
      SetSlotState(slot, 1);
      if (slot >= 0 && slot < kBugSlots) resetAt_[static_cast<size_t>(slot)] = now + kProduceAnimationSeconds;
    }
    if (bug->ProductionTimer >= duration) {
      bug->ProductionTimer = 0;
      Produce(*bug, *m);
    }
  }
  for (int slot = 0; slot < kBugSlots; ++slot) {
    double& at = resetAt_[static_cast<size_t>(slot)];
    if (at >= 0 && now >= at) {
      at = -1;
      SetSlotState(slot, 0);
    }
  }
}

// An active anomaly decides the gem chance even when the building is overcharged; otherwise a rate
// of 0.5 or more uses the manual chance, and below that no gem is rolled.
void BugFarmController::Produce(const BugStats& bug, BuildingModel& model) {
  const ContentManager* content = Game().Content();
  float chance = 0;
  bool roll = false;
  if (Game().AnomalyIsActive()) {
    chance = content != nullptr ? content->ServerConfig().GlobalGemSpawnChance : 0.0f;
    roll = true;
  } else if (model.GetOverchargeRate() >= 0.5f) {
    chance = content != nullptr ? content->ServerConfig().GlobalManualGemSpawnChance : 0.0f;
    roll = true;
  }
  const engine::Template* prefab = &ResourcePrefab;
  bool gem = false;
  if (roll && chance > 0) {
    const int r = rnd.Next(0, 100);
    // A chance of 0.25 gives 25, so rolls 0 to 24 make a gem. Without a gem prefab the normal
    // resource is kept.
    if (chance * 100.0f > static_cast<float>(r)) {
      if (const engine::Template* g = Game().GlobalGemPrefab()) {
        prefab = g;
        gem = true;
      }
    }
  }
  // From here on an early return loses the cycle, as Update has already reset the timer.
  if (prefab == nullptr || !prefab->valid()) return;
  engine::SpawnPool* pool = engine::Pools::Get(ResourceItem::kPoolName);
  if (pool == nullptr) return;
  engine::Transform* at = ResSpawnPoint.get();
  if (at == nullptr) at = transform();
  engine::GameObject* go = pool->Spawn(*prefab, at);
  ResourceItem* item = go != nullptr ? go->GetComponent<ResourceItem>() : nullptr;
  if (item == nullptr) return;
  if (ConveyorInserter* inserter = Inserter.get()) inserter->EnqueueItem(item);
  if (gem) {
    item->SetValue(1);
  } else {
    ResearchEffectManager* research = Game().Research();
    item->SetValue(research != nullptr ? research->GetProductionFromBugLevel(bug.Level, &model) : 0);
  }
  ++itemsProduced_;
}

void BugFarmController::CatchBug() {
  BugFarmData* farm = Farm();
  if (farm == nullptr) return;
  // Takes the lowest slot without an entry; a full farm ignores the call.
  for (int slot = 0; slot < kBugSlots; ++slot) {
    if (farm->Bugs.find(slot) == farm->Bugs.end()) {
      AddBug(slot);
      return;
    }
  }
}

void BugFarmController::AddBug(int slot) {
  BugFarmData* farm = Farm();
  if (farm == nullptr) return;
  auto bug = std::make_shared<BugStats>();
  bug->Feeds = 0;
  bug->Level = 1;
  bug->ProductionTimer = 0;
  farm->Bugs.insert_or_assign(slot, bug);
  if (slot < static_cast<int>(Bugs.size())) {
    if (engine::GameObject* go = Bugs[static_cast<size_t>(slot)].get()) go->SetActive(true);
  }
  SetSlotState(slot, 0);
  // The central totals (bugs in farms, levels) count the new bug.
  Game().InvalidateTotals();
}

void BugFarmController::SetFeedProgress(BugStats& bug) {
  const ResearchEffectManager* research = Game().Research();
  const int step = research != nullptr ? research->GetNextBugUpgradeLevelup(bug.Level) : 5;
  // Position within the current step: level 7 with step 5 gives 2, level 10 gives 0. Adding step
  // keeps the result from going negative, and a step of 0 must not reach the modulo.
  bug.Feeds = step > 0 ? ((bug.Level % step) + step) % step : 0;
}

PurchaseResult<int> BugFarmController::FeedBug(int slot) {
  BugFarmData* farm = Farm();
  if (farm == nullptr) return Refusal::NotBought;
  auto it = farm->Bugs.find(slot);
  if (it == farm->Bugs.end() || !it->second) return Refusal::NotBought;  // no bug lives in the slot
  ResearchEffectManager* research = Game().Research();
  ResourceWallet* wallet = Game().Wallet();
  if (research == nullptr || wallet == nullptr) return Refusal::NoPlanet;
  BugStats& bug = *it->second;
  // The price is that of the level being left, so it is read before Level goes up; a refused
  // payment returns with the bug unchanged.
  const auto [resource, amount] = research->GetBugFeedCosts(bug.Level);
  ResourceAmounts cost;
  cost.insert_or_assign(resource, static_cast<int64_t>(amount));
  if (!wallet->RemoveResources(cost)) return Refusal::CannotAfford;
  bug.Level += 1;
  SetFeedProgress(bug);
  // Invalidated before the event, so that listeners reading the totals do not get the old ones.
  Game().InvalidateTotals();
  OnBugLevelChanged.Raise(bug.Level);
  return PurchaseResult<int>(bug.Level);
}

int BugFarmController::GetMinBugLevel() const {
  const BugFarmData* farm = Farm();
  int level = INT32_MAX;
  if (farm == nullptr) return level;
  for (const auto& [slot, bug] : farm->Bugs) {
    if (bug) level = std::min(level, bug->Level);
  }
  return level;
}

int BugFarmController::GetNextFeedAllLevel() const {
  const int lowest = GetMinBugLevel();
  if (lowest == INT32_MAX) return INT32_MAX;
  // Next multiple of 5 above the lowest level: 3 gives ceil(0.8) * 5 = 5, and 5 gives ceil(1.2) *
  // 5 = 10. INT32_MAX (no bugs) has returned already, since adding 1 to it would overflow.
  return static_cast<int>(std::ceil((lowest + 1) / 5.0)) * 5;
}

// Adds up each level from a bug's own up to, but not including, next5: for bugs at 3 and 7 and a
// next5 of 5, levels 3 and 4 are priced and the bug at 7 adds nothing. A next5 of -1 asks for the
// next target; a price of {None, 0} means there is nothing to buy.
std::pair<ResourceType, int64_t> BugFarmController::GetFeedAllBugsPrice(int next5) const {
  const BugFarmData* farm = Farm();
  const ResearchEffectManager* research = Game().Research();
  if (farm == nullptr || farm->Bugs.empty() || research == nullptr) return {ResourceType::None, 0};
  if (next5 == -1) next5 = GetNextFeedAllLevel();
  ResourceType resource = ResourceType::None;
  int64_t total = 0;
  for (const auto& [slot, bug] : farm->Bugs) {
    if (!bug) continue;
    for (int level = bug->Level; level < next5; ++level) {
      const auto [r, amount] = research->GetBugFeedCosts(level);
      resource = r;
      total += amount;
    }
  }
  if (total == 0) return {ResourceType::None, 0};
  return {resource, total};
}

PurchaseResult<int> BugFarmController::FeedAllBugs() {
  BugFarmData* farm = Farm();
  if (farm == nullptr || farm->Bugs.empty()) return Refusal::NotBought;
  ResourceWallet* wallet = Game().Wallet();
  const auto [resource, amount] = GetFeedAllBugsPrice(-1);
  PurchaseResult<int> result = Refusal::CannotAfford;
  if (resource != ResourceType::None && wallet != nullptr) {
    ResourceAmounts cost;
    cost.insert_or_assign(resource, amount);
    if (wallet->RemoveResources(cost)) {
      // Levels have not changed yet, so this is the same target the price was worked out for.
      const int target = GetNextFeedAllLevel();
      for (auto& [slot, bug] : farm->Bugs) {
        if (!bug || bug->Level >= target) continue;
        bug->Level = target;
        SetFeedProgress(*bug);
      }
      Game().InvalidateTotals();
      result = PurchaseResult<int>(target);
    }
  }
  // -1 takes the place of a single bug's level; it is raised after a refused payment as well.
  OnBugLevelChanged.Raise(-1);
  return result;
}

void BugFarmController::describe(engine::Fields& f) {
  f("Bugs", Bugs)("ResSpawnPoint", ResSpawnPoint)("Inserter", Inserter);
}

}  // namespace korvel

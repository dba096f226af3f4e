/*
 * Runs a building that turns loaded inputs into a produced item, going back and forth between Idle
 * and Working. CheckModel must bind the model first, as Awake does not; until then Step does
 * nothing. LoadConsumedItem raises the saved input counts, CheckForProductionStart goes to Working
 * once they suffice, and Step advances the saved timer until FinishCycle takes the inputs, spawns
 * the item and returns to Idle. Inputs are therefore deducted at the end of a cycle, not at its
 * start. Displays follow through the recipe, storage, start and end events.
 */
#include "buildings/production_building_tier2_controller.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "content/content_manager.h"
#include "content/mappers.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/numbers.h"
#include "engine/world/pool.h"
#include "logistics/entry_conveyor.h"
#include "logistics/resource_item.h"
#include "logistics/robot_arm_controller.h"
#include "save/savegame.h"

namespace korvel {

namespace {

bool AnomalyActive() { return Game().AnomalyIsActive(); }

std::string IconOf(ResourceType type) {
  if (type == ResourceType::None) return {};
  return "ResIcons/" + std::string(engine::EnumName(type));
}

}  // namespace

void ProductionBuildingTier2Controller::describe(engine::Fields& f) {
  f("ProducedItemParent", ProducedItemParent)("FakeConveyor", FakeConveyor)(
      "BillboardDefaultOrSingleInput", BillboardDefaultOrSingleInput)("BillboardDoubleInput", BillboardDoubleInput)(
      "RobotArm", RobotArm);
}

void ProductionBuildingTier2Controller::Awake() {
  if (Game().system != nullptr) {
    researchEffects = Game().Research();
    content = Game().Content();
  }
  MinimapIcon.SetFromObject(gameObject());
}

void ProductionBuildingTier2Controller::OnEnable() {
  // Makes the first start check after enabling a full one instead of a throttled one.
  CachedCannotStartProduction = false;
  factorListeners_.Subscribe([this] { ArtifactsChangedHandler(); }, [this](bool s) { AdBoostStatusChangedHandler(s); });
}

void ProductionBuildingTier2Controller::OnDisable() { factorListeners_.Reset(); }

void ProductionBuildingTier2Controller::OnDestroy() {
  modelEnabled_.Reset();
  factorListeners_.Reset();
}

// Looks the manager up again when the cached reference is empty, so a component that woke before
// the game system existed still finds it later.
ResearchEffectManager* ProductionBuildingTier2Controller::Research() {
  if (ResearchEffectManager* r = researchEffects.get()) return r;
  if (Game().system != nullptr) researchEffects = Game().Research();
  return researchEffects.get();
}

// Creates the saved tier-2 data on first use, so null means that there is no model or no record.
// The record owns the data; the pointer is only borrowed.
ProductionTier2BuildingData* ProductionBuildingTier2Controller::T2() {
  BuildingModel* m = model.get();
  BuildingModelData* record = m != nullptr ? m->Data() : nullptr;
  if (record == nullptr) return nullptr;
  if (!record->ProductionT2) record->ProductionT2 = std::make_shared<ProductionTier2BuildingData>();
  return record->ProductionT2.get();
}

void ProductionBuildingTier2Controller::CheckModel(BuildingModelData* modelData) {
  // Makes repeated calls harmless: a second binding would run the recipe setup again and replace
  // the subscription.
  if (model.alive()) return;
  BuildingModel* m = GetComponent<BuildingModel>();
  if (m == nullptr) return;
  model = m;
  modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelBuildingEnabled(); });
  // The base passes the model's own record (the save's record at the model's place), which the
  // model already holds.
  (void)modelData;
  if (!content.alive()) {
    if (Game().system != nullptr) content = Game().Content();
  }
  BuildingModelData* record = m->Data();
  if (record == nullptr) return;
  // Passes false so that the progress stored in the save survives binding.
  ChangeRecipe(record->ActiveRecipe, false);
  CheckForProductionStart();
  // Must come after the start checks above, which may have left the machine Idle for lack of
  // inputs.
  if (ProductionTier2BuildingData* t2 = T2(); t2 != nullptr && t2->ProductionStateTimer > 0) {
    // An interrupted cycle is finished, whatever is loaded.
    State = MachineState::Working;
  }
  if (RobotArmController* arm = RobotArm.get()) arm->IsConnectorRobot = false;
}

void ProductionBuildingTier2Controller::ChangeRecipe(RecipeId newRecipe, bool resetProductionTimer) {
  // The same recipe returns before the timer reset, so choosing it again does not throw away
  // progress.
  if (recipe != nullptr && recipe->ID == newRecipe) return;
  BuildingModel* m = model.get();
  ContentManager* store = content.get();
  if (m == nullptr || store == nullptr) return;
  ProductionTier2BuildingData* t2 = T2();
  if (t2 == nullptr) return;
  if (resetProductionTimer) t2->ProductionStateTimer = 0;
  productionDuration = m->GetProductionDuration(false);
  recipe = store->GetRecipe(newRecipe);
  const int inputs = recipe != nullptr && recipe->ConsumedItems ? static_cast<int>(recipe->ConsumedItems->size()) : 0;

  IProductionBuildingBillboard* two = BillboardDoubleInput.get();
  // The double billboard needs both two inputs and an existing object; otherwise the default one
  // serves for any number of inputs.
  const bool useTwo = inputs >= 2 && two != nullptr;
  _billboard = useTwo ? BillboardDoubleInput : BillboardDefaultOrSingleInput;
  engine::GameObject* chosen = _billboard.gameObject();
  engine::GameObject* other = useTwo ? BillboardDefaultOrSingleInput.gameObject() : BillboardDoubleInput.gameObject();
  if (other != nullptr && other != chosen) {
    const BuildingDefinition* def = m->ContentDefinition();
    // Where the player can choose the recipe, a later one may need the other billboard, so it is
    // only hidden. With a fixed recipe it is destroyed for good.
    if (def != nullptr && def->ChoosableRecipe) {
      other->SetActive(false);
      if (chosen != nullptr) chosen->SetActive(true);
    } else {
      engine::Destroy(other);
    }
  }

  std::vector<ResourceType> wanted;
  if (recipe != nullptr && recipe->ConsumedItems) {
    for (const auto& [type, amount] : *recipe->ConsumedItems) {
      (void)amount;
      wanted.push_back(type);
      auto it = t2->LoadedAmount.find(type);
      // Negative counts would make the building demand more than the recipe needs, so they are
      // raised to 0.
      if (it != t2->LoadedAmount.end() && it->second < 0) it->second = 0;
    }
  }
  if (RobotArmController* arm = RobotArm.get()) arm->SetItemsToGrab(wanted);

  // Cleared first, so that a missing mapping cannot leave the previous recipe's prefab in place.
  // Unlike tier 1, a missing boosted prefab stays invalid, and FinishCycle then uses the plain
  // one.
  ProducedItemPrefab = engine::Template();
  ProducedItemPrefabBoosted = engine::Template();
  const ResourcePrefabMapper* mapper = Game().CentralComponent<ResourcePrefabMapper>();
  if (mapper != nullptr && recipe != nullptr) {
    if (const engine::Template* p = mapper->GetResourcePrefab(recipe->ProducedItem)) ProducedItemPrefab = *p;
    if (const engine::Template* b = mapper->GetBoostedResourcePrefab(recipe->ProducedItem)) {
      ProducedItemPrefabBoosted = *b;
    }
  }
  OnRecipeChanged.Raise(recipe);
  CheckForProductionStart();
}

// Compares the loaded counts with the amounts the research effects give for the active recipe, not
// with the recipe's own numbers. A recipe that consumes nothing is ready at once; a missing
// manager or record counts as not ready.
bool ProductionBuildingTier2Controller::CheckResourcesReady() {
  BuildingModel* m = model.get();
  BuildingModelData* record = m != nullptr ? m->Data() : nullptr;
  ResearchEffectManager* research = Research();
  ProductionTier2BuildingData* t2 = T2();
  if (record == nullptr || research == nullptr || t2 == nullptr) return false;
  bool ready = true;
  // Runs through to the end even after a shortage, because the loop also adds a 0 entry for each
  // input not seen before.
  for (const auto& [type, amount] : research->GetConsumedAmount(m->ID, record->ActiveRecipe)) {
    auto [it, added] = t2->LoadedAmount.try_emplace(type, 0);
    (void)added;
    if (it->second < amount) ready = false;
  }
  return ready;
}

void ProductionBuildingTier2Controller::SetFlashing(bool on) {
  if (flashing_ == on) return;
  IMinimapItem* icon = MinimapIcon.get();
  // Leaves before flashing_ changes, so a request made without an icon is not taken as done and a
  // later call can still carry it out.
  if (icon == nullptr) return;
  flashing_ = on;
  if (on) {
    icon->StartFlashing();
  } else {
    icon->StopFlashing();
  }
}

void ProductionBuildingTier2Controller::RefreshBillboard() {
  if (IProductionBuildingBillboard* b = _billboard.get()) b->UpdateStorageDisplay();
}

void ProductionBuildingTier2Controller::CheckForProductionStart() {
  if (State != MachineState::Idle) return;
  if (!MinimapIcon.get()) MinimapIcon.SetFromObject(gameObject());
  // After a failed check the inputs are compared again only on the call that reaches
  // stuckInIdleThreshold: with a threshold of 10, nine calls return here and the tenth looks.
  // LoadConsumedItem lifts this wait by clearing the flag.
  if (CachedCannotStartProduction) {
    SetFlashing(true);
    ++isStuckInIdleCounter;
    if (isStuckInIdleCounter < stuckInIdleThreshold) return;
    isStuckInIdleCounter = 0;
  }
  if (CheckResourcesReady()) {
    State = MachineState::Working;
    CachedCannotStartProduction = false;
    SetFlashing(false);
    OnProductionStart.Raise();
    ProductionTier2BuildingData* t2 = T2();
    // Previous and new amount are equal because starting takes nothing yet; the event merely lets
    // displays show the present counts.
    if (OnStorageChange.Count() > 0 && t2 != nullptr && recipe != nullptr && recipe->ConsumedItems) {
      for (const auto& [type, amount] : *recipe->ConsumedItems) {
        (void)amount;
        const double loaded = static_cast<double>(t2->LoadedAmount.try_emplace(type, 0).first->second);
        OnStorageChange.Raise(type, loaded, loaded);
      }
    }
    if (recipe != nullptr && recipe->ProducedItem == ResourceType::SteelBar) {
      Savegame::AddCustomEvent(TutorialEventId::SteelBarProductionStarted);
    }
    return;
  }
  // Reached on each failed full check, so OnProductionEnd can be raised again without a cycle
  // having run in between. Its subscribers must cope with repeats.
  isStuckInIdleCounter = 0;
  CachedCannotStartProduction = true;
  RefreshBillboard();
  OnProductionEnd.Raise();
}

void ProductionBuildingTier2Controller::LoadConsumedItem(ResourceType resource, int64_t amount) {
  if (amount <= 0) return;
  ProductionTier2BuildingData* t2 = T2();
  if (t2 == nullptr) return;
  int64_t& loaded = t2->LoadedAmount.try_emplace(resource, 0).first->second;
  // Both counts are copied around the addition and before the start check, which raises events
  // itself; the change reported below is therefore this load alone.
  const double prev = static_cast<double>(loaded);
  loaded = engine::SatAdd(loaded, amount);
  const double now = static_cast<double>(loaded);
  CheckForProductionStart();
  OnStorageChange.Raise(resource, prev, now);
  // The next frame's start check looks at the inputs in full.
  CachedCannotStartProduction = false;
}

// Compares strictly: at a capacity of 20, a count of 19 still asks for items and 20 does not.
// Loading does not cap the count, so a delivery of 5 at 19 leaves 24.
bool ProductionBuildingTier2Controller::NeedsItems(ResourceType resource) {
  BuildingModel* m = model.get();
  if (m == nullptr) return false;
  return m->GetT2LoadedResourceAmount(resource) < m->GetStorageCapacity();
}

bool ProductionBuildingTier2Controller::NeedsAnyItems() {
  if (recipe == nullptr || !recipe->ConsumedItems) return false;
  return std::any_of(recipe->ConsumedItems->begin(), recipe->ConsumedItems->end(),
                     [this](const auto& entry) { return NeedsItems(entry.first); });
}

// Brings a late subscriber up to date: it binds the model if needed, then repeats the recipe event
// and reports each stored input as a change from 0. The recipe passed on may be null.
void ProductionBuildingTier2Controller::GetInitials() {
  CheckModel(nullptr);
  OnRecipeChanged.Raise(recipe);
  if (BuildingModel* m = model.get()) productionDuration = m->GetProductionDuration(false);
  BuildingModel* m = model.get();
  BuildingModelData* record = m != nullptr ? m->Data() : nullptr;
  if (OnStorageChange.Count() > 0 && record != nullptr && record->ProductionT2) {
    // A copy: a subscriber may load or read inputs, which adds entries to the live map.
    const ResourceAmounts loaded = record->ProductionT2->LoadedAmount;
    for (const auto& [type, amount] : loaded) OnStorageChange.Raise(type, 0.0, static_cast<double>(amount));
  }
}

// The index is the position in the recipe's ConsumedItems. An index outside it, or no recipe,
// gives an empty string.
std::string ProductionBuildingTier2Controller::GetInputSprite(int index) const {
  if (recipe == nullptr || !recipe->ConsumedItems || index < 0) return {};
  if (static_cast<size_t>(index) >= recipe->ConsumedItems->size()) return {};
  auto it = recipe->ConsumedItems->begin();
  std::advance(it, index);
  return IconOf(it->first);
}

std::string ProductionBuildingTier2Controller::GetOutputSprite() {
  BuildingModel* m = model.get();
  return m != nullptr ? IconOf(m->GetProducedItem()) : std::string();
}

// Can exceed 1 for a moment: at timer 9, a duration cut from 10 to 8 gives 1.125 until Step ends
// the cycle.
float ProductionBuildingTier2Controller::GetProductionProgress() {
  ProductionTier2BuildingData* t2 = T2();
  // Before the first recipe the duration is -1; a progress of 0 keeps bars sane.
  if (t2 == nullptr || !(productionDuration > 0.0f)) return 0.0f;
  return t2->ProductionStateTimer / productionDuration;
}

float ProductionBuildingTier2Controller::GetProductionSpeedFactor() const {
  const BuildingModel* m = model.get();
  return m != nullptr ? m->ProductionSpeedFactor() : 1.0f;
}

bool ProductionBuildingTier2Controller::IsModelDataSet() const {
  BuildingModel* m = model.get();
  return m != nullptr && m->Data() != nullptr;
}

void ProductionBuildingTier2Controller::ArtifactsChangedHandler() {
  if (BuildingModel* m = model.get()) productionDuration = m->GetProductionDuration(false);
}

// The argument is not needed, since the model works the duration out afresh. Progress already on
// the timer is kept as it is.
void ProductionBuildingTier2Controller::AdBoostStatusChangedHandler(bool newStatus) {
  (void)newStatus;
  BuildingModel* m = model.get();
  if (m != nullptr && m->Data() != nullptr) productionDuration = m->GetProductionDuration(false);
}

void ProductionBuildingTier2Controller::OnModelBuildingEnabled() {
  RefreshBillboard();
  // Without a billboard the flag stays false, and Step makes the first refresh once there is one.
  if (_billboard.get() != nullptr) initialBillboardUpdateDone = true;
}

void ProductionBuildingTier2Controller::Update() { Step(engine::Time::deltaTime()); }

void ProductionBuildingTier2Controller::Step(float deltaTime) {
  BuildingModel* m = model.get();
  if (m == nullptr || recipe == nullptr) return;
  if (!Game().IsPlanetLoaded()) return;
  BuildingModelData* record = m->Data();
  if (record == nullptr || record->ActiveRecipe == RecipeId::None) return;
  if (!record->ProductionT2) record->ProductionT2 = std::make_shared<ProductionTier2BuildingData>();
  ProductionTier2BuildingData* t2 = record->ProductionT2.get();
  if (RobotArmController* arm = RobotArm.get()) arm->SingleGrabPercentage = t2->RobotArmRatio;
  // A recipe change is noticed here by comparing the record with the bound recipe, so whoever
  // changes it need only write the record. Progress on the old recipe is dropped, and the new one
  // may not exist, hence the null check after it.
  if (record->ActiveRecipe != recipe->ID) {
    ChangeRecipe(record->ActiveRecipe, true);
    if (recipe == nullptr) return;
  }
  float& timer = t2->ProductionStateTimer;
  // Only NaN differs from itself, so the second test catches a broken number that would otherwise
  // never reach the duration.
  if (timer < 0 || timer != timer) {
    // Offline production's idle marker (or a broken number): start over from an idle building.
    timer = 0;
    State = MachineState::Idle;
    CheckForProductionStart();
  } else if (State == MachineState::Idle) {
    // The frame that starts a cycle adds no time; the timer first advances on the next one.
    CheckForProductionStart();
  } else {
    timer += deltaTime * m->ProductionSpeedFactor();
    if (timer >= productionDuration) FinishCycle();
  }
  if (!initialBillboardUpdateDone && _billboard.get() != nullptr) {
    RefreshBillboard();
    initialBillboardUpdateDone = true;
  }
}

// Relies on Step having checked the model, record and recipe. Inputs are taken even if no item can
// be spawned afterwards, and time beyond the duration is dropped: 10.1 of 10 restarts from 0.
void ProductionBuildingTier2Controller::FinishCycle() {
  BuildingModel* m = model.get();
  BuildingModelData* record = m->Data();
  ProductionTier2BuildingData* t2 = T2();
  ResearchEffectManager* research = Research();
  t2->ProductionStateTimer = 0;
  if (research != nullptr && recipe->ConsumedItems) {
    // The calculator's map is shared: take what is needed before any further call.
    std::vector<std::pair<ResourceType, int64_t>> take;
    const ResourceAmounts& c = research->GetConsumedAmount(m->ID, record->ActiveRecipe);
    for (const auto& [type, amount] : *recipe->ConsumedItems) {
      (void)amount;
      auto it = c.find(type);
      take.emplace_back(type, it != c.end() ? it->second : 0);
    }
    for (const auto& [type, amount] : take) {
      int64_t& loaded = t2->LoadedAmount.try_emplace(type, 0).first->second;
      const double prev = static_cast<double>(loaded);
      // A resumed cycle can end with too little loaded, so the count stops at 0: 3 loaded with 5
      // needed leaves 0, not -2.
      loaded = std::max<int64_t>(loaded - amount, 0);
      OnStorageChange.Raise(type, prev, static_cast<double>(loaded));
    }
  }
  OnProductionEnd.Raise();

  const bool anomaly = AnomalyActive();
  const bool high = m->HighOverchargingLevel();
  const ContentManager* store = content.get();
  float g = 0;
  if (store != nullptr) {
    if (anomaly) {
      // An anomaly's chance takes precedence over the overcharging one. With neither, g stays 0
      // and no roll is made.
      g = store->ServerConfig().GlobalGemSpawnChance;
    } else if (high) {
      g = store->ServerConfig().GlobalManualGemSpawnChance;
    }
  }
  const engine::Template* prefab = nullptr;
  bool gem = false;
  int multiplier = 1;
  if (g > 0) {
    const int r = rand.Next(0, 100);
    const engine::Template* gemPrefab = Game().GlobalGemPrefab();
    // A chance of 0.02 becomes 2, so rolls of 0 and 1 hit. Without a gem prefab a hit still yields
    // the normal product.
    if (g * 100.0f > static_cast<float>(r) && gemPrefab != nullptr) {
      prefab = gemPrefab;
      gem = true;
    }
  }
  if (!gem) {
    if ((high || anomaly) && ProducedItemPrefabBoosted.valid()) {
      const int b = research != nullptr ? research->GetOverchargeValueBonus() : 0;
      // Doubles the value only when overcharged with a bonus of at least 1 and no anomaly: a cycle
      // value of 30 gives 60, but 30 during an anomaly.
      multiplier = (b >= 1 && !anomaly) ? 2 : 1;
      prefab = (b > 0 || anomaly) ? &ProducedItemPrefabBoosted : &ProducedItemPrefab;
    } else {
      prefab = &ProducedItemPrefab;
    }
  }
  if (prefab != nullptr && prefab->valid()) {
    engine::Transform* parent = ProducedItemParent.get();
    engine::Transform* at = parent != nullptr ? parent : transform();
    engine::SpawnPool* pool = engine::Pools::Get(ResourceItem::kPoolName);
    engine::GameObject* go = pool != nullptr ? pool->Spawn(*prefab, at) : nullptr;
    ResourceItem* item = go != nullptr ? go->GetComponent<ResourceItem>() : nullptr;
    if (item != nullptr) {
      // A gem is worth 1 whatever the recipe; without the research manager a normal item is worth
      // 0.
      item->SetValue(gem ? 1
                         : multiplier * (research != nullptr
                                             ? research->GetTotalProductionValue(m->ID, recipe->ID, m->BaseID, true)
                                             : 0));
      if (parent != nullptr) {
        go->transform()->SetParent(parent, true);
        // Turns the item so that its forward axis points along the parent's right axis.
        go->transform()->SetRotation(engine::LookRotation(parent->right()));
      }
      // The belt takes charge of the item when there is one; otherwise the item is placed at the
      // spawn point.
      if (EntryConveyor* belt = FakeConveyor.get()) {
        belt->Insert(item);
      } else {
        go->transform()->SetPosition(at->position());
      }
    }
  }
  // Set last on purpose: while the events above run, the state is not Idle, so a subscriber that
  // loads inputs cannot start a new cycle in the middle of this one. The next Step makes the start
  // check.
  State = MachineState::Idle;
}

}  // namespace korvel

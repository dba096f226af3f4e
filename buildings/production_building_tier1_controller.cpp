/*
 * Runs the timed production cycle of an extracting building and turns a finished cycle into an
 * item or into stored oil. Enabling the model binds the recipe, the building definition and the
 * item templates; without a recipe Step returns early. Step advances the timer in the save record,
 * and FinishCycle then spawns what ChooseYield picked or, for a tank building, passes the value
 * through the jack to the main tank. The duration is cached here and renewed when artifacts or the
 * ad boost change.
 */
#include "buildings/production_building_tier1_controller.h"

#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "buildings/oil_tank.h"
#include "content/content_manager.h"
#include "content/mappers.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/world/pool.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/non_main_conveyor.h"
#include "logistics/resource_item.h"
#include "save/savegame.h"

namespace korvel {

namespace {

bool AnomalyActive() { return Game().AnomalyIsActive(); }

}  // namespace

void ProductionBuildingTier1Controller::describe(engine::Fields& f) {
  f("OrePrefab", OrePrefab)("OrePrefabBoosted", OrePrefabBoosted)("OreSpawnPoint", OreSpawnPoint)("Conveyor", Conveyor)(
      "Inserter", Inserter);
}

void ProductionBuildingTier1Controller::Awake() {
  model = GetComponent<BuildingModel>();
  if (BuildingModel* m = model.get()) {
    modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelBuildingEnabled(); });
  }
  const GameContext& game = Game();
  // Without a game system these references stay empty. OnModelBuildingEnabled looks for the
  // content manager again, and Research() does the same for the research effects.
  if (game.system != nullptr) {
    contentManager = game.Content();
    researchEffects = game.Research();
    if (engine::GameObject* central = game.Central()) tutorial.SetFromObject(central);
  }
  MinimapIcon.SetFromObject(gameObject());
}

void ProductionBuildingTier1Controller::OnEnable() {
  factorListeners_.Subscribe([this] { ArtifactsChangedHandler(); }, [this](bool s) { AdBoostStatusChangedHandler(s); });
}

void ProductionBuildingTier1Controller::OnDisable() { factorListeners_.Reset(); }

// Both subscriptions hold callbacks that capture this, so they must not outlive the component.
void ProductionBuildingTier1Controller::OnDestroy() {
  modelEnabled_.Reset();
  factorListeners_.Reset();
}

ResearchEffectManager* ProductionBuildingTier1Controller::Research() const {
  if (ResearchEffectManager* r = researchEffects.get()) return r;
  return Game().Research();
}

// Pauses without losing progress: Step returns before it touches the timer, so a cycle at 3 of 5
// goes on from 3 later. The flag is set even when there is no minimap icon.
void ProductionBuildingTier1Controller::SetInterruptionState(bool isInterrupted) {
  interrupted = isInterrupted;
  if (IMinimapItem* icon = MinimapIcon.get()) {
    if (isInterrupted) {
      icon->StartFlashing();
    } else {
      icon->StopFlashing();
    }
  }
}

void ProductionBuildingTier1Controller::ArtifactsChangedHandler() {
  // A planet being torn down has dropped its records before its buildings go.
  BuildingModel* m = model.get();
  if (m != nullptr && m->Data() != nullptr) productionDuration = m->GetProductionDuration(false);
}

// The status is ignored because the model works out the duration anew. The running timer is not
// rescaled: at 6, with the duration cut from 10 to 5, the next Step that runs ends the cycle.
void ProductionBuildingTier1Controller::AdBoostStatusChangedHandler(bool newStatus) {
  (void)newStatus;
  BuildingModel* m = model.get();
  if (m != nullptr && m->Data() != nullptr) productionDuration = m->GetProductionDuration(false);
}

void ProductionBuildingTier1Controller::OnModelBuildingEnabled() {
  BuildingModel* m = model.get();
  if (m == nullptr) return;
  ContentManager* content = contentManager.get();
  if (content == nullptr) {
    if (Game().system != nullptr) contentManager = content = Game().Content();
  }
  if (content == nullptr) return;
  BuildingModelData* record = m->Data();
  recipe = record != nullptr ? content->GetRecipe(record->ActiveRecipe) : nullptr;
  definition = content->GetBuilding(m->ID);
  // Cleared first, so that a resource without a mapped prefab leaves both templates invalid
  // instead of keeping those of an earlier recipe. Where just the boosted prefab is missing, the
  // plain one serves for both.
  OrePrefab = engine::Template();
  OrePrefabBoosted = engine::Template();
  const ResourcePrefabMapper* mapper = Game().CentralComponent<ResourcePrefabMapper>();
  if (mapper != nullptr) {
    const ResourceType produced = m->GetProducedItem();
    if (const engine::Template* p = mapper->GetResourcePrefab(produced)) {
      OrePrefab = *p;
      const engine::Template* boosted = mapper->GetBoostedResourcePrefab(produced);
      OrePrefabBoosted = boosted != nullptr ? *boosted : *p;
    }
  }
}

void ProductionBuildingTier1Controller::Update() { Step(engine::Time::deltaTime()); }

void ProductionBuildingTier1Controller::Step(float deltaTime) {
  BuildingModel* m = model.get();
  if (m == nullptr) return;
  BuildingModelData* record = m->Data();
  if (record == nullptr || record->ActiveRecipe == RecipeId::None || recipe == nullptr || interrupted) return;
  if (!record->ProductionT1) record->ProductionT1 = std::make_shared<ProductionTier1BuildingData>();
  float& timer = record->ProductionT1->ProductionTimer;
  // Speed scales the elapsed time, not the duration: a frame of 0.1 at factor 2 adds 0.2.
  timer += deltaTime * m->ProductionSpeedFactor();
  // -1 marks a duration not worked out yet; a change handler may have filled it earlier.
  if (productionDuration == -1.0f) productionDuration = m->GetProductionDuration(false);
  if (timer < productionDuration) return;
  FinishCycle();
}

ProductionBuildingTier1Controller::Yield ProductionBuildingTier1Controller::ChooseYield() {
  Yield y;
  BuildingModel* m = model.get();
  const TutorialStepId step = tutorial ? tutorial->GetActiveStepID() : TutorialStepId::None;
  const bool anomaly = AnomalyActive();
  const bool high = m != nullptr && m->HighOverchargingLevel();
  const ContentManager* content = contentManager.get();
  float chance = 0;
  bool roll = false;
  // The order decides which chance counts: this tutorial step forces a gem, an anomaly comes
  // before overcharging, and the T04 step blocks just the overcharging roll.
  if (step == TutorialStepId::T04a_UseSpeedUpButtonForGem) {
    chance = 1;
    roll = true;
  } else if (anomaly) {
    chance = content != nullptr ? content->ServerConfig().GlobalGemSpawnChance : 0.0f;
    roll = chance > 0;
  } else if (step != TutorialStepId::T04_UseSpeedUpButton && high) {
    chance = content != nullptr ? content->ServerConfig().GlobalManualGemSpawnChance : 0.0f;
    roll = chance > 0;
  }
  if (roll) {
    const int r = rand.Next(0, 100);
    // A chance of 0.05 becomes 5, so a roll of 4 hits and a roll of 5 misses. A hit without a gem
    // prefab falls through to the ore choice.
    if (chance * 100.0f > static_cast<float>(r)) {
      if (const engine::Template* gem = Game().GlobalGemPrefab()) {
        y.prefab = gem;
        y.gem = true;
        return y;
      }
    }
  }
  if ((high || anomaly) && OrePrefabBoosted.valid()) {
    ResearchEffectManager* research = Research();
    const int b = research != nullptr ? research->GetOverchargeValueBonus() : 0;
    // Overcharged with a bonus of 1 or more, the item is boosted and counts double; with a bonus
    // of 0 it stays plain at multiplier 1. An anomaly gives the boosted prefab at multiplier 1,
    // whatever the bonus.
    y.multiplier = (b >= 1 && !anomaly) ? 2 : 1;
    y.prefab = (b > 0 || anomaly) ? &OrePrefabBoosted : &OrePrefab;
  } else {
    y.prefab = &OrePrefab;
  }
  if (!y.prefab->valid()) y.prefab = nullptr;
  return y;
}

void ProductionBuildingTier1Controller::FinishCycle() {
  BuildingModel* m = model.get();
  BuildingModelData* record = m->Data();
  const bool tank = definition != nullptr && definition->TankStorage;
  Yield y;
  // A tank building makes no roll, so y.prefab stays null and the item branch below is passed
  // over.
  if (!tank) y = ChooseYield();
  record->ProductionT1->ProductionTimer = 0;
  ResearchEffectManager* research = Research();
  const auto cycleValue = [&] {
    return research != nullptr ? research->GetTotalProductionValue(m->ID, recipe->ID, m->BaseID, true) : 0;
  };
  if (y.prefab != nullptr) {
    engine::Transform* at = OreSpawnPoint.get();
    if (at == nullptr) at = transform();
    engine::GameObject* go = engine::Pools::Get(ResourceItem::kPoolName)->Spawn(*y.prefab, at);
    ResourceItem* item = go != nullptr ? go->GetComponent<ResourceItem>() : nullptr;
    // The timer is already back at 0, so a failed spawn costs the whole cycle.
    if (item == nullptr) return;
    if (NonMainConveyor* side = Conveyor.get()) {
      side->AddItem(item);
    } else if (ConveyorInserter* inserter = Inserter.get()) {
      inserter->EnqueueItem(item);
    }
    if (y.gem) {
      item->SetValue(1);
      OnGemProduced.Raise(item->transform());
    } else {
      // Set before the event is raised, so that listeners read the final value.
      item->SetValue(y.multiplier * cycleValue());
      OnResourceProduced.Raise(item);
    }
    return;
  }
  if (tank) {
    const int v = cycleValue();
    if (auto* jack = GetComponent<OilJackControllerNew>()) {
      if (OilTankMonitorController* main = jack->MainTank.get()) main->StoreOil(static_cast<double>(v));
    }
  }
}

}  // namespace korvel

/*
 * Turns stored oil into barrel items on a timer. Once the building model is enabled, the pipe
 * registers with its base and tank. Each Step first releases a waiting amount as a barrel if the
 * inserter is free, then advances the timer and, when the production time has passed, draws oil
 * into itemsWaiting. That queue links the two halves, so drawing and sending run at their own
 * pace. Offline production reaches the same tank through a small adapter.
 */
#include "logistics/connector_pipe.h"

#include <algorithm>
#include <cmath>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "buildings/oil_tank.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/world/pool.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/resource_item.h"

namespace korvel {

void ConnectorPipeController::describe(engine::Fields& f) {
  f("SpawnPosition", SpawnPosition)("ResourcePrefab", ResourcePrefab)("ConnectedBase", ConnectedBase)(
      "Inserter", Inserter)("MainTank", MainTank);
}

void ConnectorPipeController::Awake() {
  model = GetComponent<BuildingModel>();
  if (BuildingModel* m = model.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelEnabled(); });
  // May still be null after this; Step asks again until it gets one.
  if (Game().system != nullptr) research = Game().Research();
}

void ConnectorPipeController::OnDestroy() { modelEnabled_.Reset(); }

void ConnectorPipeController::OnModelEnabled() {
  if (BaseController* base = ConnectedBase.get()) base->AddConnectorPipe(this);
  if (OilTankMonitorController* tank = MainTank.get()) tank->RegisterPipe(this);
}

bool ConnectorPipeController::InserterBusy() const {
  const ConveyorInserter* inserter = Inserter.get();
  // An inserter whose queue emptied without a landing (its item left the pool) is free again.
  return inserter != nullptr && inserter->IsInserting() && inserter->WaitingCount() > 0;
}

void ConnectorPipeController::Update() { Step(engine::Time::deltaTime()); }

// Releasing comes before drawing, so an amount drawn now leaves in the next Step at the earliest.
// A busy inserter does not stop the drawing; amounts then queue up in order.
void ConnectorPipeController::Step(float deltaTime) {
  BuildingModel* m = model.get();
  if (m == nullptr || m->Data() == nullptr || !Game().IsPlanetLoaded()) return;
  if (!InserterBusy() && !itemsWaiting.empty()) {
    const int amount = itemsWaiting.front();
    itemsWaiting.pop_front();
    SpawnBarrel(amount);
  }
  // At a speed factor of 2, a duration of 10 is passed after 5 units of time.
  insertingTimer += deltaTime * m->ProductionSpeedFactor();
  OilTankMonitorController* tank = MainTank.get();
  if (tank == nullptr || !(insertingTimer > m->GetProductionDuration(false))) return;
  if (!(tank->GetStoredAmount() > 0)) return;  // the timer keeps running: a barrel follows the next oil
  if (!ResourcePrefab.valid() || !Inserter.alive()) {
    if (!loggedCannotCarry_) engine::Log::Error("Connector pipe without barrel or inserter: " + gameObject()->name());
    loggedCannotCarry_ = true;
    insertingTimer = 0;
    return;
  }
  ResearchEffectManager* r = research.get();
  if (r == nullptr) research = r = Game().Research();
  const ProductionRecipeDefinition* recipe = m->GetActiveRecipe();
  // Without research or a recipe the value is 0: nothing is drawn, but the timer still restarts.
  const int cycleValue =
      r != nullptr && recipe != nullptr ? r->GetTotalProductionValue(m->ID, recipe->ID, m->BaseID, true) : 0;
  // A tank at 7.8 with a cycle value of 5 is asked for 5, one at 3.8 for 3. The lower bound of 0
  // keeps a negative cycle value from adding oil.
  const double whole = std::floor(tank->GetStoredAmount());
  const double want = std::max(0.0, std::min(whole, static_cast<double>(cycleValue)));
  // What the tank really gave is what the barrel carries.
  const double taken = tank->DecreaseStorage(want);
  const int amount = static_cast<int>(taken);
  if (amount > 0) itemsWaiting.push_back(amount);
  insertingTimer = 0;
}

// A failed spawn puts the amount back at the front, so the order holds and a later Step with a
// free inserter retries.
void ConnectorPipeController::SpawnBarrel(int amount) {
  engine::SpawnPool* pool = engine::Pools::Get(ResourceItem::kPoolName);
  engine::Transform* at = SpawnPosition.get();
  if (at == nullptr) at = transform();
  engine::GameObject* go = pool != nullptr && ResourcePrefab.valid() ? pool->Spawn(ResourcePrefab, at) : nullptr;
  ResourceItem* item = go != nullptr ? go->GetComponent<ResourceItem>() : nullptr;
  if (item == nullptr) {
    // Keep the oil for the next try instead of dropping it.
    itemsWaiting.push_front(amount);
    return;
  }
  if (ConveyorInserter* inserter = Inserter.get()) inserter->EnqueueItem(item);
  item->SetValue(amount);
}

// The adapter is a member of the pipe, so the pointer lasts no longer than the pipe. It looks the
// tank up on each call: a tank gone in between reads as 0 and ignores writes.
OfflineOilTank* ConnectorPipeController::OfflineMainTank() { return MainTank.alive() ? &liveTank_ : nullptr; }

double ConnectorPipeController::LiveTank::GetStoredAmount() {
  OilTankMonitorController* tank = pipe_.MainTank.get();
  return tank != nullptr ? tank->GetStoredAmount() : 0.0;
}

void ConnectorPipeController::LiveTank::SetFillAmount(double amount) {
  if (OilTankMonitorController* tank = pipe_.MainTank.get()) tank->SetFillAmount(amount);
}

BuildingModel* ConnectorPipeController::LiveTank::TankModel() {
  OilTankMonitorController* tank = pipe_.MainTank.get();
  return tank != nullptr ? tank->Model() : nullptr;
}

}  // namespace korvel

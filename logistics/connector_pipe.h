// ConnectorPipeController: draws oil from a base's main oil tank at the pipe building's production
// rate and sends it as barrel items through an inserter onto a main belt.
//
// Each cycle takes the smaller of the tank's whole units and the pipe's cycle value out of the
// tank; the amount waits in `itemsWaiting` until the inserter is free, so oil already taken is
// never lost: it arrives later. The waiting amounts and the timer are not saved (offline
// production accounts for pipes on its own). Nothing is drawn while the pipe has no barrel
// template or no inserter to carry it.
#pragma once

#include <deque>

#include "bases/offline_links.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"

namespace korvel {

class BaseController;
class BuildingModel;
class ConveyorInserter;
class OilTankMonitorController;
class ResearchEffectManager;

class ConnectorPipeController : public engine::Component, public OfflineConnectorPipe {
 public:
  engine::Ref<engine::Transform> SpawnPosition;
  engine::Template ResourcePrefab;
  engine::Ref<BaseController> ConnectedBase;
  engine::Ref<ConveyorInserter> Inserter;
  engine::Ref<OilTankMonitorController> MainTank;

  float GetInsertingTimerValue() const { return insertingTimer; }
  void SpawnBarrel(int amount);
  const std::deque<int>& ItemsWaiting() const { return itemsWaiting; }
  BuildingModel* Model() const { return model.get(); }

  OfflineOilTank* OfflineMainTank() override;

  void Step(float deltaTime);
  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The live tank as offline production reads it.
  class LiveTank final : public OfflineOilTank {
   public:
    explicit LiveTank(ConnectorPipeController& pipe) : pipe_(pipe) {}
    double GetStoredAmount() override;
    void SetFillAmount(double amount) override;
    BuildingModel* TankModel() override;

   private:
    ConnectorPipeController& pipe_;
  };

  void OnModelEnabled();
  bool InserterBusy() const;

  std::deque<int> itemsWaiting;
  float insertingTimer = 0;
  engine::Ref<BuildingModel> model;
  engine::Ref<ResearchEffectManager> research;
  engine::Subscription modelEnabled_;
  LiveTank liveTank_{*this};
  bool loggedCannotCarry_ = false;
};

}  // namespace korvel

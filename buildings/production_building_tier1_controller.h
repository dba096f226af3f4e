// ProductionBuildingTier1Controller: the production loop of an extracting building (drillers,
// mines, miners, pools, oil jacks). The cycle timer lives in the building's save record
// (ProductionT1.ProductionTimer) and advances by frame time times the model's speed factor; at
// the end of a cycle the timer restarts from 0 (the overshoot is dropped) and the cycle yields:
//   - for a tank building (definition TankStorage): the cycle value into its base's main oil tank;
//   - otherwise one item from the pool "Resources" at OreSpawnPoint, handed to the side belt
//     (Conveyor) or else the inserter: a gem when the gem roll hits, else an ore item worth the
//     cycle value (boosted look during an anomaly).
// Nothing happens before the base has bound the model (OnModelEnabled) or while interrupted (the
// oil tank is full).
#pragma once

#include "buildings/production_factor_listeners.h"
#include "content/definitions.h"
#include "core/interface_seams.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/data/random.h"

namespace korvel {

class BuildingModel;
class ConveyorInserter;
class ContentManager;
class NonMainConveyor;
class ResearchEffectManager;
class ResourceItem;

class ProductionBuildingTier1Controller : public engine::Component {
 public:
  // What one finished cycle yields (the choice of step 5, exposed for tests).
  struct Yield {
    const engine::Template* prefab = nullptr;
    bool gem = false;
    int multiplier = 1;
  };

  engine::Template OrePrefab;
  engine::Template OrePrefabBoosted;
  engine::Ref<engine::Transform> OreSpawnPoint;
  engine::Ref<NonMainConveyor> Conveyor;
  engine::Ref<ConveyorInserter> Inserter;
  engine::Random rand{engine::Random::FromNewGuid()};
  static inline engine::Event<engine::Transform*> OnGemProduced;
  engine::Event<ResourceItem*> OnResourceProduced;
  SeamRef<IMinimapItem> MinimapIcon;

  void SetInterruptionState(bool isInterrupted);
  bool IsInterrupted() const { return interrupted; }
  void ArtifactsChangedHandler();
  void AdBoostStatusChangedHandler(bool newStatus);
  void OnModelBuildingEnabled();

  const ProductionRecipeDefinition* Recipe() const { return recipe; }
  float CachedProductionDuration() const { return productionDuration; }
  BuildingModel* Model() const { return model.get(); }

  // One frame of production.
  void Step(float deltaTime);
  Yield ChooseYield();

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void FinishCycle();
  ResearchEffectManager* Research() const;

  engine::Ref<BuildingModel> model;
  engine::Ref<ContentManager> contentManager;
  engine::Ref<ResearchEffectManager> researchEffects;
  SeamRef<ITutorialManager> tutorial;
  const ProductionRecipeDefinition* recipe = nullptr;
  const BuildingDefinition* definition = nullptr;
  bool interrupted = false;
  float productionDuration = -1;
  engine::Subscription modelEnabled_;
  ProductionFactorListeners factorListeners_;
};

}  // namespace korvel

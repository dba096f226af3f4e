// ConveyorActivator: switches a tier-1 building from its provisional side belt to its final one
// once the activator building exists; items already riding the provisional belt continue at the
// same distance on the final one. Also the scene-only belt pieces without game logic.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace korvel {

class BuildingModel;
class ConveyorInserter;
class NonMainConveyor;
class ProductionBuildingTier1Controller;

class ConveyorActivator : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ActivatedConveyorGO;
  engine::Ref<engine::GameObject> InactiveConveyorGO;
  engine::Ref<NonMainConveyor> ActivatedConveyor;
  engine::Ref<NonMainConveyor> InactiveConveyor;
  engine::Ref<ProductionBuildingTier1Controller> ProductionBuilding;
  engine::Ref<BuildingModel> ActivatorBuilding;

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnModelEnabled();
  void Activate(bool activated);
  engine::Ref<BuildingModel> model;
  engine::Subscription modelEnabled_;
  engine::Subscription buildingEnabled_;
};

// Names the inserter that takes items from path carriers at the end of the spline it sits on.
class FollowUpInserter : public engine::Component {
 public:
  engine::Ref<ConveyorInserter> Inserter;
  void describe(engine::Fields& f) override;
};

// Hides its tubes when it starts; nothing else.
class ConveyorFreeCheckerController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Tubes;
  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
};

class CustomSplineController : public engine::Component {};

}  // namespace korvel

// ResourceItem: one pooled item that stands for an amount of one resource (a gem is an item of
// `Premium`). Items come from the pool "Resources" and go back there; they are never created or
// destroyed while playing.
//
// Coordination between belts, inserters, robot arms and gem taps runs only through three flags:
// `IsBeingHandled` (waiting at an inserter or held by an arm), `IsBeingPickedUp` (an arm reaches
// for it) and `IsRemoved` (credited, loaded or back in the pool). Every handler skips an item
// marked removed, and anything kept across frames is a Ref taken while the item was out of the
// pool, so a despawned and reused item is never the item a handler was holding.
//
// Position transitions (`SetRelativeSmoothingTransition`) move the item by an offset over a
// duration in game time; several running transitions add up. While any runs, belts leave the
// item's position alone.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/world/ease.h"
#include "engine/world/pool.h"
#include "engine/world/tween.h"

namespace korvel {

class NonPhysicsConveyorSpline;

class ResourceItem : public engine::Component, public engine::IPoolable {
 public:
  static constexpr const char* kPoolName = "Resources";

  struct TweenSmoother {
    engine::EasedValue<glm::vec3> smoothedVector;
    glm::vec3 lastValue{0.0f};
    float totalTime = 0;
    float timeElapsed = 0;
  };

  bool IsBeingHandled = false;
  bool IsRemoved = false;
  bool IsBeingPickedUp = false;
  ResourceType ItemType = ResourceType::None;
  int ConveyorSlot = -1;
  float ConveyorProgress = 0;
  float yOffset = 0;

  int Value() const { return value_; }
  // Stores amount times the central system's test multiplier (1 outside debug builds), rounded
  // to the nearest whole number, halves to even.
  void SetValue(int amount);

  NonPhysicsConveyorSpline* CurrentConveyor() const { return currentConveyor_.get(); }
  void SetCurrentConveyor(NonPhysicsConveyorSpline* belt);

  void SetRelativeSmoothingTransition(glm::vec3 offset, float duration, engine::Ease ease);
  bool IsTransitioning() const { return !positionSmoothers.empty(); }
  // Applies this frame's part of every running transition (called from Update).
  void StepTransitions(float deltaTime);

  // Whether the item is out of the pool "Resources" now.
  bool IsSpawned() const;

  void OnSpawned() override;
  void OnDespawned() override;

  void describe(engine::Fields& f) override;

  std::vector<TweenSmoother> positionSmoothers;

 protected:
  void Update() override;

 private:
  int value_ = 1;
  engine::Ref<NonPhysicsConveyorSpline> currentConveyor_;
};

// The central system's GlobalResourceMultiplierForTesting where it applies (debug builds), else 1.
float ResourceMultiplier();

}  // namespace korvel

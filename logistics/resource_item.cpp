/*
 * Holds an item's value, its running position transitions and its state between one use from the
 * pool and the next. Each transition adds only its change since the last step, so several can
 * overlap and other moves of the item are kept. OnSpawned clears what the last use left on belts
 * and handlers, and OnDespawned marks the item removed.
 */
#include "logistics/resource_item.h"

#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/data/numbers.h"
#include "engine/platform/platform.h"
#include "logistics/non_physics_conveyor_spline.h"

namespace korvel {

float ResourceMultiplier() {
  const engine::IDeviceInfo* device = engine::GetPlatform().device;
  if (device == nullptr || !device->info().app.debugBuild) return 1.0f;
  return Game().GlobalResourceMultiplierForTesting();
}

void ResourceItem::SetValue(int amount) {
  const float m = ResourceMultiplier();
  if (m == 1.0f) {
    value_ = amount;
    return;
  }
  // With a multiplier of 1.5, an amount of 3 gives 4.5 and is stored as 4, while 5 gives 7.5 and
  // is stored as 8.
  value_ = engine::FloatToInt32(engine::RoundHalfEven(static_cast<double>(amount) * static_cast<double>(m)));
}

void ResourceItem::SetCurrentConveyor(NonPhysicsConveyorSpline* belt) { currentConveyor_ = belt; }

void ResourceItem::SetRelativeSmoothingTransition(glm::vec3 offset, float duration, engine::Ease ease) {
  if (!(duration >= 0.0f)) duration = 0.0f;  // NaN or negative: arrive at once
  TweenSmoother s;
  s.smoothedVector = engine::EasedValue<glm::vec3>(glm::vec3(0.0f), offset, duration, ease);
  s.totalTime = duration;
  positionSmoothers.push_back(s);
}

void ResourceItem::StepTransitions(float deltaTime) {
  if (positionSmoothers.empty()) return;
  glm::vec3 sum(0.0f);
  for (size_t i = positionSmoothers.size(); i-- > 0;) {
    TweenSmoother& s = positionSmoothers[i];
    const glm::vec3 value = s.smoothedVector.value();
    sum += value - s.lastValue;
    s.lastValue = value;
    s.timeElapsed += deltaTime;
    // Checked after the value was added, so a transition of length 0 still takes effect before it
    // is dropped, on the first step with time above 0.
    if (s.timeElapsed > s.totalTime) positionSmoothers.erase(positionSmoothers.begin() + static_cast<long>(i));
  }
  engine::Transform* t = transform();
  t->SetPosition(t->position() + sum);
}

bool ResourceItem::IsSpawned() const { return engine::Pools::IsSpawned(kPoolName, gameObject()); }

void ResourceItem::Update() {
  if (!positionSmoothers.empty()) StepTransitions(engine::Time::deltaTime());
}

// Value, ItemType and yOffset are not reset here and keep what the previous use left.
void ResourceItem::OnSpawned() {
  currentConveyor_ = nullptr;
  ConveyorProgress = 0;
  IsBeingHandled = false;
  IsRemoved = false;
  IsBeingPickedUp = false;
  ConveyorSlot = -1;
  positionSmoothers.clear();
}

void ResourceItem::OnDespawned() {
  IsRemoved = true;
  positionSmoothers.clear();
}

void ResourceItem::describe(engine::Fields& f) {
  f("IsBeingHandled", IsBeingHandled)("IsRemoved", IsRemoved)("IsBeingPickedUp", IsBeingPickedUp)("ItemType", ItemType)(
      "ConveyorSlot", ConveyorSlot)("Value", value_)("ConveyorProgress", ConveyorProgress)("yOffset", yOffset);
}

}  // namespace korvel

/*
 * Moves items along a short belt by adding the same step to each item's own distance every frame.
 * Items and ItemTfs are parallel lists, so an entry is added, erased or cleared in both together.
 * AddItem starts the belt if needed, Step moves the items and places them through the baked track,
 * and an item whose distance reaches the belt length leaves both lists and goes to the inserter.
 */
#include "logistics/non_main_conveyor.h"

#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/resource_item.h"

namespace korvel {

namespace {
float BeltSpeed() {
  const float v = Game().GlobalConveyorSpeed();
  // A negative speed becomes 0, and so does NaN, because NaN > 0 is false.
  return v > 0.0f ? v : 0.0f;
}
}  // namespace

void NonMainConveyor::describe(engine::Fields& f) {
  f("Inserter", Inserter)("Path", Path)("PathPosition", PathPosition);
}

void NonMainConveyor::Start() { EnsureStarted(); }

void NonMainConveyor::EnsureStarted() {
  if (started_) return;
  started_ = true;
  engine::SplineComponent* path = Path.get();
  if (path == nullptr) path = GetComponent<engine::SplineComponent>();
  if (path == nullptr) path = GetComponentInChildren<engine::SplineComponent>(true);
  Path = path;
  // A position transform set beforehand is kept; the spline's own is only the fallback.
  if (path != nullptr && !PathPosition.alive()) PathPosition = path->transform();
  track_.Build(path);
  TravelDistance = track_.Length();
}

void NonMainConveyor::AddItem(ResourceItem* item, float distance) {
  if (item == nullptr || item->IsRemoved) return;
  EnsureStarted();
  Items.emplace_back(item);
  ItemTfs.push_back(distance > 0.0f ? distance : 0.0f);
}

std::vector<std::pair<ResourceItem*, float>> NonMainConveyor::RemoveAllItems() {
  std::vector<std::pair<ResourceItem*, float>> out;
  for (size_t i = 0; i < Items.size(); ++i) {
    ResourceItem* item = Items[i].get();
    if (item != nullptr && !item->IsRemoved) out.emplace_back(item, ItemTfs[i]);
  }
  Items.clear();
  ItemTfs.clear();
  return out;
}

void NonMainConveyor::Update() { Step(engine::Time::deltaTime()); }

void NonMainConveyor::Step(float deltaTime) {
  if (Items.empty()) return;
  const float move = BeltSpeed() * (deltaTime > 0.0f ? deltaTime : 0.0f);
  // Walking from the back lets an entry be erased without shifting those still to visit: erasing
  // index 2 moves only entries 3 and up, which are done.
  for (size_t i = Items.size(); i-- > 0;) {
    ResourceItem* item = Items[i].get();
    if (item == nullptr || item->IsRemoved) {  // collected (a gem tap) or back in the pool
      Items.erase(Items.begin() + static_cast<long>(i));
      ItemTfs.erase(ItemTfs.begin() + static_cast<long>(i));
      continue;
    }
    ItemTfs[i] += move;
    if (ItemTfs[i] >= TravelDistance) {
      Items.erase(Items.begin() + static_cast<long>(i));
      ItemTfs.erase(ItemTfs.begin() + static_cast<long>(i));
      if (ConveyorInserter* inserter = Inserter.get()) inserter->EnqueueItem(item);
      continue;
    }
    track_.Place(item->transform(), ItemTfs[i]);
  }
}

}  // namespace korvel

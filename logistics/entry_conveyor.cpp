/*
 * Carries items in a straight line from a start to an end point and queues them there for the
 * inserter. Insert puts an item at the start; Step then moves the travelling list, shifts arrivals
 * to the waiting list, clears out finished entries and lets the queue advance, in that order. The
 * order matters, as the last stage uses waiting items without a null check. An item handed to the
 * inserter stays queued until it is gone, removed or has a CurrentConveyor.
 */
#include "logistics/entry_conveyor.h"

#include <algorithm>

#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/glm_json.h"
#include "engine/core/time.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/resource_item.h"

namespace korvel {

namespace {
float BeltSpeed() {
  const float v = Game().GlobalConveyorSpeed();
  return v > 0.0f ? v : 0.0f;
}
bool Gone(const ResourceItem* item) { return item == nullptr || item->IsRemoved; }
}  // namespace

void EntryConveyor::describe(engine::Fields& f) {
  f("StartPoint", StartPoint)("EndPoint", EndPoint)("FinalInserter", FinalInserter)("DebugMe", DebugMe)("Speed", Speed)(
      "WaitingSlotWidth", WaitingSlotWidth);
}

void EntryConveyor::Start() { EnsureStarted(); }

void EntryConveyor::EnsureStarted() {
  if (started_) return;
  started_ = true;
  engine::Transform* a = StartPoint.get();
  engine::Transform* b = EndPoint.get();
  if (a == nullptr || b == nullptr) return;
  TransportStartPoint = a->position();
  const glm::vec3 d = b->position() - TransportStartPoint;
  BeltDistance = glm::length(d);
  // When both points coincide the default direction stays, which avoids a division by zero.
  if (BeltDistance > 0.0f) Direction = d / BeltDistance;
}

ResourceItem* EntryConveyor::Waiting(size_t index) const {
  return index < ItemsWaiting.size() ? ItemsWaiting[index].get() : nullptr;
}

void EntryConveyor::Insert(ResourceItem* item) {
  if (Gone(item)) return;
  EnsureStarted();
  item->transform()->SetPosition(TransportStartPoint);
  ItemsGoing.emplace_back(item);
}

void EntryConveyor::Update() { Step(engine::Time::deltaTime()); }

void EntryConveyor::Step(float deltaTime) {
  if (ItemsGoing.empty() && ItemsWaiting.empty()) return;
  const float move = Speed * (deltaTime > 0.0f ? deltaTime : 0.0f) * BeltSpeed();
  // 1.-2. Travelling items; those that reach the queue's tail join it in walk order.
  size_t keep = 0;
  for (size_t i = 0; i < ItemsGoing.size(); ++i) {
    ResourceItem* item = ItemsGoing[i].get();
    if (Gone(item)) continue;  // collected while travelling: off the belt
    if (item->CurrentConveyor() == nullptr) {
      engine::Transform* t = item->transform();
      t->SetPosition(t->position() + Direction * move);
      // A queued item shortens the free stretch by one slot: with a distance of 10, a width of 1
      // and two waiting, an item joins once it is past 8. An arrival counts at once for the items
      // after it in the same walk.
      const float limit = BeltDistance - WaitingSlotWidth * static_cast<float>(ItemsWaiting.size());
      if (glm::length(t->position() - TransportStartPoint) > limit) {
        ItemsWaiting.push_back(ItemsGoing[i]);
        continue;
      }
    }
    // Survivors are moved down over the dropped entries, which preserves their order; the test
    // avoids moving a Ref onto itself.
    if (keep != i) ItemsGoing[keep] = std::move(ItemsGoing[i]);
    ++keep;
  }
  ItemsGoing.resize(keep);
  // 3. Gone, removed or already on the main belt.
  ItemsWaiting.erase(std::remove_if(ItemsWaiting.begin(), ItemsWaiting.end(),
                                    [](const engine::Ref<ResourceItem>& r) {
                                      const ResourceItem* item = r.get();
                                      return Gone(item) || item->CurrentConveyor() != nullptr;
                                    }),
                     ItemsWaiting.end());
  // 4. The queue walks up to the end point; the front one past it goes to the inserter.
  engine::Transform* end = EndPoint.get();
  const glm::vec3 endPos = end != nullptr ? end->position() : TransportStartPoint + Direction * BeltDistance;
  for (size_t j = 0; j < ItemsWaiting.size(); ++j) {
    ResourceItem* item = ItemsWaiting[j].get();
    engine::Transform* t = item->transform();
    const float along = glm::length(t->position() - TransportStartPoint);
    ConveyorInserter* inserter = FinalInserter.get();
    // EnqueueItem marks an item it takes in as being handled, so the item is not handed over again
    // in later steps while it waits.
    if (inserter != nullptr && along > BeltDistance && !item->IsBeingHandled) {
      if (DebugMe) engine::Log::Milestone("Inserting into final inserter");
      inserter->EnqueueItem(item);
      continue;
    }
    // Slots run back from the end: with a distance of 10 and a width of 1 they lie at 10, 9 and 8.
    // When the front item leaves, the indices drop by one and the next item's slot moves from 9 to
    // 10.
    const glm::vec3 place = endPos - Direction * (WaitingSlotWidth * static_cast<float>(j));
    if (glm::length(place - TransportStartPoint) > along) {
      t->SetPosition(t->position() + Direction * move);
      if (DebugMe) engine::Log::Milestone("Item is waiting but not where it should be");
    }
  }
}

}  // namespace korvel

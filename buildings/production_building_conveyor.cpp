/*
 * Keeps items in two lists: those still travelling and those standing in the queue. Insert adds to
 * the travelling list; Step moves an item across once it is near the tail, whose place follows
 * from the length already queued. Items are not moved here, and distance is read along z alone.
 */
#include "buildings/production_building_conveyor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/world/physics.h"
#include "logistics/resource_item.h"

namespace korvel {

void ProductionBuildingConveyor::describe(engine::Fields& f) { f("StartPoint", StartPoint)("EndPoint", EndPoint); }

void ProductionBuildingConveyor::Insert(ResourceItem* item) {
  if (item == nullptr) return;
  const engine::Collider* collider = item->GetComponent<engine::Collider>();
  const float depth = collider != nullptr ? collider->bounds().extents.z * 2.0f : 0.0f;
  items.push_back({engine::Ref<ResourceItem>(item), false, depth});
}

void ProductionBuildingConveyor::Step() {
  // Items gone back to the pool hold no place in the queue.
  std::erase_if(items, [](const ConveyorItem& e) { return !e.item.alive(); });
  const engine::Transform* end = EndPoint.get();
  if (end == nullptr || items.empty()) return;
  const double tail = static_cast<double>(end->position().z) - static_cast<double>(tailbackLength);
  for (size_t i = items.size(); i-- > 0;) {
    const ConveyorItem& e = items[i];
    const double p = static_cast<double>(e.item->transform()->position().z);
    if (static_cast<double>(e.size) * 1.05 * 0.5 > std::abs(tail - p)) {
      // Copied first, since the erase invalidates e. With EndPoint at z 10 and depth 2, the first
      // item joins when nearer than 1.05; the tail then lies at 8.
      ConveyorItem joined = e;
      joined.tailbacked = true;
      tailbackLength += joined.size;
      tailback.push_back(joined);
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

}  // namespace korvel

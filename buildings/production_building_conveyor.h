// ProductionBuildingConveyor: the queue of an output run beside a building. Inserted items line up
// back from EndPoint: each frame at most one item that has come within half its own depth (plus 5 %)
// of the queue's tail joins the tailback, which then grows by that depth. Nothing in the game
// inserts into it today; scenes may place it for an output run of their own.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace korvel {

class ResourceItem;

class ProductionBuildingConveyor : public engine::Component {
 public:
  struct ConveyorItem {
    engine::Ref<ResourceItem> item;
    bool tailbacked = false;
    float size = 0;
  };

  engine::Ref<engine::Transform> StartPoint;
  engine::Ref<engine::Transform> EndPoint;
  std::vector<ConveyorItem> items;
  std::vector<ConveyorItem> tailback;
  float tailbackLength = 0;

  void Insert(ResourceItem* item);
  // One frame's queue step (Update calls it).
  void Step();

  void describe(engine::Fields& f) override;

 protected:
  void Update() override { Step(); }
};

}  // namespace korvel

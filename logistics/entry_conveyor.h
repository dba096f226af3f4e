// EntryConveyor: the straight output belt of a tier-2 building. Products travel from StartPoint
// toward EndPoint at Speed times the global belt speed and queue one WaitingSlotWidth apart back
// from the end; the front item, once past the end, goes to FinalInserter and keeps its queue
// place until it lands on the main belt. Items that are gone or marked removed leave the belt
// (and take no queue place).
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace korvel {

class ConveyorInserter;
class ResourceItem;

class EntryConveyor : public engine::Component {
 public:
  engine::Ref<engine::Transform> StartPoint;
  engine::Ref<engine::Transform> EndPoint;
  engine::Ref<ConveyorInserter> FinalInserter;
  bool DebugMe = false;
  float Speed = 0.75f;
  float BeltDistance = 0;
  glm::vec3 TransportStartPoint{0.0f};
  float WaitingSlotWidth = 1.0f;
  glm::vec3 Direction{0.0f, 0.0f, 1.0f};

  void Insert(ResourceItem* item);
  void Step(float deltaTime);
  void EnsureStarted();

  size_t GoingCount() const { return ItemsGoing.size(); }
  size_t WaitingCount() const { return ItemsWaiting.size(); }
  ResourceItem* Waiting(size_t index) const;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  std::vector<engine::Ref<ResourceItem>> ItemsGoing;
  std::vector<engine::Ref<ResourceItem>> ItemsWaiting;
  std::vector<int> indicesToRemove;
  bool started_ = false;
};

}  // namespace korvel

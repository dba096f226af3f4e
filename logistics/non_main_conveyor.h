// NonMainConveyor: a tier-1 building's short side belt. Items ride from distance 0 to the end at
// the global belt speed, each by its own distance (no spacing), and are handed to the belt's
// inserter at the end. The spline is the one on the belt's own object or else the first among
// its children; its world-space track is baked when the belt starts.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/world/spline_component.h"
#include "logistics/belt_track.h"

namespace korvel {

class ConveyorInserter;
class ResourceItem;

class NonMainConveyor : public engine::Component {
 public:
  engine::Ref<ConveyorInserter> Inserter;
  engine::Ref<engine::SplineComponent> Path;
  float TravelDistance = 0;
  engine::Ref<engine::Transform> PathPosition;

  void AddItem(ResourceItem* item) { AddItem(item, 0.0f); }
  void AddItem(ResourceItem* item, float distance);
  // Every item still riding with its travelled distance, in belt order; the belt is empty after.
  std::vector<std::pair<ResourceItem*, float>> RemoveAllItems();
  size_t ItemCount() const { return Items.size(); }

  void Step(float deltaTime);
  void EnsureStarted();

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  std::vector<engine::Ref<ResourceItem>> Items;
  std::vector<float> ItemTfs;
  BeltTrack track_;
  bool started_ = false;
};

}  // namespace korvel

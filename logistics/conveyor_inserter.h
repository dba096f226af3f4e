// ConveyorInserter: a fixed point beside a main belt where items wait until a free spot of the
// belt's ring passes close enough, and then land in it (NonPhysicsConveyorSpline::TryInsert).
//
// Waiting items are kept in the order they were handed over and tried once per frame in that
// order, the first attempt at once on EnqueueItem. When the nearest spot is taken, every waiting
// item would fail the same way until either the nearest spot index or the belt's free count
// changes, so the inserter rests until one of the two does instead of repeating the full check.
// Each waiting item is a Ref: one despawned meanwhile (or marked removed) is dropped quietly.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace korvel {

class NonPhysicsConveyorSpline;
class ResourceItem;

class ConveyorInserter : public engine::Component {
 public:
  using ResourceInsertedDelegate = engine::Event<>;

  static constexpr float kTubesHiddenSeconds = 0.6f;
  static constexpr float kTangentOffsetFactor = 3.0f;

  bool DebugMe = false;
  engine::Ref<engine::GameObject> Tubes;
  engine::Ref<NonPhysicsConveyorSpline> TargetConveyor;
  ResourceInsertedDelegate OnResourceInserted;
  float SplineTFOfNearestPoint = -1;

  void EnqueueItem(ResourceItem* item);
  bool IsInserting() const { return isInserting; }
  void ShowTubes();
  size_t WaitingCount() const { return waiting_.size(); }
  // Attempts of the waiting items that reached the belt (tests and benchmarks read it).
  uint64_t Attempts() const { return attempts_; }

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  struct Waiting {
    engine::Ref<ResourceItem> item;
    bool loggedFailure = false;
  };
  void ComputeTF();
  // One attempt for waiting entry i; true when it is done (landed, gone or nothing to do).
  bool Attempt(size_t index);
  void ProcessQueue();
  // Whether the last failure's cause still holds (clears the rest state when not).
  bool StillBlocked();

  bool isInserting = false;
  std::vector<Waiting> waiting_;
  // Rest state after a failure on an occupied spot.
  bool blocked_ = false;
  int blockedIndex_ = -1;
  uint64_t blockedVersion_ = 0;
  // Refreshes of the curve parameter after start (0.5, 1.0 and 1.5 s).
  int refreshesLeft_ = 0;
  float refreshTimer_ = 0;
  float tubesTimer_ = -1;
  uint64_t attempts_ = 0;
};

}  // namespace korvel

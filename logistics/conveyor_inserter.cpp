/*
 * Holds items at the inserter's position and tries to place them on the target belt at the curve
 * parameter nearest to it. EnqueueItem takes an item in and may land it in the same call;
 * otherwise ProcessQueue, run last in Update, walks the waiting list again. Both go through
 * Attempt, which notes a failure on an occupied spot, and StillBlocked, which decides whether that
 * note still counts. A landing raises OnResourceInserted, whose listeners may call back into
 * EnqueueItem, so the waiting list can change during an attempt.
 */
#include "logistics/conveyor_inserter.h"

#include <algorithm>
#include <sstream>

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/world/renderer.h"
#include "engine/world/spline_component.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"

namespace korvel {

namespace {
constexpr float kRefreshInterval = 0.5f;
constexpr int kRefreshCount = 3;

std::string Vec3Text(glm::vec3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}
}  // namespace

void ConveyorInserter::describe(engine::Fields& f) {
  f("DebugMe", DebugMe)("Tubes", Tubes)("TargetConveyor", TargetConveyor);
}

// Without a belt or a path the old parameter is kept, so -1 goes on meaning "not computed yet" and
// EnqueueItem tries again. The spline component on the belt's own object stands in when Path is
// not set.
void ConveyorInserter::ComputeTF() {
  NonPhysicsConveyorSpline* belt = TargetConveyor.get();
  if (belt == nullptr) return;
  engine::SplineComponent* path = belt->Path.get();
  if (path == nullptr) path = belt->GetComponent<engine::SplineComponent>();
  if (path == nullptr) return;
  SplineTFOfNearestPoint = path->NearestParameterToWorld(transform()->position());
}

void ConveyorInserter::Start() {
  ComputeTF();
  refreshesLeft_ = kRefreshCount;
  refreshTimer_ = 0;
  if (DebugMe) {
    std::ostringstream s;
    NonPhysicsConveyorSpline* belt = TargetConveyor.get();
    engine::SplineComponent* path = belt != nullptr ? belt->Path.get() : nullptr;
    s << "Start for inserter. My first spline tf: " << SplineTFOfNearestPoint
      << " my position: " << Vec3Text(transform()->position())
      << " path position: " << Vec3Text(path != nullptr ? path->transform()->position() : glm::vec3(0.0f));
    engine::Log::Milestone(s.str());
  }
}

void ConveyorInserter::EnqueueItem(ResourceItem* item) {
  if (SplineTFOfNearestPoint == -1.0f) ComputeTF();
  if (DebugMe && item != nullptr) {
    std::ostringstream s;
    s << engine::Time::frameCount() << " Enqueue item in conveyor inserter: " << engine::EnumName(item->ItemType)
      << " my spline tf is: " << SplineTFOfNearestPoint;
    engine::Log::Milestone(s.str());
  }
  if (item == nullptr) return;
  NonPhysicsConveyorSpline* belt = TargetConveyor.get();
  // An item already on this belt is ignored, and the loop below ignores one already waiting, so
  // handing over the same item twice adds no second entry.
  if (belt != nullptr && item->CurrentConveyor() == belt) return;
  // A removed item belongs to the pool (or is about to): taking it in would bring it back.
  if (item->IsRemoved) return;
  for (const Waiting& w : waiting_) {
    if (w.item.get() == item) return;
  }
  item->transform()->SetPosition(transform()->position());
  isInserting = true;
  item->IsBeingHandled = true;
  waiting_.push_back(Waiting{engine::Ref<ResourceItem>(item), false});
  // The first attempt runs at once; a blocked inserter has nothing new to learn from it.
  if (!StillBlocked() && Attempt(waiting_.size() - 1)) {
    // Landed at once (a listener may have handed over more items meanwhile).
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [item](const Waiting& w) { return w.item.get() == item; });
    if (it != waiting_.end()) waiting_.erase(it);
  }
}

bool ConveyorInserter::Attempt(size_t index) {
  // Copies, not references: raising OnResourceInserted may hand this inserter a new item, which
  // can move the waiting list.
  const engine::Ref<ResourceItem> ref = waiting_[index].item;
  const bool loggedFailure = waiting_[index].loggedFailure;
  ResourceItem* item = ref.get();
  if (item == nullptr || item->IsRemoved) return true;
  NonPhysicsConveyorSpline* belt = TargetConveyor.get();
  if (belt == nullptr) return false;
  belt->EnsureStarted();
  ++attempts_;
  glm::vec3 offset(0.0f);
  if (engine::SplineComponent* path = belt->Path.get()) {
    offset =
        kTangentOffsetFactor * path->WorldTangentAtDistance(path->spline().DistanceAtParameter(SplineTFOfNearestPoint));
  }
  // The version is read before TryInsert, so a change during the attempt differs from the stored
  // value and ends the rest at the next check.
  const uint64_t versionBefore = belt->FreeVersion();
  if (belt->TryInsert(item, SplineTFOfNearestPoint, offset, DebugMe && !loggedFailure)) {
    item->IsBeingHandled = false;
    if (engine::GameObject* tubes = Tubes.get()) {
      if (auto* r = tubes->GetComponent<engine::Renderer>()) r->SetEnabled(false);
      tubesTimer_ = kTubesHiddenSeconds;
    }
    // State is cleared before the event is raised, so a listener that enqueues another item meets
    // an unblocked inserter and gets its first attempt at once.
    isInserting = false;
    blocked_ = false;
    OnResourceInserted.Raise();
    return true;
  }
  if (DebugMe && !loggedFailure) engine::Log::Milestone("Insertion failed");
  waiting_[index].loggedFailure = true;
  const int k = belt->GetSpotIndexByTF(SplineTFOfNearestPoint);
  // Resting is limited to an occupied nearest spot. If that spot is free, the failure had another
  // cause and the entry is tried again next frame. The test for an empty list guards the access
  // with k.
  if (!belt->Items().empty() && !belt->Items()[static_cast<size_t>(k)].empty()) {
    blocked_ = true;
    blockedIndex_ = k;
    blockedVersion_ = versionBefore;
  }
  return false;
}

bool ConveyorInserter::StillBlocked() {
  if (!blocked_) return false;
  NonPhysicsConveyorSpline* belt = TargetConveyor.get();
  if (belt != nullptr && belt->FreeVersion() == blockedVersion_ &&
      belt->GetSpotIndexByTF(SplineTFOfNearestPoint) == blockedIndex_) {
    return true;
  }
  blocked_ = false;
  return false;
}

void ConveyorInserter::ProcessQueue() {
  if (waiting_.empty()) return;
  // With three items waiting, a failure of the first on an occupied spot sets blocked_, and the
  // other two are skipped in this walk. Later frames skip all three while the spot index and the
  // free version stay the same. After a landing the walk goes on to the next item.
  const bool resting = StillBlocked();
  // Attempts in hand-over order; finished entries are dropped afterwards, so an item handed over
  // during the walk (by a listener of OnResourceInserted) waits at the end.
  for (size_t i = 0; i < waiting_.size(); ++i) {
    const ResourceItem* item = waiting_[i].item.get();
    if (item == nullptr || item->IsRemoved) {
      waiting_[i].item = nullptr;
      continue;
    }
    if (resting || blocked_) continue;  // the rest of the queue would fail on the same spot
    if (Attempt(i)) waiting_[i].item = nullptr;
  }
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [](const Waiting& w) { return w.item.empty(); }),
                 waiting_.end());
}

void ConveyorInserter::Update() {
  const float dt = engine::Time::deltaTime();
  if (refreshesLeft_ > 0) {
    refreshTimer_ += dt;
    if (refreshTimer_ >= kRefreshInterval) {
      // Subtracting the interval keeps the surplus: a frame of 0.7 s leaves 0.2 s toward the next
      // refresh.
      refreshTimer_ -= kRefreshInterval;
      --refreshesLeft_;
      ComputeTF();
      if (DebugMe) {
        std::ostringstream s;
        s << "delayed spline tf: " << SplineTFOfNearestPoint;
        engine::Log::Milestone(s.str());
      }
    }
  }
  // A negative timer means no countdown is running. A further landing during the countdown sets it
  // back to 0.6 s, so the tubes stay hidden longer.
  if (tubesTimer_ >= 0.0f) {
    tubesTimer_ -= dt;
    if (tubesTimer_ < 0.0f) ShowTubes();
  }
  ProcessQueue();
}

void ConveyorInserter::ShowTubes() {
  tubesTimer_ = -1;
  if (engine::GameObject* tubes = Tubes.get()) {
    if (auto* r = tubes->GetComponent<engine::Renderer>()) r->SetEnabled(true);
  }
}

}  // namespace korvel

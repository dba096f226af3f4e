/*
 * Drives a jointed arm that takes wanted items off a belt and puts them into a building, onto
 * another belt or at a fixed point. Initialize finds the belt point nearest the arm and starts a
 * routine that looks there while the arm is idle. A chosen item is claimed, and the end of each
 * swing triggers the next stage: GrabStep lifts the item, DropStep delivers it and sends the arm
 * home. Step runs beside this and ends a cycle that lost its belt or building or took too long.
 * The state must be set before each swing, because DriveToPosition picks the follow-up from it.
 */
#include "logistics/robot_arm_controller.h"

#include <algorithm>
#include <sstream>

#include "buildings/production_building_tier2_controller.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"

namespace korvel {

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

std::string ObjectName(const engine::Component* c) { return c != nullptr ? c->gameObject()->name() : "null"; }

}  // namespace

void RobotArmController::describe(engine::Fields& f) {
  f("ItemTypesToGrab", ItemTypesToGrab)("ProductionBuilding", ProductionBuilding)(
      "DropoffItemPosition", DropoffItemPosition)("meshControllers", meshControllers)(
      "transformPoints_000", transformPoints_000)("TPositionValues_000", TPositionValues_000)(
      "GrabbedParent", GrabbedParent)("SourceConveyor", SourceConveyor)("TargetConveyor", TargetConveyor)(
      "GrabPercentages", GrabPercentages)("SingleGrabPercentage", SingleGrabPercentage)(
      "IsConnectorRobot", IsConnectorRobot)("DebugMe", DebugMe)("selfRepairThreshold", selfRepairThreshold);
}

// Text that is not a list gives an empty pose, which moves no joints; empty text does so without
// an error line.
RobotArmController::Pose RobotArmController::ParsePose(const std::string& text) {
  Pose pose;
  const engine::Json doc = engine::Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    if (!text.empty()) engine::Log::Error("Robot arm pose is not a list of rotations: " + text);
    return pose;
  }
  for (const engine::Json& j : doc) {
    RotationValues r;
    if (j.is_object()) {
      const auto num = [&j](const char* key, float fallback) {
        auto it = j.find(key);
        return it != j.end() && it->is_number() ? it->get<float>() : fallback;
      };
      r.x = num("x", r.x);
      r.y = num("y", r.y);
      r.z = num("z", r.z);
      r.w = num("w", r.w);
    }
    // An entry that is not an object still adds a default rotation, so later entries keep the
    // index of their joint.
    pose.push_back(r);
  }
  return pose;
}

// Works out which spline parameter the arm watches, using the belt's Path or else a spline on the
// belt's own object. On failure the old parameter stays in place, so hasNearestPoint_ must be
// tested before it is used.
bool RobotArmController::ComputeNearestPoint() {
  NonPhysicsConveyorSpline* belt = SourceConveyor.get();
  engine::SplineComponent* spline = belt != nullptr ? belt->Path.get() : nullptr;
  if (spline == nullptr && belt != nullptr) spline = belt->GetComponent<engine::SplineComponent>();
  if (spline == nullptr) {
    hasNearestPoint_ = false;
    return false;
  }
  splineTFOfNearestPoint = spline->NearestParameterToWorld(transform()->position());
  hasNearestPoint_ = true;
  return true;
}

void RobotArmController::Initialize() {
  if (DebugMe) {
    engine::Log::Info(std::string("Robot arm initialize. Is? ") + BoolText(isInitialized) +
                      " source conveyor is null? " + BoolText(!SourceConveyor.alive()));
  }
  if (isInitialized || isDestroyed) return;
  // These two flags remember that a belt or building was once set. They let Step and the drop
  // logic tell one that is gone from one the arm never had.
  if (SourceConveyor.alive()) hadSource_ = true;
  if (ProductionBuilding.alive()) hadBuilding_ = true;
  if (!ComputeNearestPoint() && !loggedMissingSource_) {
    engine::Transform* parent = transform()->parent();
    engine::Log::Error("Robot initialize without source conveyor! " +
                       (parent != nullptr ? parent->gameObject()->name() : std::string("null")));
  }
  // Poses are parsed and routines started only once the belt point is known; until then a retry is
  // scheduled below. Clearing loggedMissingSource_ lets a later loss be reported again.
  if (hasNearestPoint_) {
    loggedMissingSource_ = false;
    tPosition = ParsePose(TPositionValues_000);
    targetList.clear();
    for (const std::string& text : transformPoints_000) targetList.push_back(ParsePose(text));
    activeActions.clear();
    if (DebugMe) {
      std::ostringstream s;
      s << "Robot start. Source conveyor: " << ObjectName(SourceConveyor.get())
        << " Spline tf: " << splineTFOfNearestPoint;
      engine::Log::Info(s.str());
    }
    if (SourceConveyor.alive() && !reachCheck_.running()) reachCheck_ = StartRoutine(ReachCheck());
    isInitialized = true;
    if (!refresh_.running()) refresh_ = StartRoutine(RefreshNearestPoint());
    return;
  }
  // Until the belt is known the arm keeps trying; one line per chain, not one every 0.1 s.
  if (!loggedMissingSource_) {
    engine::Log::Info("Robot spline tf is zero! I belong to: " + ObjectName(ProductionBuilding.get()));
    loggedMissingSource_ = true;
  }
  isInitialized = false;
  // At most one retry waits at a time, and none is started while the object is inactive.
  if (!retry_.running() && gameObject()->activeInHierarchy()) retry_ = StartRoutine(InitializeRetry());
}

engine::Routine RobotArmController::InitializeRetry() {
  co_await engine::Seconds{kCheckSeconds};
  // Cleared before the call because this routine is still running: Initialize would otherwise see
  // a retry under way and not schedule the next one.
  retry_ = engine::RoutineHandle();
  Initialize();
}

// Measures the nearest point once more after a delay, then ends; it does not repeat.
engine::Routine RobotArmController::RefreshNearestPoint() {
  co_await engine::Seconds{kRefreshSeconds};
  ComputeNearestPoint();
}

engine::Routine RobotArmController::ReachCheck() {
  while (true) {
    co_await engine::Seconds{kCheckSeconds};
    // While a swing is under way the check is skipped but the loop goes on, so looking resumes by
    // itself when the arm is idle.
    if (state != RobotDriveState::Idle) continue;
    CheckReach();
  }
}

void RobotArmController::SetItemsToGrab(const std::vector<ResourceType>& types) { ItemTypesToGrab = types; }

void RobotArmController::SetConnectorGrab(const std::vector<ResourceType>& itemTypesToGrab,
                                          SwitchRatioHandle grabPercentages) {
  ItemTypesToGrab = itemTypesToGrab;
  IsConnectorRobot = true;
  sharedGrabPercentages_ = std::move(grabPercentages);
}

float RobotArmController::ChanceFor(ResourceType type) const {
  if (!IsConnectorRobot) return SingleGrabPercentage;
  const engine::OrderedMap<ResourceType, float>& chances =
      sharedGrabPercentages_ ? *sharedGrabPercentages_ : GrabPercentages;
  auto it = chances.find(type);
  return it != chances.end() ? it->second : 0.0f;
}

bool RobotArmController::CheckReach() {
  NonPhysicsConveyorSpline* belt = SourceConveyor.get();
  if (belt == nullptr || !hasNearestPoint_) return false;
  ResourceItem* item = belt->GetClosestSpotByTF(splineTFOfNearestPoint);
  const bool wanted = item != nullptr && std::find(ItemTypesToGrab.begin(), ItemTypesToGrab.end(), item->ItemType) !=
                                             ItemTypesToGrab.end();
  if (DebugMe) {
    engine::Log::Info("spot result: " + ObjectName(item));
    if (item != nullptr) engine::Log::Info(std::string("should I grab this? ") + BoolText(wanted));
  }
  // A slot that failed its roll sits out one check. This branch then forgets it, so an item still
  // nearest at the check after that is rolled again.
  if (item == nullptr || item->ConveyorSlot == rememberedSpot_ || !wanted || item->IsBeingHandled ||
      item->IsBeingPickedUp || item->IsRemoved) {
    rememberedSpot_ = -1;
    return false;
  }
  const float chance = ChanceFor(item->ItemType);
  // The chance is a fraction, not a number up to 100: with 0.25, rolls 0 to 2499 pass and 2500
  // does not, because the comparison below is strict. A chance of 0 can't pass.
  const float r = static_cast<float>(rand_.Next(0, 10000)) / 10000.0f;
  if (DebugMe) {
    std::ostringstream s;
    s << "Should handle this item! " << engine::EnumName(item->ItemType)
      << "\nRobot arm check routine: ratio: " << chance << " state " << static_cast<int>(state) << " spline tf "
      << splineTFOfNearestPoint << "\nGrab dice: " << r << " grab percent: " << chance;
    engine::Log::Info(s.str());
  }
  if (chance > r) return HandleItemInReach(item);
  rememberedSpot_ = item->ConveyorSlot;
  return false;
}

bool RobotArmController::HandleItemInReach(ResourceItem* item) {
  const bool wanted = item != nullptr && std::find(ItemTypesToGrab.begin(), ItemTypesToGrab.end(), item->ItemType) !=
                                             ItemTypesToGrab.end();
  if (item == nullptr || item->IsBeingHandled || item->IsBeingPickedUp || item->IsRemoved || !wanted) {
    if (DebugMe) {
      engine::Log::Info(std::string("won't handle this because: ") + BoolText(item == nullptr) + " " +
                        BoolText(item != nullptr && item->IsBeingHandled) + " " +
                        BoolText(item != nullptr && item->IsBeingPickedUp) + " " + BoolText(!wanted));
    }
    return false;
  }
  // An arm that once had a building stays in this branch after losing it, so it refuses items
  // instead of turning to a drop-off point or target belt.
  if (hadBuilding_ || ProductionBuilding.alive()) {
    ProductionBuildingTier2Controller* building = ProductionBuilding.get();
    const bool enabled = building != nullptr && building->isActiveAndEnabled();
    // NeedsItems is asked only of an enabled building, which also keeps a null one from being
    // called.
    const bool needs = enabled && building->NeedsItems(item->ItemType);
    if (!enabled || !needs) {
      if (DebugMe) {
        engine::Log::Info(std::string("won't handle this because production building is enabled: ") +
                          BoolText(enabled) + " needs item: " + BoolText(needs));
      }
      return false;
    }
  } else if (!DropoffItemPosition.alive() && !TargetConveyor.get()) {
    // Nowhere to put the item down.
    return false;
  }
  state = RobotDriveState::DriveToGrab;
  target_ = item;
  holding_ = false;
  // Claims the item so that other arms pass it over. It stays on the belt and keeps riding until
  // GrabStep lifts it.
  item->IsBeingPickedUp = true;
  const float v = Game().GlobalConveyorSpeed();
  // Before the first planet load the speed is -1; the swing then takes its plain length.
  const float duration = v > 0.0f ? kSwingSeconds / v : kSwingSeconds;
  // With no target poses the empty pose moves nothing, but the swing's clock still runs and
  // GrabStep follows.
  DriveToPosition(targetList.empty() ? Pose() : targetList[0], duration);
  return true;
}

void RobotArmController::StopAllTweens() {
  for (engine::TweenHandle& h : activeActions) h.Stop(false);
  activeActions.clear();
}

// Starts one swing and replaces the running one. The state at this moment decides what follows it:
// GrabStep, DropStep or, when idle, nothing.
void RobotArmController::DriveToPosition(const Pose& pose, float duration) {
  StopAllTweens();
  std::function<void()> done;
  // The callbacks hold a Ref instead of this, so a swing that outlives the arm finds it gone and
  // does nothing.
  engine::Ref<RobotArmController> self(this);
  if (state == RobotDriveState::DriveToGrab) {
    done = [self] {
      if (RobotArmController* arm = self.get()) arm->GrabStep();
    };
  } else if (state == RobotDriveState::DriveToDropoff) {
    done = [self] {
      if (RobotArmController* arm = self.get()) arm->DropStep();
    };
  }
  bool clockSet = false;
  // Stops at the shorter of the two lists; joints without a rotation keep the one they have.
  for (size_t i = 0; i < meshControllers.size() && i < pose.size(); ++i) {
    engine::Transform* joint = meshControllers[i].get();
    if (joint == nullptr) continue;
    const RotationValues& r = pose[i];
    // The quaternion constructor takes w first, unlike the field order of the pose.
    engine::TweenHandle h = engine::Tween::RotateLocal(joint, glm::quat(r.w, r.x, r.y, r.z), duration);
    h.SetEase(engine::Ease::QuadInOut);
    // Only the first joint carries the callback, or the next stage would run once for every joint.
    if (i == 0 && done) {
      h.OnComplete(done);
      clockSet = true;
    }
    activeActions.push_back(h);
  }
  if (done && !clockSet) {
    // No first joint to carry the swing (an arm without joints): a plain clock keeps its timing.
    engine::TweenHandle h = engine::Tween::Value(
        0.0f, 1.0f, duration, [](float) {}, this);
    h.OnComplete(done);
    activeActions.push_back(h);
  }
}

void RobotArmController::ToggleDriveTarget() {
  if (targetList.empty()) return;
  int next = lastPositionGoingFor + 1;
  // Wraps to the first pose: with three poses, 2 is followed by 0.
  if (next < 0 || static_cast<size_t>(next) >= targetList.size()) next = 0;
  DriveToPosition(targetList[static_cast<size_t>(next)], kSwingSeconds);
  lastPositionGoingFor = next;
}

void RobotArmController::SetPosition(const Pose& pose) {
  // Running swings must stop first, or they would go on turning the joints away from the pose set
  // here.
  StopAllTweens();
  for (size_t i = 0; i < meshControllers.size() && i < pose.size(); ++i) {
    if (engine::Transform* joint = meshControllers[i].get()) {
      const RotationValues& r = pose[i];
      joint->SetLocalRotation(glm::quat(r.w, r.x, r.y, r.z));
    }
  }
}

// target_ is set from the moment an item is claimed, so holding_ is what tells a lifted item from
// one merely reached for.
ResourceItem* RobotArmController::HeldItem() const {
  ResourceItem* item = target_.get();
  return holding_ && item != nullptr && !item->IsRemoved ? item : nullptr;
}

void RobotArmController::GrabStep() {
  if (isDestroyed) return;
  ResourceItem* item = target_.get();
  NonPhysicsConveyorSpline* belt = SourceConveyor.get();
  // Credited at the belt's end, tapped, or despawned and reused since the decision: not ours.
  if (item == nullptr || item->IsRemoved || !item->IsBeingPickedUp || belt == nullptr ||
      item->CurrentConveyor() != belt) {
    Abort();
    return;
  }
  item->IsBeingHandled = true;
  // Frees the spot for inserters and ends the belt's hold on the item; a belt that still listed it
  // would keep placing it along the track, away from the gripper.
  belt->RemoveItemFromBelt(item);
  // A landing slide still running would keep moving the item away from the gripper.
  item->positionSmoothers.clear();
  if (engine::Transform* gripper = GrabbedParent.get()) {
    item->transform()->SetPosition(gripper->position());
    item->transform()->SetParent(gripper, true);
  }
  holding_ = true;
  state = RobotDriveState::DriveToDropoff;
  // Without a second pose the arm stays where it is and delivers after the same swing time.
  DriveToPosition(targetList.size() > 1 ? targetList[1] : Pose(), kSwingSeconds);
}

void RobotArmController::ReturnHeldItemToPool() {
  ResourceItem* item = target_.get();
  if (item != nullptr && holding_) {
    item->IsBeingHandled = false;
    item->IsBeingPickedUp = false;
    item->IsRemoved = true;
    if (NonPhysicsConveyorSpline* belt = item->CurrentConveyor()) belt->RemoveItemFromBelt(item);
    // The item may already be back in the pool, so it is despawned only if it is still out.
    if (item->IsSpawned()) engine::Pools::Despawn(ResourceItem::kPoolName, item->gameObject());
  }
  holding_ = false;
}

// Gives up whatever the arm has claimed or lifted. A second call finds no target and changes
// nothing.
void RobotArmController::ReleaseTarget() {
  if (holding_) {
    ReturnHeldItemToPool();
  } else if (ResourceItem* item = target_.get()) {
    // Reached for but never lifted: it rides on.
    item->IsBeingPickedUp = false;
  }
  target_ = nullptr;
  holding_ = false;
}

void RobotArmController::Abort() {
  StopAllTweens();
  ReleaseTarget();
  // Idle comes before the swing home, so that swing carries no callback; in DriveToGrab its end
  // would run GrabStep.
  state = RobotDriveState::Idle;
  selfRepairTimer = 0;
  // A destroyed or disabled arm starts no new swing.
  if (!isDestroyed && isActiveAndEnabled()) DriveToPosition(tPosition, kSwingSeconds);
}

void RobotArmController::DropStep() {
  if (isDestroyed) return;
  ResourceItem* item = HeldItem();
  if (item != nullptr) {
    if (hadBuilding_ || ProductionBuilding.alive()) {
      if (ProductionBuildingTier2Controller* building = ProductionBuilding.get()) {
        item->IsRemoved = true;
        // Type and value are read before the despawn, since afterwards the item belongs to the
        // pool and may be reused. The building is told last, when the arm is done with the item.
        const ResourceType type = item->ItemType;
        const int value = item->Value();
        item->IsBeingHandled = false;
        item->IsBeingPickedUp = false;
        engine::Pools::Despawn(ResourceItem::kPoolName, item->gameObject());
        building->LoadConsumedItem(type, value);
      } else {
        // The arm had a building that is now gone, so the item goes to the pool and not to a belt
        // or point.
        ReturnHeldItemToPool();
      }
    } else {
      IConnectingBelt* onward = TargetConveyor.get();
      engine::Transform* point = DropoffItemPosition.get();
      if (onward == nullptr && point == nullptr) {
        ReturnHeldItemToPool();
      } else {
        if (NonPhysicsConveyorSpline* belt = item->CurrentConveyor()) belt->RemoveItemFromBelt(item);
        item->SetCurrentConveyor(nullptr);
        // A target belt takes precedence over a drop-off point when both are set.
        if (onward != nullptr) {
          item->ConveyorProgress = 0;
          // Detached from the gripper before the hand-over, or it would keep following the arm's
          // swing home.
          item->transform()->SetParent(nullptr, true);
          onward->Insert(item);
        } else {
          item->transform()->SetPosition(point->position());
          item->transform()->SetParent(point, true);
        }
        item->IsBeingHandled = false;
        item->IsRemoved = false;
        item->IsBeingPickedUp = false;
      }
    }
  }
  target_ = nullptr;
  holding_ = false;
  // Reached with or without an item, so the arm goes home either way. As it is idle from here on,
  // a reach check may start a new grab before the arm is home, and that swing replaces this one.
  state = RobotDriveState::Idle;
  selfRepairTimer = 0;
  DriveToPosition(tPosition, kSwingSeconds);
}

void RobotArmController::Update() { Step(engine::Time::deltaTime()); }

void RobotArmController::Step(float deltaTime) {
  // Its belt or building gone: the arm stops, and what it holds goes back to the pool.
  const bool beltGone = hadSource_ && !SourceConveyor.alive();
  const bool buildingGone = hadBuilding_ && !ProductionBuilding.alive();
  if (beltGone || buildingGone) {
    // Aborts only while there is something to give up, so the swing home started by Abort is not
    // restarted every frame.
    if (state != RobotDriveState::Idle || target_.alive()) Abort();
    // Losing the belt also stops the routines and clears isInitialized, so Initialize can start
    // over with a new belt. Losing only the building leaves them running, and HandleItemInReach
    // refuses the items.
    if (beltGone && isInitialized) {
      StopRoutines();
      isInitialized = false;
    }
    return;
  }
  if (state == RobotDriveState::Idle) {
    selfRepairTimer = 0;
    return;
  }
  selfRepairTimer += deltaTime;
  // The timer is not reset between grab and drop, so the threshold must exceed both swings
  // together. At belt speed 0.5 that is 2 + 1 = 3 times kSwingSeconds.
  if (selfRepairTimer > selfRepairThreshold) {
    selfRepairTimer = 0;
    if (HeldItem() != nullptr) {
      // Stuck on the way to the drop-off: put the item where it was going rather than lose it.
      StopAllTweens();
      DropStep();
    } else {
      Abort();
    }
  }
}

void RobotArmController::StopRoutines() {
  if (reachCheck_) StopRoutine(reachCheck_);
  if (retry_) StopRoutine(retry_);
  if (refresh_) StopRoutine(refresh_);
  // Empty handles are what lets a later Initialize start the routines again, as it checks whether
  // they are running.
  reachCheck_ = retry_ = refresh_ = engine::RoutineHandle();
}

// Only measures the belt point. OnDisable has stopped the routines and cleared isInitialized, so
// an arm that was disabled looks for items again only after another Initialize.
void RobotArmController::OnEnable() { ComputeNearestPoint(); }

void RobotArmController::OnDisable() {
  StopAllTweens();
  // An item in the gripper goes back to the pool, while one only reached for loses its claim and
  // rides on.
  ReleaseTarget();
  state = RobotDriveState::Idle;
  selfRepairTimer = 0;
  StopRoutines();
  isInitialized = false;
}

void RobotArmController::OnDestroy() {
  // Set first, because Initialize, GrabStep and DropStep return at once when they see it.
  isDestroyed = true;
  StopAllTweens();
  ReleaseTarget();
  StopRoutines();
}

}  // namespace korvel

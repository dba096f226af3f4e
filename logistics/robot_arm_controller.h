// RobotArmController: an arm beside a base's main belt that watches the one spot of the ring
// passing closest to it. When an item of a wanted type rides by, a dice roll against the grab
// chance decides; the arm swings to its grab pose, lifts the item off the belt, swings to its
// drop-off pose and puts it down: into its tier-2 building (loaded as an input), onto a
// connector belt (a connector robot), or at a fixed drop-off point.
//
// The watch is one spot lookup every 0.1 s (NonPhysicsConveyorSpline::GetClosestSpotByTF), never
// a walk over the belt. The item the arm goes for is a weak handle taken while it rode the belt:
// an item credited, tapped or despawned and reused meanwhile fails the handle, and the flags are
// checked again at the grab and at the drop, so the arm never takes an item someone else has. A
// held item rides under the gripper; when the arm is switched off or torn down, or its building
// or belt goes away, the held item goes back to the pool "Resources".
//
// Joints turn by rotation tweens between poses stored as JSON texts (one {x, y, z, w} per joint).
// An arm without joints still keeps the timing of its swings.
#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "content/enums.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/data/ordered_map.h"
#include "engine/data/random.h"
#include "engine/world/tween.h"
#include "logistics/connector_belt.h"

namespace korvel {

class IConnectingBelt;
class NonPhysicsConveyorSpline;
class ProductionBuildingTier2Controller;
class ResourceItem;

class RobotArmController : public engine::Component, public IConnectorRobotArm {
 public:
  enum class RobotDriveState { Idle = 0, DriveToGrab = 1, DriveToDropoff = 2 };
  struct RotationValues {
    float x = 0, y = 0, z = 0, w = 1;
  };
  using Pose = std::vector<RotationValues>;

  static constexpr float kSwingSeconds = 0.6f;
  static constexpr float kCheckSeconds = 0.1f;
  static constexpr float kRefreshSeconds = 0.5f;

  std::vector<ResourceType> ItemTypesToGrab;
  engine::Ref<ProductionBuildingTier2Controller> ProductionBuilding;
  engine::Ref<engine::Transform> DropoffItemPosition;
  std::vector<engine::Ref<engine::Transform>> meshControllers;
  std::vector<std::string> transformPoints_000;
  std::string TPositionValues_000;
  engine::Ref<engine::Transform> GrabbedParent;
  engine::Ref<NonPhysicsConveyorSpline> SourceConveyor;
  SeamRef<IConnectingBelt> TargetConveyor;
  // Per-type chances of a connector robot when no saved map is shared (scene or tests).
  engine::OrderedMap<ResourceType, float> GrabPercentages;
  float SingleGrabPercentage = 0;
  bool IsConnectorRobot = false;
  bool DebugMe = false;
  RobotDriveState state = RobotDriveState::Idle;
  int lastPositionGoingFor = -1;
  std::vector<Pose> targetList;
  Pose tPosition;
  float selfRepairTimer = 0;
  float selfRepairThreshold = 3;
  // Curve parameter of the source belt's spline point nearest to the arm. 0 is a valid place
  // (the belt's start); whether it is known is `HasNearestPoint`.
  float splineTFOfNearestPoint = 0;
  bool isInitialized = false;
  bool isDestroyed = false;

  void Initialize() override;
  // A connector robot's types and its saved ratio map (shared, so slider changes apply at once).
  void SetConnectorGrab(const std::vector<ResourceType>& itemTypesToGrab, SwitchRatioHandle grabPercentages) override;
  void SetItemsToGrab(const std::vector<ResourceType>& types);
  void DriveToPosition(const Pose& pose, float duration);
  void StopAllTweens();
  void ToggleDriveTarget();
  void SetPosition(const Pose& pose);
  const std::string& GetTPositionValues() const { return TPositionValues_000; }
  const std::vector<std::string>& GetTransformPointList() const { return transformPoints_000; }

  // One reach check: the closest spot's item, the filters and the dice (the routine runs it every
  // 0.1 s while the arm is Idle). True when the arm decided to go for an item.
  bool CheckReach();
  // The grab decision for an item in reach.
  bool HandleItemInReach(ResourceItem* item);
  // The watchdog for a frame of `deltaTime` seconds (Update calls it).
  void Step(float deltaTime);

  bool HasNearestPoint() const { return hasNearestPoint_; }
  ResourceItem* TargetObject() const { return target_.get(); }
  // The item under the gripper, if any.
  ResourceItem* HeldItem() const;
  // Parses a pose text; an unreadable text gives an empty pose (and one error line).
  static Pose ParsePose(const std::string& text);
  // The grab chance for a type (the building's ratio, or the connector's per-type ratio).
  float ChanceFor(ResourceType type) const;
  void SetRandomSeed(int32_t seed) { rand_ = engine::Random(seed); }
  int RememberedSpot() const { return rememberedSpot_; }

  void describe(engine::Fields& f) override;

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool ComputeNearestPoint();
  void GrabStep();
  void DropStep();
  // Back to Idle, resting; a reached-for item is let go, a held one returned to the pool.
  void Abort();
  void ReturnHeldItemToPool();
  void ReleaseTarget();
  void StopRoutines();
  engine::Routine ReachCheck();
  engine::Routine InitializeRetry();
  engine::Routine RefreshNearestPoint();

  std::vector<engine::TweenHandle> activeActions;
  SwitchRatioHandle sharedGrabPercentages_;
  engine::Ref<ResourceItem> target_;
  bool holding_ = false;
  bool hasNearestPoint_ = false;
  bool hadSource_ = false;
  bool hadBuilding_ = false;
  bool loggedMissingSource_ = false;
  int rememberedSpot_ = -1;
  engine::Random rand_{engine::Random::FromNewGuid()};
  engine::RoutineHandle reachCheck_;
  engine::RoutineHandle retry_;
  engine::RoutineHandle refresh_;
};

}  // namespace korvel

// Connector belts between bases: a one-way belt (ConnectorBeltController) carries items along its
// own spline from the source base to an inserter on the receiving base's main belt; a two-way
// connector (BidirectionalConnectorController) holds one such belt per direction. A belt with a
// robot (ConnectorRobotController) is fed by the robot's arm, which picks the chosen types off
// the source main belt; a belt without one takes everything that reaches the end of that belt.
//
// The grab ratios are the connector's saved record (`Connector.SwitchRatios`, or `SwitchRatiosD2`
// for the second belt of a two-way connector): the robot holds that very map, so a slider change
// is saved and applies at once.
//
// Items on the belt are Refs taken when they were inserted; one that was despawned or marked
// removed meanwhile (a gem tap, the pool) is dropped from the belt instead of being handed on.
#pragma once

#include <memory>
#include <vector>

#include "bases/offline_links.h"
#include "content/enums.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/data/ordered_map.h"
#include "engine/data/random.h"
#include "engine/world/spline_component.h"
#include "logistics/belt_track.h"
#include "logistics/non_physics_conveyor_spline.h"

namespace korvel {

class BaseController;
class BuildingModel;
class ConnectorBeltController;
class ConveyorInserter;
class ResourceItem;

using SwitchRatioMap = engine::OrderedMap<ResourceType, float>;
// A ratio map inside a saved connector record; the handle keeps that record alive.
using SwitchRatioHandle = std::shared_ptr<SwitchRatioMap>;

// What a connector robot needs of the robot arm beside it: the types and chances to grab (the
// saved map itself, so later slider changes apply without another call) and the arm's start.
class IConnectorRobotArm {
 public:
  virtual ~IConnectorRobotArm() = default;
  virtual void SetConnectorGrab(const std::vector<ResourceType>& itemTypesToGrab,
                                SwitchRatioHandle grabPercentages) = 0;
  virtual void Initialize() = 0;
};

class ConnectorRobotController : public engine::Component {
 public:
  static constexpr float kCheckInterval = 0.1f;

  std::vector<ResourceType> ResourcesForGrab;
  engine::Ref<BuildingModel> Model;
  // The arm on the robot's object; found there when the scene names none.
  SeamRef<IConnectorRobotArm> Robot;
  SwitchRatioHandle SwitchRatios;

  void SetModel(BuildingModel* model);
  // Pushes the ratios into the arm; the connector robot menu calls it after each slider change.
  void SetItemTypes();
  // The arm's types to grab: the ratio map's keys in map order.
  const std::vector<ResourceType>& ItemTypesToGrab() const { return itemTypesToGrab_; }
  // The belt the robot drops onto (its connector belt sets it).
  void SetTargetBelt(ConnectorBeltController* belt) { target_ = belt; }
  // The belt the robot picks from: the source base's main belt.
  void SetSourceConveyor(NonPhysicsConveyorSpline* belt) { source_ = belt; }
  // One check of the stand-in grab (tests call it; the routine runs it every 0.1 s).
  void CheckReach();
  void SeedForTesting(int32_t seed) { rand_ = engine::Random(seed); }

  void describe(engine::Fields& f) override;

 protected:
  void OnDisable() override;

 private:
  engine::Routine ReachRoutine();

  std::vector<ResourceType> itemTypesToGrab_;
  engine::Ref<ConnectorBeltController> target_;
  engine::Ref<NonPhysicsConveyorSpline> source_;
  engine::Random rand_ = engine::Random::FromNewGuid();
  int rememberedSpot_ = -1;
  bool reachRunning_ = false;
};

class ConnectorBeltController : public engine::Component, public IConnectingBelt, public OfflineConnectorBelt {
 public:
  bool DebugMe = false;
  engine::Ref<engine::SplineComponent> Path;
  engine::Ref<ConveyorInserter> OutgoingInserter;
  engine::Ref<ConnectorRobotController> Robot;
  engine::Ref<BaseController> ConnectedBase;
  engine::Ref<BaseController> SourceBase;
  engine::Ref<engine::GameObject> TravellersParent;
  std::vector<engine::Ref<ResourceItem>> ItemsGoing;
  float TravelDistance = 0;
  int ItemIDToRemove = -1;

  // The scene's `HasRobot`.
  bool HasRobot() const override { return hasRobot_; }
  void SetHasRobot(bool hasRobot) { hasRobot_ = hasRobot; }

  void Insert(ResourceItem* item) override;
  void SetBuildingModel(BuildingModel* model, SwitchRatioHandle ratios);
  // Takes the item off the belt and hands it to the receiving base's inserter.
  void HasReachedEnd(ResourceItem* item);
  BuildingModel* Model() const { return model_.get(); }

  const std::vector<ResourceType>& GetTransportedResources() override;
  BaseController* OfflineSourceBase() override;
  BaseController* OfflineConnectedBase() override;

  void EnsureStarted();
  void Step(float deltaTime);

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnModelEnabled();

  bool hasRobot_ = false;
  engine::Ref<BuildingModel> model_;
  engine::Subscription modelEnabled_;
  BeltTrack track_;
  bool started_ = false;
  bool loggedNoInserter_ = false;
  bool loggedFirstDelivery_ = false;
  std::vector<ResourceType> noTypes_;
};

class BidirectionalConnectorController : public engine::Component, public OfflineTwoWayConnector {
 public:
  engine::Ref<ConnectorBeltController> D1;
  engine::Ref<ConnectorBeltController> D2;

  OfflineConnectorBelt* OfflineD1() override { return D1.get(); }
  OfflineConnectorBelt* OfflineD2() override { return D2.get(); }
  BuildingModel* Model() const { return model_.get(); }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnModelEnabled();

  engine::Ref<BuildingModel> model_;
  engine::Subscription modelEnabled_;
};

// The first belt's or the second belt's ratio map of a connector record, created when missing.
SwitchRatioHandle ConnectorRatios(BuildingModel* model, bool secondBelt);

}  // namespace korvel

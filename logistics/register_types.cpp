/*
 * Enters the logistics components in the registry, each under a text key equal to its class name.
 * The headers are included because every Add call names its class as a template argument.
 */
#include "core/registration.h"

#include "logistics/connector_belt.h"
#include "logistics/connector_pipe.h"
#include "logistics/conveyor_activator.h"
#include "logistics/harvester_station.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/entry_conveyor.h"
#include "logistics/non_main_conveyor.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"
#include "logistics/robot_arm_controller.h"
#include "logistics/spacecraft.h"
#include "logistics/storage_resource_entry_controller.h"

namespace korvel {

// The keys are typed by hand and not derived from the types, so renaming a class does not change
// its key, and nothing here checks that the two match. Keep each pair on one line together when
// adding or renaming a component, and include the header that declares the class.
void RegisterLogisticsTypes(engine::ComponentRegistry& r) {
  r.Add<BidirectionalConnectorController>("BidirectionalConnectorController");
  r.Add<ConnectorBeltController>("ConnectorBeltController");
  r.Add<ConnectorPipeController>("ConnectorPipeController");
  r.Add<ConnectorRobotController>("ConnectorRobotController");
  r.Add<ConveyorActivator>("ConveyorActivator");
  r.Add<HarvesterStationController>("HarvesterStationController");
  r.Add<HarvesterStationLoadBarController>("HarvesterStationLoadBarController");
  r.Add<FollowUpInserter>("FollowUpInserter");
  r.Add<ConveyorFreeCheckerController>("ConveyorFreeCheckerController");
  r.Add<CustomSplineController>("CustomSplineController");
  r.Add<ConveyorInserter>("ConveyorInserter");
  r.Add<EntryConveyor>("EntryConveyor");
  r.Add<NonMainConveyor>("NonMainConveyor");
  r.Add<NonPhysicsConveyorSpline>("NonPhysicsConveyorSpline");
  r.Add<ResourceItem>("ResourceItem");
  r.Add<RobotArmController>("RobotArmController");
  r.Add<SpacecraftController>("SpacecraftController");
  r.Add<StorageResourceEntryController>("StorageResourceEntryController");
}

}  // namespace korvel

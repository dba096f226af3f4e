#include "core/registration.h"

#include "buildings/oil_tank.h"
#include "buildings/production_building_tier1_controller.h"

#include "buildings/building_model.h"
#include "buildings/radar_station_controller.h"

namespace korvel {

void RegisterBuildingsTypes(engine::ComponentRegistry& r) {
  r.Add<BuildingModel>("BuildingModel");
  r.Add<BuildingPropRemover>("BuildingPropRemover");
  r.Add<BuildingSupportContainer>("BuildingSupportContainer");
  r.Add<BuildingOrderManager>("BuildingOrderManager");
  r.Add<RadarStationController>("RadarStationController");
  r.Add<OilMonitorDisplayController>("OilMonitorDisplayController");
  r.Add<OilTankStorageDisplayController>("OilTankStorageDisplayController");
  r.Add<OilTankMonitorController>("OilTankMonitorController");
  r.Add<OilJackControllerNew>("OilJackControllerNew");
  r.Add<OilTankExtension>("OilTankExtension");
  r.Add<OilSurfaceController>("OilSurfaceController");
  r.Add<ProductionBuildingTier1Controller>("ProductionBuildingTier1Controller");
}

}  // namespace korvel

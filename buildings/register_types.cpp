#include "core/registration.h"

#include "buildings/building_model.h"
#include "buildings/radar_station_controller.h"

namespace korvel {

void RegisterBuildingsTypes(engine::ComponentRegistry& r) {
  r.Add<BuildingModel>("BuildingModel");
  r.Add<BuildingPropRemover>("BuildingPropRemover");
  r.Add<BuildingSupportContainer>("BuildingSupportContainer");
  r.Add<BuildingOrderManager>("BuildingOrderManager");
  r.Add<RadarStationController>("RadarStationController");
}

}  // namespace korvel

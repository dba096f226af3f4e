/*
 * Pairs each building component class of this folder's headers with a string name in the component
 * registry. It is a single function that keeps no state of its own and only writes to the registry
 * it is handed.
 */
#include "core/registration.h"

#include "buildings/oil_tank.h"
#include "buildings/production_building_conveyor.h"
#include "buildings/production_building_tier1_controller.h"
#include "buildings/production_building_tier2_controller.h"

#include "buildings/building_animations.h"
#include "buildings/drone_controller.h"
#include "buildings/drone_hangar.h"
#include "buildings/radar_station_controller.h"

namespace korvel {

// Each name is spelled exactly like its class. The compiler checks the template argument but not
// the string, so renaming a class leaves the old name in place until the string is edited too. A
// class must be fully defined through one of the headers above to be added here.
void RegisterBuildingsTypes(engine::ComponentRegistry& r) {
  r.Add<RadarStationController>("RadarStationController");
  r.Add<OilMonitorDisplayController>("OilMonitorDisplayController");
  r.Add<OilTankStorageDisplayController>("OilTankStorageDisplayController");
  r.Add<OilTankMonitorController>("OilTankMonitorController");
  r.Add<OilJackControllerNew>("OilJackControllerNew");
  r.Add<OilTankExtension>("OilTankExtension");
  r.Add<OilSurfaceController>("OilSurfaceController");
  r.Add<ProductionBuildingTier1Controller>("ProductionBuildingTier1Controller");
  r.Add<Rotate>("Rotate");
  r.Add<FactoryController>("FactoryController");
  r.Add<MachinePartsPressController>("MachinePartsPressController");
  r.Add<IronMelterController>("IronMelterController");
  r.Add<FermentationTankController>("FermentationTankController");
  r.Add<LithiumPoolController>("LithiumPoolController");
  r.Add<CopperMineController>("CopperMineController");
  r.Add<DrillerWheelController>("DrillerWheelController");
  r.Add<MercuryMineController>("MercuryMineController");
  r.Add<RadarDishController>("RadarDishController");
  r.Add<SiloController>("SiloController");
  r.Add<SolarPanelController>("SolarPanelController");
  r.Add<StorageController>("StorageController");
  r.Add<SlottedBuilding>("SlottedBuilding");
  r.Add<NuclearPowerPlantController>("NuclearPowerPlantController");
  r.Add<NuclearSubPlantController>("NuclearSubPlantController");
  r.Add<SulfurMinerController>("SulfurMinerController");
  r.Add<AsteroidController>("AsteroidController");
  r.Add<BarPresserController>("BarPresserController");
  r.Add<DroneController>("DroneController");
  r.Add<DroneHangarController>("DroneHangarController");
  // Added as the concrete class only. Animation code reaches it as IProductionState through
  // FindProductionState, which casts the components of an object, so the interface needs no entry
  // of its own.
  r.Add<ProductionBuildingTier2Controller>("ProductionBuildingTier2Controller");
  r.Add<ProductionBuildingConveyor>("ProductionBuildingConveyor");
}

}  // namespace korvel

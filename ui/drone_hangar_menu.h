// DroneHangarBuildingMenu: the drone hangar's sliding menu (MenuType DroneHangar). A stand-in until
// its screen lands: a title; the menu controller hands it the hangar's building.
#pragma once

#include "ui/building_menu.h"

namespace korvel {

class DroneHangarBuildingMenu : public BuildingMenu {};

void BuildDroneHangarMenu(DroneHangarBuildingMenu& menu);

}  // namespace korvel

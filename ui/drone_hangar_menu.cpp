#include "ui/drone_hangar_menu.h"

#include "ui/screen_parts.h"

namespace korvel {

void BuildDroneHangarMenu(DroneHangarBuildingMenu& menu) { screen::MenuTitle(menu.transform(), "Drone hangar"); }

}  // namespace korvel

#include "ui/power_plant_menu.h"

#include "ui/screen_parts.h"

namespace korvel {

void BuildPowerPlantMenu(PowerPlantMenuController& menu) { screen::MenuTitle(menu.transform(), "Power plant"); }

}  // namespace korvel

// PowerPlantMenuController: the energy building's sliding menu (MenuType PowerPlant). A stand-in until
// its screen lands: a title; the menu controller hands it the building.
#pragma once

#include "ui/building_menu.h"

namespace korvel {

class PowerPlantMenuController : public BuildingMenu {};

void BuildPowerPlantMenu(PowerPlantMenuController& menu);

}  // namespace korvel

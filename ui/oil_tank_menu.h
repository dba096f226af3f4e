// OilTankMenuController: the oil tank's sliding menu (MenuType OilTank). A stand-in until its screen
// lands: a title; the menu controller hands it the tank's building.
#pragma once

#include "ui/building_menu.h"

namespace korvel {

class OilTankMenuController : public BuildingMenu {};

void BuildOilTankMenu(OilTankMenuController& menu);

}  // namespace korvel

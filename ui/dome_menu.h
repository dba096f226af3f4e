// DomeMenuController: the dome's sliding menu (MenuType Dome). A stand-in until its screen lands: a
// title; the menu controller hands it the dome's building.
#pragma once

#include "ui/building_menu.h"

namespace korvel {

class DomeMenuController : public BuildingMenu {};

void BuildDomeMenu(DomeMenuController& menu);

}  // namespace korvel

// WarehouseMenuController: the storage building's sliding menu (MenuType Storage). A stand-in until
// its screen lands: a title; the menu controller hands it the building.
#pragma once

#include "ui/building_menu.h"

namespace korvel {

class WarehouseMenuController : public BuildingMenu {};

void BuildWarehouseMenu(WarehouseMenuController& menu);

}  // namespace korvel

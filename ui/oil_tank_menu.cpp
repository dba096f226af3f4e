#include "ui/oil_tank_menu.h"

#include "ui/screen_parts.h"

namespace korvel {

void BuildOilTankMenu(OilTankMenuController& menu) { screen::MenuTitle(menu.transform(), "Oil tank"); }

}  // namespace korvel

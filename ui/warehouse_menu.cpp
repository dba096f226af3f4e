#include "ui/warehouse_menu.h"

#include "ui/screen_parts.h"

namespace korvel {

void BuildWarehouseMenu(WarehouseMenuController& menu) { screen::MenuTitle(menu.transform(), "Warehouse"); }

}  // namespace korvel

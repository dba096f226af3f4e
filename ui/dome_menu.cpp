#include "ui/dome_menu.h"

#include "ui/screen_parts.h"

namespace korvel {

void BuildDomeMenu(DomeMenuController& menu) { screen::MenuTitle(menu.transform(), "Dome"); }

}  // namespace korvel

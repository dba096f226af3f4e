#include "ui/connector_robot_menu.h"

#include "ui/screen_parts.h"

namespace korvel {

void BuildConnectorRobotMenu(ConnectorRobotMenuController& menu) {
  screen::MenuTitle(menu.transform(), "Connector robot");
}

}  // namespace korvel

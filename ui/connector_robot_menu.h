// ConnectorRobotMenuController: the connector robot's sliding menu (MenuType ConnectorRobot). A
// stand-in until its screen lands: a title; the menu controller hands it the building and its
// robot.
#pragma once

#include "ui/building_menu.h"

namespace korvel {

class ConnectorRobotMenuController : public BuildingMenu {};

void BuildConnectorRobotMenu(ConnectorRobotMenuController& menu);

}  // namespace korvel

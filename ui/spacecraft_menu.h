// SpaceCraftMenuController: the spacecraft's sliding menu (MenuType Spacecraft). Until its fuel
// screen lands it carries a title and the launch button, which starts the base's launch sequence
// (the base refuses a spacecraft that is not fuelled).
#pragma once

#include "ui/building_menu.h"

namespace korvel {

class SpaceCraftMenuController : public BuildingMenu {
 public:
  // The launch button: the base's launch sequence (it refuses a spacecraft that is not fuelled).
  void OnLaunchButton();
};

void BuildSpacecraftMenu(SpaceCraftMenuController& menu);

}  // namespace korvel

/*
 * Lets go of the menu's building before unfocusing it, so a nested or repeated OnHide returns
 * early.
 */
#include "ui/building_menu.h"

#include "ui/clickable_building.h"

namespace korvel {

void BuildingMenu::OnHide() {
  BuildingModel* model = building.get();
  building = nullptr;
  robot = nullptr;
  if (model == nullptr) return;
  if (ClickableBuilding* clickable = ClickableOf(model)) clickable->Unfocus();
}

}  // namespace korvel

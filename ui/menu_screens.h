// Builder code for the production menus and the speed button's parts: fills the objects the main scene leaves empty, named after the
// controllers' fields ("BuyButtonBuy", "UpgradeButton", ...), laid out by the toolkit's layouts.
#pragma once

#include "content/enums.h"

namespace korvel {

class ProductionBuildingMenu;
class SpeedUpButtonController;

void BuildProductionMenu(ProductionBuildingMenu& menu, BuildingType kind);
void BuildSpeedButtonParts(SpeedUpButtonController& button);

}  // namespace korvel

// Builder code for the production menus, the buy-building popup, the recipe choice popup and the
// speed button's parts: fills the objects the main scene leaves empty, named after the
// controllers' fields ("BuyButtonBuy", "UpgradeButton", ...), laid out by the toolkit's layouts.
#pragma once

#include "content/enums.h"

namespace korvel {

class BuyBuildingPopupController;
class ChooseRecipePopupController;
class PopupManager;
class ProductionBuildingMenu;
class SpeedUpButtonController;

void BuildProductionMenu(ProductionBuildingMenu& menu, BuildingType kind);
void BuildBuyBuildingPopup(BuyBuildingPopupController& popup, PopupManager& popups);
void BuildRecipePopup(ChooseRecipePopupController& popup, PopupManager& popups);
void BuildSpeedButtonParts(SpeedUpButtonController& button);

}  // namespace korvel

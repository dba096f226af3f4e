// Builder code for the interface screens: the HUD, the popup layer and the menu layer. Each
// builder fills what the main scene leaves empty under its controller's object, with placeholder
// art from the sprite library, laid out for the overlay canvas (reference 1080 x 1920, so a
// landscape window of 1280 x 720 sees about 1920 x 1080 units).
//
// Object names follow the controllers' fields ("ShopButton", "DroneRewardButton", ...), so
// scripts and tests reach them by scene path, e.g. "Interface/HUD/MainButtons/ShopButton".
#pragma once

namespace korvel {

class HUDController;
class MenuController;
class PopupManager;

void BuildHudScreen(HUDController& hud);
void BuildPopupLayer(PopupManager& popups);
void BuildMenuLayer(MenuController& menus);

}  // namespace korvel

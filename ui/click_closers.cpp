/*
 * Turns a press on either component into CloseAll(false) calls, looking the managers up through
 * KorvelSystem at each press, so no pointer is kept between presses.
 */
#include "ui/click_closers.h"

#include "core/korvel_system.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"

namespace korvel {

namespace {

// Null without a system, or when the registered service is not a PopupManager; callers then skip
// that step.
PopupManager* Popups() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr;
}

MenuController* Menus() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<MenuController*>(system->Menus.get()) : nullptr;
}

}  // namespace

void CancelClickPlaneController::OnPointerDown(engine::PointerEventData&) {
  if (MenuController* menus = Menus()) menus->CloseAll(false);
  if (PopupManager* popups = Popups()) popups->CloseAll(false);
}

void HIdeMenuOnClick::OnPointerDown(engine::PointerEventData&) {
  if (MenuController* menus = Menus()) menus->CloseAll(false);
}

}  // namespace korvel

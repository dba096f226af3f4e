// GainsPopupController: the base of the three popups that carry gains (offline production, drone
// rewards, fast forward). The gains wait in the popup's own map until collected; only collecting
// changes the wallet, and only once per show. Their screens bind the close button to SaveAndClose.
#pragma once

#include "engine/core/ref.h"
#include "save/savegame.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class GainsPopupController : public PopupController {
 public:
  ResourceAmounts gains;
  // Credits the gains once and closes the popups.
  void SaveAndClose();
  void Collect();

 protected:
  engine::Ref<PopupManager> manager_;
  bool collected_ = true;
};

// A gains popup's screen: its title and the close button that collects.
void BuildGainsPopup(GainsPopupController& popup, const char* title);

}  // namespace korvel

// Planet3PopupController: the third planet's announcement (PopupType Planet3), opened by the HUD's
// planet button. A stand-in until its screen lands: it counts its shows.
#pragma once

#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class Planet3PopupController : public PopupController {
 public:
  void OnShow(PopupManager* manager);
};

void BuildPlanet3Popup(Planet3PopupController& popup, PopupManager& popups);

}  // namespace korvel

// AnomalyPopupController: the popup that offers an anomaly or a bug frenzy (PopupType Anomaly) after
// a tap on the event button. Until its screen lands it keeps the offered event type.
#pragma once

#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class AnomalyPopupController : public PopupController {
 public:
  int eventType = 0;
  void OnShow(int rtype);
};

void BuildAnomalyPopup(AnomalyPopupController& popup, PopupManager& popups);

}  // namespace korvel

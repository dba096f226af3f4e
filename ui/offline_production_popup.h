// OfflineProductionPopupController: what the bases produced while the player was away (PopupType
// OfflineProduction), opened by the central system's offline check. It holds the gains until
// they are collected (its close button or the back key) and the whole time away.
#pragma once

#include "engine/data/datetime.h"
#include "ui/gains_popup.h"

namespace korvel {

class PopupManager;

class OfflineProductionPopupController : public GainsPopupController {
 public:
  engine::TimeSpan offlineDuration;
  void SetOfflineDuration(engine::TimeSpan duration) { offlineDuration = duration; }
  void SetValues(const ResourceAmounts& values, PopupManager* manager);
};

void BuildOfflineProductionPopup(OfflineProductionPopupController& popup, PopupManager& popups);

}  // namespace korvel

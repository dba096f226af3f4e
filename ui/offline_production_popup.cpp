#include "ui/offline_production_popup.h"

#include "ui/popup_manager.h"

namespace korvel {

void OfflineProductionPopupController::SetValues(const ResourceAmounts& values, PopupManager* manager) {
  gains = values;
  manager_ = manager;
  collected_ = false;
  ++shows;
}

void BuildOfflineProductionPopup(OfflineProductionPopupController& popup, PopupManager&) {
  BuildGainsPopup(popup, "While you were away");
}

}  // namespace korvel

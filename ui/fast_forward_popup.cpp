#include "ui/fast_forward_popup.h"

#include "core/korvel_system.h"
#include "ui/popup_manager.h"

namespace korvel {

void FastForwardPopupController::OnShow(const ResourceAmounts& resources) {
  gains = resources;
  collected_ = false;
  manager_ = GetComponentInParent<PopupManager>(true);
  if (!manager_) {
    if (KorvelSystem* system = KorvelSystem::Instance()) {
      manager_ = dynamic_cast<PopupManager*>(system->Popups.get());
    }
  }
  ++shows;
}

void BuildFastForwardPopup(FastForwardPopupController& popup, PopupManager&) { BuildGainsPopup(popup, "Fast forward"); }

}  // namespace korvel

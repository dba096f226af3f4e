#include "ui/gains_popup.h"

#include "bases/resource_wallet.h"
#include "core/korvel_system.h"
#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void GainsPopupController::Collect() {
  if (collected_) return;
  collected_ = true;
  KorvelSystem* system = KorvelSystem::Instance();
  ResourceWallet* wallet = system != nullptr ? system->GetComponent<ResourceWallet>() : nullptr;
  if (wallet != nullptr) wallet->ChangeResources(gains);
  gains.clear();
}

void GainsPopupController::SaveAndClose() {
  Collect();
  if (PopupManager* m = manager_.get()) m->CloseAll(false);
}

void BuildGainsPopup(GainsPopupController& popup, const char* title) {
  screen::PopupTitle(popup.transform(), title);
  engine::BindClick(screen::PopupCloseButton(popup.transform())->button(), &popup, "SaveAndClose");
}

}  // namespace korvel

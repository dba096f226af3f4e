// NewAreaPopupController: the announcement of a newly enabled base (PopupType AreaUnlock), the first
// entry the unlock queue shows for it. Until its screen lands it keeps the base.
#pragma once

#include "engine/core/ref.h"
#include "ui/popup_controller.h"

namespace korvel {

class BaseController;
class PopupManager;

class NewAreaPopupController : public PopupController {
 public:
  engine::Ref<BaseController> base;
  void OnShow(BaseController* unlockedBase);
};

void BuildAreaUnlockPopup(NewAreaPopupController& popup, PopupManager& popups);

}  // namespace korvel

// NewAreaPopupController: the announcement of a newly enabled base (PopupType AreaUnlock), the first
// entry the unlock queue shows for it: the base's name. Its OK button closes it and lets the queue
// show the next announcement.
#pragma once

#include "engine/core/ref.h"
#include "engine/ui/text.h"
#include "ui/popup_controller.h"

namespace korvel {

class BaseController;
class PopupManager;

class NewAreaPopupController : public PopupController {
 public:
  engine::Ref<engine::Text> NewAreaName;
  engine::Ref<BaseController> base;
  void OnShow(BaseController* unlockedBase);
  void describe(engine::Fields& f) override;
};

void BuildAreaUnlockPopup(NewAreaPopupController& popup, PopupManager& popups);

}  // namespace korvel

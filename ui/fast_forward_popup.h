// FastForwardPopupController: the gains of a bought fast-forward pack (PopupType FastForward),
// opened by the shop. It holds the gains until its close button or the back key collects them.
#pragma once

#include "ui/gains_popup.h"

namespace korvel {

class PopupManager;

class FastForwardPopupController : public GainsPopupController {
 public:
  void OnShow(const ResourceAmounts& resources);
  void OnCloseButton() { SaveAndClose(); }
};

void BuildFastForwardPopup(FastForwardPopupController& popup, PopupManager& popups);

}  // namespace korvel

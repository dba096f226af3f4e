// FastForwardPopupController: the gains of a bought fast-forward pack (PopupType FastForward),
// opened by the shop. One row per gained resource; it holds the gains (kept pending in the save)
// until its close button or the back key collects them, and a close by another popup collects them
// too.
#pragma once

#include <vector>

#include "ui/gains_popup.h"

namespace korvel {

class PopupManager;

class FastForwardPopupController : public GainsPopupController {
 public:
  engine::Ref<engine::GameObject> ResourceParent;
  void OnShow(const ResourceAmounts& resources);
  void OnCloseButton() { SaveAndClose(); }
  const std::vector<engine::Ref<ResourceDisplayController>>& Rows() const { return ResourceEntries; }
  void describe(engine::Fields& f) override;

 private:
  std::vector<engine::Ref<ResourceDisplayController>> ResourceEntries;
};

void BuildFastForwardPopup(FastForwardPopupController& popup, PopupManager& popups);

}  // namespace korvel

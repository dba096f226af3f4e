// DomePopupController: the dome's popup (PopupType Dome), opened by a tap on a dome or on the next
// free frame after its artifact popup. Until its screen lands it keeps the dome.
#pragma once

#include "engine/core/ref.h"
#include "ui/popup_controller.h"

namespace korvel {

class BuildingModel;
class PopupManager;

class DomePopupController : public PopupController {
 public:
  engine::Ref<BuildingModel> dome;
  void SetBuildingModel(BuildingModel* model);
};

void BuildDomePopup(DomePopupController& popup, PopupManager& popups);

}  // namespace korvel

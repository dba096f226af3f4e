#include "ui/dome_popup.h"

#include "bases/building_model.h"
#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void DomePopupController::SetBuildingModel(BuildingModel* model) {
  dome = model;
  ++shows;
}

void BuildDomePopup(DomePopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Dome");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

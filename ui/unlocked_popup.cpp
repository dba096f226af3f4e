#include "ui/unlocked_popup.h"

#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void UnlockPopupController::OnShow(const std::vector<ResourceType>& res, const std::vector<RecipeId>& rec,
                                   const std::optional<DroneDestinationDefinition>& dest) {
  resources = res;
  recipes = rec;
  destination = dest;
  ++shows;
}

void BuildUnlockedPopup(UnlockPopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Unlocked");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

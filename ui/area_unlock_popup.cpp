/*
 * Announces an unlocked base by name. BuildAreaUnlockPopup creates the name text and stores it in
 * NewAreaName, which OnShow then fills; without that reference OnShow still records the base but
 * writes no text.
 */
#include "ui/area_unlock_popup.h"

#include "bases/base_controller.h"
#include "engine/data/json.h"
#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void NewAreaPopupController::OnShow(BaseController* unlockedBase) {
  base = unlockedBase;
  ++shows;
  // A null base clears the name, so the one from an earlier showing does not remain.
  if (engine::Text* name = NewAreaName.get()) name->SetText(unlockedBase != nullptr ? unlockedBase->BaseName : "");
}

void NewAreaPopupController::describe(engine::Fields& f) { f("NewAreaName", NewAreaName); }

void BuildAreaUnlockPopup(NewAreaPopupController& popup, PopupManager& popups) {
  using namespace screen;
  PopupTitle(popup.transform(), "New area unlocked!");
  popup.NewAreaName = TextAt("NewAreaName", popup.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {900, 120}, "", 44,
                             Color::White(), engine::TextAnchor::MiddleCenter);
  PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

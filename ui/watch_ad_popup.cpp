/*
 * Runs the free-gems popup around one number, the rewards left today. OnShow reads it afresh,
 * Update picks between the countdown and a dash by it, and OnYesButton lowers it before granting.
 * The count held here is a copy that lasts until the next OnShow.
 */
#include "ui/watch_ad_popup.h"

#include <cmath>
#include <memory>
#include <string>

#include "content/korvel_utility.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/data/fields.h"
#include "engine/ui/handlers.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "services/free_gems.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (engine::Text* t = text.get()) t->SetText(std::move(value));
}

void CloseAllPopups() {
  if (IPopupManager* popups = Game().Popups()) popups->CloseAll(false);
}

}  // namespace

void WatchAdPopupController::describe(engine::Fields& f) {
  f("AvailableTodayText", AvailableTodayText)("NextAvailableInText", NextAvailableInText)(
      "RewardAmountText", RewardAmountText)("YesButton", YesButton)("YesButtonPanel", YesButtonPanel)("YesButtonText",
                                                                                                      YesButtonText);
}

void WatchAdPopupController::OnShow() {
  ResetGemVideoTimer();
  watchTimesAvailableToday = AvailableGemVideosToday();
  // No rewards left today: the offer stays visible but cannot be taken.
  if (engine::Button* yes = YesButton.get()) yes->SetInteractable(watchTimesAvailableToday > 0);
  SetText(AvailableTodayText, std::to_string(watchTimesAvailableToday));
  if (IHUDController* hud = Game().HUD()) hud->HideWatchVideoForGemsButton();
}

// The reward amount is written once here; OnShow does not refresh it.
void WatchAdPopupController::Start() { SetText(RewardAmountText, std::to_string(GemRewardForVideo())); }

void WatchAdPopupController::Update() {
  if (watchTimesAvailableToday <= 0) {
    SetText(NextAvailableInText, "-");
    return;
  }
  // Rounding up keeps a started second on display: 59.2 seconds left count as 60, and zero appears
  // once the timer has really run out.
  SetText(NextAvailableInText,
          KorvelUtility::FormatSecondsToTimeString(std::ceil(static_cast<double>(GemVideoTimer())), false, false));
}

// Tests the count itself, as a call may come by a way other than YesButton. With one reward left,
// the first call lowers the count to 0, disables the button, grants and closes; a second call is
// refused with a warning.
void WatchAdPopupController::OnYesButton() {
  if (watchTimesAvailableToday <= 0) {
    engine::Log::Warn("Free gems refused: no rewards left today");
    return;
  }
  // The count follows each grant, so presses before the popup has closed never exceed the day's rewards.
  --watchTimesAvailableToday;
  if (engine::Button* yes = YesButton.get(); yes != nullptr && watchTimesAvailableToday <= 0) {
    yes->SetInteractable(false);
  }
  GrantGemVideoReward();
  CloseAllPopups();
}

void BuildWatchAdPopup(WatchAdPopupController& popup, PopupManager&) {
  screen::PopupTitle(popup.transform(), "Gems for a video");
  engine::BindClick(screen::PopupCloseButton(popup.transform())->button(), &popup, "OnYesButton");
}

}  // namespace korvel

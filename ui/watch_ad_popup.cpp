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

void WatchAdPopupController::Start() { SetText(RewardAmountText, std::to_string(GemRewardForVideo())); }

void WatchAdPopupController::Update() {
  if (watchTimesAvailableToday <= 0) {
    SetText(NextAvailableInText, "-");
    return;
  }
  SetText(NextAvailableInText,
          KorvelUtility::FormatSecondsToTimeString(std::ceil(static_cast<double>(GemVideoTimer())), false, false));
}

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

void BuildWatchAdPopup(WatchAdPopupController& popup, PopupManager& popups) {
  engine::Transform* root = popup.transform();
  screen::PopupTitle(root, "Gems for a video");
  const auto row = [&](const char* name, const char* caption, float y, engine::Ref<engine::Text>& value) {
    screen::TextAt(std::string(name) + "Caption", root, {0.5f, 0.5f}, {1, 0.5f}, {-10, y}, {420, 60}, caption,
                   screen::kFont, engine::Color::White(), engine::TextAnchor::MiddleRight);
    value = screen::TextAt(name, root, {0.5f, 0.5f}, {0, 0.5f}, {10, y}, {300, 60}, "", screen::kFont, screen::kGold);
  };
  row("RewardAmountText", "Gems", 120, popup.RewardAmountText);
  row("AvailableTodayText", "Left today", 50, popup.AvailableTodayText);
  row("NextAvailableInText", "Next in", -20, popup.NextAvailableInText);
  KorvelStandardButton* yes =
      screen::StandardButton("YesButton", root, {0.5f, 0}, {1, 0}, {-20, 30}, {320, 100}, "Yes", &popup, "OnYesButton");
  yes->SetActive(true);
  popup.YesButton = yes->button();
  popup.YesButtonPanel = yes->BackgroundPanel.get();
  popup.YesButtonText = yes->Label.get();
  KorvelStandardButton* close = screen::PopupCloseButton(root);
  if (engine::RectTransform* rt = engine::GetRectTransform(close->gameObject())) {
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition({20, 30});
  }
  if (engine::Text* label = close->Label.get()) label->SetText("No");
  close->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel

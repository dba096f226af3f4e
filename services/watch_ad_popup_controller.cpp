/*
 * Runs the popup on its own copy of the day's remaining rewards. OnShow reads the count from the
 * shop and sets the button by it, Update shows the wait or a dash by it on each frame, and
 * OnYesButton lowers it, records the watch in the save, pays the gems and closes the popups. The
 * copy starts at 0 and is refilled by OnShow alone, so a press before the first OnShow is refused.
 */
#include "services/watch_ad_popup_controller.h"

#include <cmath>
#include <memory>
#include <string>

#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "core/game_context.h"
#include "engine/core/object_refs.h"
#include "engine/core/log.h"
#include "engine/data/fields.h"
#include "engine/data/numbers.h"
#include "engine/ui/handlers.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "save/savegame.h"
#include "shop/shop_manager.h"

namespace korvel {

namespace {

int GemReward() {
  const ContentManager* content = ContentManager::Instance();
  return content != nullptr ? content->ServerConfig().GemRewardForVideo : 0;
}

void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (engine::Text* t = text.get()) t->SetText(std::move(value));
}

// Without a shop manager in the scene: no wait, and the day's count from the save's shop record.
int AvailableGemVideosToday() {
  const ShopManager* shop = ShopManager::Instance();
  return shop != nullptr ? shop->GetAvailableVideosToday() : ShopManager::VideosLeftToday();
}

float GemVideoTimer() {
  const ShopManager* shop = ShopManager::Instance();
  return shop != nullptr ? shop->GetVideoTimer() : 0.0f;
}

// The wallet raises its change event; without one (no central object) the save's record changes.
void GrantGems(int64_t amount) {
  if (ResourceWallet* wallet = Game().Wallet()) {
    wallet->ChangeResources(ResourceType::Premium, amount);
    return;
  }
  if (!Savegame::Data.Wallet) Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
  int64_t& held = Savegame::Data.Wallet->Resources[ResourceType::Premium];
  held = engine::SatAdd(held, amount);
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
  // The new wait starts when the popup is shown, not when gems are granted, so closing it without
  // pressing Yes also costs the full interval.
  if (ShopManager* shop = ShopManager::Instance()) shop->ResetGemVideoTimer();
  watchTimesAvailableToday = AvailableGemVideosToday();
  // No rewards left today: the offer stays visible but cannot be taken.
  if (engine::Button* yes = YesButton.get()) yes->SetInteractable(watchTimesAvailableToday > 0);
  SetText(AvailableTodayText, std::to_string(watchTimesAvailableToday));
  // The shop manager's countdown stands while this button shows, so hiding it is what lets the
  // wait restarted above begin to run.
  if (IHUDController* hud = Game().HUD()) hud->HideWatchVideoForGemsButton();
}

void WatchAdPopupController::Start() { SetText(RewardAmountText, std::to_string(GemReward())); }

void WatchAdPopupController::Update() {
  // With no rewards left the shop's countdown stands still too, so a dash replaces a time that
  // would not move.
  if (watchTimesAvailableToday <= 0) {
    SetText(NextAvailableInText, "-");
    return;
  }
  // Rounding up keeps part of a second visible as a whole one: 0.5 s left shows as 1 s, and 0
  // appears only once the wait has ended.
  SetText(NextAvailableInText,
          KorvelUtility::FormatSecondsToTimeString(std::ceil(static_cast<double>(GemVideoTimer())), false, false));
}

void WatchAdPopupController::OnYesButton() {
  // The test does not rely on the button being disabled, since this method is public and can be
  // called without it.
  if (watchTimesAvailableToday <= 0) {
    engine::Log::Warn("Free gems refused: no rewards left today");
    return;
  }
  // The count follows each grant, so presses before the popup has closed never exceed the day's rewards.
  --watchTimesAvailableToday;
  if (engine::Button* yes = YesButton.get(); yes != nullptr && watchTimesAvailableToday <= 0) {
    yes->SetInteractable(false);
  }
  Savegame::OnGemVideoWatch();
  GrantGems(GemReward());
  CloseAllPopups();
}

}  // namespace korvel

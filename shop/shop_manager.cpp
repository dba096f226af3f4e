#include "shop/shop_manager.h"

#include <algorithm>

#include "core/game_context.h"
#include "core/interface_seams.h"
#include "save/savegame.h"

namespace korvel {

int ShopManager::VideosLeftToday() {
  const auto& shop = Savegame::Data.Shop;
  if (!shop) return kGemVideosPerDay;
  const engine::DateTime now = Game().Now();
  const engine::DateTime last = shop->LastAdsForGems;
  if (now.DayOfYear() != last.DayOfYear() || now.Year() != last.Year()) return kGemVideosPerDay;
  return std::max(0, kGemVideosPerDay - shop->WatchedToday);
}

void ShopManager::Start() {
  if (Instance() != this) return;
  NextVideoIn = kFirstGemVideoWait;
  if (IHUDController* hud = Game().HUD()) hud->HideWatchVideoForGemsButton();
  StartRoutine(GemVideoCheck());
}

engine::Routine ShopManager::GemVideoCheck() {
  co_await engine::Until{[] { return Game().IsPlanetLoaded(); }};
  for (;;) {
    co_await engine::Seconds{kVideoCheckSeconds};
    IHUDController* hud = Game().HUD();
    if (hud == nullptr || !Game().IsPlanetLoaded() || !Savegame::IsTutorialStepSolved(TutorialStepId::T09_Artifact01) ||
        VideosLeftToday() <= 0 || hud->IsWatchVideoButtonShowing()) {
      continue;
    }
    NextVideoIn -= kVideoCheckSeconds;
    if (NextVideoIn <= 0) hud->ShowWatchVideoForGemsButton();
  }
}

}  // namespace korvel

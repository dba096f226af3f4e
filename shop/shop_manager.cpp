#include "shop/shop_manager.h"

#include <algorithm>

#include "core/game_context.h"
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

}  // namespace korvel

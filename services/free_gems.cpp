/*
 * Credits the reward for a watched gem video and answers how many are left and how long to wait.
 * Each function looks up its manager on the call and has a fallback, so callers need not check for
 * a missing shop, wallet or content.
 */
#include "services/free_gems.h"

#include <cstdint>
#include <memory>

#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "engine/data/numbers.h"
#include "save/savegame.h"
#include "shop/shop_manager.h"

namespace korvel {

namespace {

void GrantGems(int64_t amount) {
  if (ResourceWallet* wallet = Game().Wallet()) {
    wallet->ChangeResources(ResourceType::Premium, amount);
    return;
  }
  // The save may hold no wallet record yet, so one is created before the sum.
  if (!Savegame::Data.Wallet) Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
  int64_t& held = Savegame::Data.Wallet->Resources[ResourceType::Premium];
  // Saturating, so a huge balance stops at the limit instead of wrapping negative.
  held = engine::SatAdd(held, amount);
}

}  // namespace

int GemRewardForVideo() {
  const ContentManager* content = ContentManager::Instance();
  return content != nullptr ? content->ServerConfig().GemRewardForVideo : 0;
}

void GrantGemVideoReward() {
  // The watch is counted even when the configured reward is 0.
  Savegame::OnGemVideoWatch();
  GrantGems(GemRewardForVideo());
}

int AvailableGemVideosToday() {
  const ShopManager* shop = ShopManager::Instance();
  return shop != nullptr ? shop->GetAvailableVideosToday() : ShopManager::VideosLeftToday();
}

float GemVideoTimer() {
  const ShopManager* shop = ShopManager::Instance();
  return shop != nullptr ? shop->GetVideoTimer() : 0.0f;
}

void ResetGemVideoTimer() {
  if (ShopManager* shop = ShopManager::Instance()) shop->ResetGemVideoTimer();
}

}  // namespace korvel

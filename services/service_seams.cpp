/*
 * Each function tests its binding in the one ServiceSeams record at the moment of the call, so a
 * binding assigned later takes effect from the next call on. An empty std::function selects the
 * fallback, which reads or changes the save itself.
 */
#include "services/service_seams.h"

#include <algorithm>

#include "backend/network_manager.h"
#include "engine/data/numbers.h"
#include "save/savegame.h"

namespace korvel {

namespace {
constexpr int kGemVideosPerDay = 5;
}

ServiceSeams& Seams() {
  static ServiceSeams seams;
  return seams;
}

void CloseAllPopups(bool skipQueue) {
  if (Seams().closeAllPopups) Seams().closeAllPopups(skipQueue);
}

int AvailableGemVideosToday() {
  if (Seams().availableVideosToday) return Seams().availableVideosToday();
  const auto& shop = Savegame::Data.Shop;
  if (!shop) return kGemVideosPerDay;
  const engine::DateTime now = NetworkManager::GetNow();
  const engine::DateTime last = shop->LastAdsForGems;
  // WatchedToday counts only for the day of the last video. The year is compared too, or day 40 of
  // one year would pass for day 40 of the next.
  if (now.DayOfYear() != last.DayOfYear() || now.Year() != last.Year()) return kGemVideosPerDay;
  return std::max(0, kGemVideosPerDay - shop->WatchedToday);
}

float GemVideoTimer() { return Seams().videoTimer ? Seams().videoTimer() : 0.0f; }

void ResetGemVideoTimer() {
  if (Seams().resetGemVideoTimer) Seams().resetGemVideoTimer();
}

void ChangeResources(ResourceType type, int64_t amount) {
  if (Seams().changeResources) {
    Seams().changeResources(type, amount);
    return;
  }
  if (!Savegame::Data.Wallet) Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
  int64_t& held = Savegame::Data.Wallet->Resources[type];
  held = engine::SatAdd(held, amount);
}

}  // namespace korvel

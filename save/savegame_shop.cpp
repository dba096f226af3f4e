// The gem shop: its record and timers, free excursions, gem videos, the ad boost and bought offline storage.
#include "save/savegame.h"

#include <memory>
#include <utility>

#include "save/savegame_internal.h"

namespace korvel {

using savegame_detail::SatIncrement;

// An unlocked shop is left alone. A missing or still locked one is replaced by a new record, so
// its timers and counters start over.
void Savegame::InitShop(bool isAvailable) {
  if (Data.Shop && Data.Shop->IsUnlocked) return;
  const engine::DateTime now = Now();
  auto shop = std::make_shared<ShopData>();
  shop->IsUnlocked = isAvailable;
  shop->NextFreeMediumExcursion = now + engine::TimeSpan::FromHours(1);
  shop->NextFreeLargeExcursion = now + engine::TimeSpan::FromDays(3);
  shop->LastAdsForGems = now;
  shop->WatchedToday = 0;
  shop->FreeArtifactSupplies = 0;
  Data.Shop = std::move(shop);
}

void Savegame::EnableShop() {
  InitShop(true);
  OnShopEnabled.Raise();
}

void Savegame::ShopOnFreeArtifactExcursion(ArtifactMissionType mission) {
  if (!Data.Shop) return;
  if (mission == ArtifactMissionType::Large) {
    // A free supply is spent first and leaves the weekly timer as it was; only without one does
    // the next free large excursion move to seven days from now.
    if (Data.Shop->FreeArtifactSupplies > 0) {
      --Data.Shop->FreeArtifactSupplies;
    } else {
      Data.Shop->NextFreeLargeExcursion = Now() + engine::TimeSpan::FromDays(7);
    }
  } else if (mission == ArtifactMissionType::Medium) {
    Data.Shop->NextFreeMediumExcursion = Now() + engine::TimeSpan::FromDays(1);
  }
}

void Savegame::OnGemVideoWatch() {
  if (!Data.Shop) return;
  const engine::DateTime t = Now();
  const engine::DateTime last = Data.Shop->LastAdsForGems;
  // The year is compared too, since day 40 of two different years is not the same day. A video at
  // 23:59 and one at 00:01 fall on different days, so the second sets the count to 1.
  if (t.DayOfYear() == last.DayOfYear() && t.Year() == last.Year()) {
    SatIncrement(Data.Shop->WatchedToday);
  } else {
    Data.Shop->WatchedToday = 1;
  }
  Data.Shop->LastAdsForGems = t;
}

// The end time is replaced, not extended: a 60-second boost started 20 seconds into another ends
// 80 seconds after the first began.
void Savegame::BoostSpeedFromAd(int duration) { Data.AdBoostActive = Now() + engine::TimeSpan::FromSeconds(duration); }

void Savegame::IncreaseBoughtPremiumStorage(ResourceType res) {
  if (!Data.BoughtOfflineStorage) Data.BoughtOfflineStorage.emplace();
  // The 0 is stored only for a resource not yet in the map, so the first purchase gives 1 and
  // later ones add to it.
  SatIncrement(Data.BoughtOfflineStorage->try_emplace(res, 0).first->second);
}

}  // namespace korvel

// ShopManager: the gem shop's rules on the central object. It sells the two artifact excursions
// (medium and large: free again after their timers, cheaper when repeated from the artifact-bought
// popup) and the four fast-forward packs, and runs the timer of the gems-for-video offer (120 s after
// start, 600 s after each showing of its popup; it stands while the HUD's button shows). Every time
// rule reads the game clock.
//
// Purchases check before they pay: a price below zero, an empty list of artifact kinds or a wallet
// that cannot pay refuses with nothing changed. A bought pack's production goes to the
// fast-forward popup, which credits it when it closes (or at the next start when the game quits
// first); when no popup can hold it (no popup manager, or none opens) it is credited at once.
//
// A singleton component; a second copy lives on without becoming the instance. With no shop
// manager in the scene the video answers come from VideosLeftToday and a 0 s wait.
#pragma once

#include <vector>

#include "content/definitions.h"
#include "content/enums.h"
#include "content/purchase_result.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/core/singleton.h"
#include "engine/data/random.h"
#include "save/savegame.h"

namespace korvel {

class ShopManager : public engine::Component, public engine::Singleton<ShopManager> {
 public:
  // One entry of an excursion's rarity table; the table is walked in its order.
  struct RarityChance {
    ArtifactRarity rarity;
    float chance;
  };

  static constexpr int kGemVideosPerDay = 5;
  static constexpr int REPEAT_BUY_DISCOUNT = 10;
  static constexpr int MAX_REPEATS_MEDIUM = 2;
  static constexpr int MAX_REPEATS_LARGE = 3;
  static constexpr int MAX_GEM_VIDEOS_PER_DAY = kGemVideosPerDay;
  static constexpr float GEM_VIDEO_INTERVAL = 600.0f;

  static constexpr float kFirstGemVideoWait = 120.0f;
  static constexpr float kGemVideoInterval = GEM_VIDEO_INTERVAL;
  static constexpr float kVideoCheckSeconds = 0.5f;

  // Raised after an excursion's artifact is stored, with the gems paid (0 when free).
  static engine::Event<ArtifactMissionType, ArtifactId, ArtifactRarity, int> OnArtifactBought;
  // Raised when a pack is bought, with its seconds.
  engine::Event<int> OnFastForwardBought;

  // ---- excursions -----------------------------------------------------------------------------
  // The planet's price less REPEAT_BUY_DISCOUNT per repeat (at most MAX_REPEATS_* of them); 0 for
  // an unknown mission. A result below 0 is a broken price, which BuyExcursion refuses.
  static int GetExcursionPrice(ArtifactMissionType mission, int discountStack);
  int MEDIUM_EXCURSION_PRICE() const { return GetExcursionPrice(ArtifactMissionType::Medium, 0); }
  int LARGE_EXCURSION_PRICE() const { return GetExcursionPrice(ArtifactMissionType::Large, 0); }
  // Medium: the game clock is at or past NextFreeMediumExcursion. Large: a free supply is in stock,
  // or the clock is at or past NextFreeLargeExcursion. Never free without a shop record.
  static bool IsExcursionFree(ArtifactMissionType missionType);
  static const std::vector<RarityChance>& RarityTable(ArtifactMissionType mission);
  // Buys one excursion (free when due, else for gems) and returns the new inventory entry.
  PurchaseResult<Savegame::InventoryArtifact> BuyExcursion(ArtifactMissionType missionType, int discountStack);
  // Kind by a uniform pick from ContentManager::GetUnlockedArtifacts (repeats weigh), rarity by
  // the table's running sum against d = a whole 0..999 / 1000. An empty kind list gives NotForSale.
  PurchaseResult<Savegame::InventoryArtifact> GenerateRandomArtifact(const std::vector<RarityChance>& table);
  // The rarity the table gives for a draw d in [0, 1).
  static ArtifactRarity RarityFor(const std::vector<RarityChance>& table, float d);
  // The number on the HUD's shop badge: free excursions due plus free supplies.
  static int GetFreeStuffBadgeCounter();

  // ---- fast-forward packs ---------------------------------------------------------------------
  static const std::vector<PremiumPurchasable>& GetPremiumPurchasables();
  // Pays the pack, computes the full production of its span (no offline factor, no storage limit,
  // storages moved forward), closes the popups and shows the gains in the fast-forward popup.
  PurchaseResult<> BuyPremiumPurchasable(const PremiumPurchasable& item);

  // ---- gems-for-video timer -------------------------------------------------------------------
  // Starts the wait before the next gem video.
  void ResetGemVideoTimer() { NextVideoIn = kGemVideoInterval; }
  // Seconds until the HUD offers the next gem video.
  float GetVideoTimer() const { return NextVideoIn; }
  int GetAvailableVideosToday() const { return VideosLeftToday(); }

  float NextVideoIn = kFirstGemVideoWait;

  // kGemVideosPerDay less the videos watched on the game clock's day (all of them on a new day or
  // without a shop record), never below 0.
  static int VideosLeftToday();

  // Draws come from this generator; tests seed it.
  engine::Random random{engine::Random::FromClock()};

 protected:
  void Awake() override { ClaimInstance(engine::SecondCopy::KeepsFirst); }
  void Start() override;
  void OnDestroy() override { ReleaseInstance(); }

 private:
  // One run every kVideoCheckSeconds from the first planet load on, for the manager's life.
  engine::Routine GemVideoCheck();
};

}  // namespace korvel

/*
 * Sells excursions and fast-forward packs, and counts down to the next gem-video offer. Both
 * purchases settle the price, the wallet and whatever else the sale needs before taking gems, so a
 * refusal comes back with nothing paid. What is free, and how many videos are left, is worked out
 * on request from the save's shop record and the game clock. The video offer runs by itself: Start
 * launches a routine that lowers NextVideoIn in half-second steps and has the HUD show its button
 * at zero, and ResetGemVideoTimer begins the next wait.
 */
#include "shop/shop_manager.h"

#include <algorithm>
#include <string>

#include "bases/offline_production.h"
#include "bases/premium_spent.h"
#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "core/interface_seams.h"
#include "engine/core/log.h"
#include "save/savegame.h"

namespace korvel {

engine::Event<ArtifactMissionType, ArtifactId, ArtifactRarity, int> ShopManager::OnArtifactBought;

namespace {

// Null without a content manager; GetExcursionPrice then works from a base price of 0.
const RemoteConfig* Config() {
  const ContentManager* content = Game().Content();
  return content != nullptr ? &content->ServerConfig() : nullptr;
}

PremiumPurchasable Pack(PremiumPurchasableID id, int price, int seconds, const char* name, const char* description) {
  PremiumPurchasable p;
  p.ID = id;
  p.GemPrice = price;
  p.FastForwardSeconds = seconds;
  p.Name = name;
  p.Description = description;
  return p;
}

ResourceAmounts Gems(int amount) {
  ResourceAmounts cost;
  cost.insert_or_assign(ResourceType::Premium, amount);
  return cost;
}

}  // namespace

// ---- excursions ---------------------------------------------------------------------------------

int ShopManager::GetExcursionPrice(ArtifactMissionType mission, int discountStack) {
  const RemoteConfig* config = Config();
  // A negative stack counts as no repeats, as it would otherwise raise the price. The cap works
  // per mission: 5 repeats take 3 * 10 = 30 gems off a large excursion, but 2 * 10 = 20 off a
  // medium one.
  const int repeats = std::max(0, discountStack);
  switch (mission) {
    case ArtifactMissionType::Medium:
      return (config != nullptr ? config->ShopSmallArtifactPrice : 0) -
             REPEAT_BUY_DISCOUNT * std::min(MAX_REPEATS_MEDIUM, repeats);
    case ArtifactMissionType::Large:
      return (config != nullptr ? config->ShopLargeArtifactPrice : 0) -
             REPEAT_BUY_DISCOUNT * std::min(MAX_REPEATS_LARGE, repeats);
  }
  return 0;
}

bool ShopManager::IsExcursionFree(ArtifactMissionType missionType) {
  const auto& shop = Savegame::Data.Shop;
  if (!shop) return false;
  const engine::DateTime now = Game().Now();
  switch (missionType) {
    case ArtifactMissionType::Medium:
      return now >= shop->NextFreeMediumExcursion;
    case ArtifactMissionType::Large:
      return shop->FreeArtifactSupplies > 0 || now >= shop->NextFreeLargeExcursion;
  }
  return false;
}

const std::vector<ShopManager::RarityChance>& ShopManager::RarityTable(ArtifactMissionType mission) {
  static const std::vector<RarityChance> medium = {{ArtifactRarity::Common, 0.5f}, {ArtifactRarity::Improved, 0.5f}};
  // The chances of a table must add up to 1, because RarityFor compares the draw with their
  // running sum. Here a draw of 0.3 passes Epic (0.1) and stops at Special (0.45), while 0.7 goes
  // on to Improved (1.0).
  static const std::vector<RarityChance> large = {
      {ArtifactRarity::Epic, 0.1f}, {ArtifactRarity::Special, 0.35f}, {ArtifactRarity::Improved, 0.55f}};
  return mission == ArtifactMissionType::Large ? large : medium;
}

ArtifactRarity ShopManager::RarityFor(const std::vector<RarityChance>& table, float d) {
  float sum = 0.0f;
  for (const RarityChance& entry : table) {
    sum += entry.chance;
    if (sum >= d) return entry.rarity;
  }
  // Reached when the table is empty or its chances add up to less than the draw.
  return ArtifactRarity::Common;
}

PurchaseResult<Savegame::InventoryArtifact> ShopManager::GenerateRandomArtifact(
    const std::vector<RarityChance>& table) {
  const ContentManager* content = Game().Content();
  const std::vector<ArtifactId> kinds =
      content != nullptr ? content->GetUnlockedArtifacts() : std::vector<ArtifactId>{};
  if (kinds.empty()) return Refusal::NotForSale;
  Savegame::InventoryArtifact artifact;
  // The kind is drawn before the rarity. Swapping the two draws would change what a seeded
  // generator yields.
  artifact.ID = kinds[static_cast<size_t>(random.Next(static_cast<int>(kinds.size())))];
  artifact.Rarity = RarityFor(table, static_cast<float>(random.Next(1000)) / 1000.0f);
  artifact.Seen = false;
  return PurchaseResult<Savegame::InventoryArtifact>(artifact);
}

PurchaseResult<Savegame::InventoryArtifact> ShopManager::BuyExcursion(ArtifactMissionType missionType,
                                                                      int discountStack) {
  // Asked once, so the price, the payment and the record of a used free excursion all follow the
  // same answer even if a timer runs out during the call.
  const bool free = IsExcursionFree(missionType);
  const int price = free ? 0 : GetExcursionPrice(missionType, discountStack);
  // A discount past the configured price must never turn into gems paid out.
  if (price < 0) {
    engine::Log::Error("Excursion refused: its price is below zero (" + std::to_string(price) + ")");
    return Refusal::BrokenPrice;
  }
  ResourceWallet* wallet = Game().Wallet();
  if (wallet == nullptr) return Refusal::NoPlanet;
  // Drawn before paying, so a shop without artifact kinds takes nothing.
  PurchaseResult<Savegame::InventoryArtifact> drawn = GenerateRandomArtifact(RarityTable(missionType));
  if (!drawn) return drawn;
  if (!free && !wallet->RemoveResources(Gems(price))) return Refusal::CannotAfford;
  const Savegame::InventoryArtifact& artifact = drawn.value;
  Savegame::AddArtifactToInventory(artifact.ID, artifact.Rarity, false, false);
  TrackPremiumSpent("BuyArtifact", std::string(engine::EnumName(missionType)), price);
  // Uses up the free excursion only now, after the artifact is in the inventory; every refusal
  // above leaves it available.
  if (free) Savegame::ShopOnFreeArtifactExcursion(missionType);
  engine::Log::Milestone(std::string("Excursion bought: ") + std::string(engine::EnumName(missionType)) + " for " +
                         std::to_string(price) + " gems");
  OnArtifactBought.Raise(missionType, artifact.ID, artifact.Rarity, price);
  return drawn;
}

int ShopManager::GetFreeStuffBadgeCounter() {
  const auto& shop = Savegame::Data.Shop;
  if (!shop || !shop->IsUnlocked) return 0;
  const engine::DateTime now = Game().Now();
  // Supplies are added to a large timer that is due, although either one alone makes the large
  // excursion free: both timers due and 2 supplies give 4.
  return (now >= shop->NextFreeMediumExcursion ? 1 : 0) + (now >= shop->NextFreeLargeExcursion ? 1 : 0) +
         std::max(0, shop->FreeArtifactSupplies);
}

// ---- fast-forward packs -------------------------------------------------------------------------

const std::vector<PremiumPurchasable>& ShopManager::GetPremiumPurchasables() {
  // Built on the first call and kept for the whole run, so callers may hold references to the
  // entries. The price per hour falls with length, from 40 gems for one hour to 25 in the 24-hour
  // pack.
  static const std::vector<PremiumPurchasable> packs = {
      Pack(PremiumPurchasableID::FastForward60, 40, 3600, "Fast Forward 1 hour",
           "Instantly get Resources for an hour worth of production"),
      Pack(PremiumPurchasableID::FastForward180, 100, 10800, "Fast Forward 3 hours",
           "Instantly get Resources for 3 hours worth of production"),
      Pack(PremiumPurchasableID::FastForward480, 250, 28800, "Fast Forward 8 hours",
           "Instantly get Resources for 8 hours worth of production"),
      Pack(PremiumPurchasableID::FastForward1440, 600, 86400, "Fast Forward 24 hours",
           "Instantly get Resources for 24 hours worth of production"),
  };
  return packs;
}

PurchaseResult<> ShopManager::BuyPremiumPurchasable(const PremiumPurchasable& item) {
  if (item.GemPrice < 0) {
    engine::Log::Error("Pack refused: its price is below zero (" + std::to_string(item.GemPrice) + ")");
    return Refusal::BrokenPrice;
  }
  ResourceWallet* wallet = Game().Wallet();
  // Looked up before paying, because nothing below gives the gems back if production cannot be
  // calculated.
  OfflineProduction* offline = Game().CentralComponent<OfflineProduction>();
  if (wallet == nullptr || offline == nullptr) return Refusal::NoPlanet;
  if (!wallet->RemoveResources(Gems(item.GemPrice))) return Refusal::CannotAfford;
  // Must follow the payment: the calculation also moves the storages forward, which a refused
  // purchase may not do.
  const ResourceAmounts gains = offline->CalculateFastForward(engine::TimeSpan::FromSeconds(item.FastForwardSeconds));
  engine::Log::Milestone("Fast forward bought: " + std::to_string(item.FastForwardSeconds) + " s for " +
                         std::to_string(item.GemPrice) + " gems");
  OnFastForwardBought.Raise(item.FastForwardSeconds);
  IPopupManager* popups = Game().Popups();
  if (popups != nullptr) {
    // The check below asks only whether a popup is showing, not which one. An older popup left
    // open would pass for the fast-forward popup, and the gains would not be credited here.
    popups->CloseAll(false);
    popups->ShowFastForwardPopup(gains);
  }
  // Nothing holds the gains until collected (no popup manager, or it refused to open the popup):
  // paid production is credited at once.
  if (popups == nullptr || !popups->IsPopupShowing()) wallet->ChangeResources(gains);
  return Refusal::Ok;
}

// ---- gems-for-video timer -----------------------------------------------------------------------

int ShopManager::VideosLeftToday() {
  const auto& shop = Savegame::Data.Shop;
  if (!shop) return kGemVideosPerDay;
  const engine::DateTime now = Game().Now();
  const engine::DateTime last = shop->LastAdsForGems;
  // The old count is not cleared here, just ignored once the day or the year differs. On the same
  // day 3 watched videos leave 2, and more than 5 still give 0.
  if (now.DayOfYear() != last.DayOfYear() || now.Year() != last.Year()) return kGemVideosPerDay;
  return std::max(0, kGemVideosPerDay - shop->WatchedToday);
}

void ShopManager::Start() {
  // A second copy stops here, or its own countdown would also show the button on the HUD.
  if (Instance() != this) return;
  NextVideoIn = kFirstGemVideoWait;
  if (IHUDController* hud = Game().HUD()) hud->HideWatchVideoForGemsButton();
  StartRoutine(GemVideoCheck());
}

engine::Routine ShopManager::GemVideoCheck() {
  co_await engine::Until{[] { return Game().IsPlanetLoaded(); }};
  for (;;) {
    co_await engine::Seconds{kVideoCheckSeconds};
    // Fetched anew on each pass, since a pointer kept across the wait could outlive the HUD.
    IHUDController* hud = Game().HUD();
    // While one of these conditions holds, the countdown pauses and keeps its value, so
    // NextVideoIn measures time in which an offer was possible. The first 120 s take 240 passes
    // that reach the subtraction.
    if (hud == nullptr || !Game().IsPlanetLoaded() || !Savegame::IsTutorialStepSolved(TutorialStepId::T09_Artifact01) ||
        VideosLeftToday() <= 0 || hud->IsWatchVideoButtonShowing()) {
      continue;
    }
    NextVideoIn -= kVideoCheckSeconds;
    // The count is not refilled here. It stays at or below zero, and if the button is hidden
    // without ResetGemVideoTimer being called, the next pass that gets this far shows it again.
    if (NextVideoIn <= 0) hud->ShowWatchVideoForGemsButton();
  }
}

}  // namespace korvel

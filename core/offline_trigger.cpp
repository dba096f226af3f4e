/*
 * Works out how long the player was away, has the production component compute the yield of that
 * time, and passes it on through the popup or straight into the wallet. CheckForOfflineProduction
 * settles the span, then starts a routine that waits a frame before it computes anything. A pause
 * counts only if NoteLeft ran before the check, and a check that passes its guard uses the noted
 * time up. The outcome stays in last_ until the next computation replaces it.
 */
#include "core/offline_trigger.h"

#include <algorithm>

#include "backend/network_manager.h"
#include "bases/base_controller.h"
#include "bases/offline_production.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"

namespace korvel {

namespace {
constexpr double kNoPopupSeconds = 2.0;
constexpr double kPopupSeconds = 60.0;
}  // namespace

void OfflineTrigger::CheckForOfflineProduction() {
  if (SkipOfflineProduction || !system_.IsInitialized) return;
  const engine::DateTime now = NetworkManager::GetNow();
  // A save that was never uploaded counts from its creation; one without either has no time away.
  engine::DateTime start =
      Savegame::Data.Saved != engine::DateTime::MinValue() ? Savegame::Data.Saved : Savegame::Data.Created;
  // The later of save and pause wins: saved at 10:00, paused at 10:20 and back at 10:30 gives ten
  // minutes, not thirty.
  if (hasSuspendedTS_ && suspendedTS_ > start) start = suspendedTS_;
  engine::TimeSpan span = start != engine::DateTime::MinValue() ? now - start : engine::TimeSpan{};
  // A clock that went backwards would give a negative span; as zero it stays below kNoPopupSeconds
  // and the routine computes nothing.
  if (span < engine::TimeSpan{}) span = engine::TimeSpan{};
  spanUncapped_ = span;
  ContentManager* c = system_.content();
  const double cap = c != nullptr ? c->ServerConfig().MaxOfflineTime : 0.0;
  // A cap of 0, or no content manager, means no limit.
  if (cap > 0 && span.TotalSeconds() > cap) span = engine::TimeSpan::FromSeconds(cap);
  OfflineTime = span;
  engine::Log::Info("Offline time (was initialized): " + std::to_string(OfflineTime.TotalSeconds()) +
                    " now : " + now.ToIso8601() + " offline time started: " + start.ToIso8601());
  // One pause counts for one check; left set, it could shorten a later span again.
  hasSuspendedTS_ = false;
  system_.StartRoutine(ShowOfflineProductionPopup());
}

engine::Routine OfflineTrigger::ShowOfflineProductionPopup() {
  co_await engine::NextFrame{};
  if (!system_.IsPlanetLoaded()) co_return;
  const double seconds = OfflineTime.TotalSeconds();
  if (!rewardedVideoShowing && seconds > kNoPopupSeconds) {
    ResourceAmounts values;
    if (offlineProductionForTesting) {
      values = offlineProductionForTesting(spanUncapped_);
    } else if (OfflineProduction* offline = system_.GetComponent<OfflineProduction>()) {
      values = offline->CalculateOfflineProd(spanUncapped_, true, true, true);
    } else {
      engine::Log::Error("No offline production on the central object");
    }
    if (ResearchEffectManager* r = system_.research()) r->ResetGlobalDurationFactor();
    last_ = Result{};
    last_.computed = true;
    last_.span = OfflineTime;
    last_.amounts = values;
    const bool anything = std::any_of(values.begin(), values.end(), [](const auto& e) { return e.second > 0; });
    IPopupManager* popups = system_.Popups.get();
    IHUDController* hud = system_.HUD.get();
    const bool countdown = hud != nullptr && hud->IsRocketLaunchInProgress();
    if (seconds > kPopupSeconds && anything && !rewardedVideoShowing && popups != nullptr && !countdown) {
      popups->ShowOfflineProdPopup(values, OfflineTime);
      last_.popupShown = true;
    } else {
      if (seconds <= kPopupSeconds) {
        engine::Log::Info("offline span too short (" + std::to_string(seconds) + "s), wont show popup");
      }
      // The storages were moved forward already: what they produced is credited, never dropped.
      if (anything) CreditDirectly(values);
    }
    for (BaseController* b : system_.GetAllBases()) {
      if (b->isActiveAndEnabled() && b->isUnlocked()) b->SetBillboardsDirty();
    }
  }
  // Also reached when a showing video held the computation back, so the flag is used up by that
  // run. The early return for an unloaded planet leaves it set.
  rewardedVideoShowing = false;
}

void OfflineTrigger::CreditDirectly(const ResourceAmounts& amounts) {
  ResourceAmounts positive;
  engine::OrderedMap<ResourceType, int> shown;
  for (const auto& [type, amount] : amounts) {
    if (amount <= 0) continue;
    positive[type] = amount;
    // The notification takes an int, so 3,000,000,000 is shown as 2,147,483,647 while the wallet
    // still gets the full amount.
    shown[type] = static_cast<int>(std::min<int64_t>(amount, INT32_MAX));
  }
  if (positive.empty()) return;
  if (ResourceWallet* wallet = system_.GetComponent<ResourceWallet>()) {
    wallet->ChangeResources(positive);
  } else {
    engine::Log::Error("No wallet: offline production could not be credited");
    return;
  }
  last_.creditedDirectly = true;
  if (IHUDController* hud = system_.HUD.get()) hud->ShowOfflineStorageNotification(shown);
}

}  // namespace korvel

// OfflineTrigger: what the planet produced while the player was away, computed when the game
// comes back (after a load, after a pause) and handed out by the offline popup or credited
// directly. One role of KorvelSystem, which owns it and forwards its names here.
//
// The time away counts from the last upload or pause, else the save's creation, capped by the
// content's MaxOfflineTime; the computation measures the ad-boost share on the uncapped span.
#pragma once

#include <functional>

#include "content/enums.h"
#include "engine/core/routine.h"
#include "engine/data/datetime.h"
#include "engine/data/ordered_map.h"
#include "save/savegame.h"

namespace korvel {

class KorvelSystem;

class OfflineTrigger {
 public:
  struct Result {
    bool computed = false;
    bool popupShown = false;
    bool creditedDirectly = false;
    engine::TimeSpan span;
    ResourceAmounts amounts;
  };

  explicit OfflineTrigger(KorvelSystem& system) : system_(system) {}

  void CheckForOfflineProduction();
  // The player left (a pause or a focus loss) at `now`.
  void NoteLeft(engine::DateTime now) {
    hasSuspendedTS_ = true;
    suspendedTS_ = now;
  }
  bool HasSuspendedTimestamp() const { return hasSuspendedTS_; }
  const Result& LastResult() const { return last_; }

  // The central system's fields of the same names.
  engine::TimeSpan OfflineTime;
  bool rewardedVideoShowing = false;
  bool SkipOfflineProduction = false;
  std::function<ResourceAmounts(engine::TimeSpan)> offlineProductionForTesting;

 private:
  engine::Routine ShowOfflineProductionPopup();
  void CreditDirectly(const ResourceAmounts& amounts);

  KorvelSystem& system_;
  bool hasSuspendedTS_ = false;
  engine::DateTime suspendedTS_;
  engine::TimeSpan spanUncapped_;
  Result last_;
};

}  // namespace korvel

// ShopManager: the shop on the central object. For now it answers what the free-gems popup asks:
// the wait before the next gem video (none yet) and the gem videos left today, counted from the
// save's shop record on the game clock's day. The offers, the free packs and the purchases come
// with the shop work.
//
// A singleton component; a second copy lives on without becoming the instance. With no shop
// manager in the scene the same answers come from VideosLeftToday and a 0 s wait.
#pragma once

#include "engine/core/component.h"
#include "engine/core/singleton.h"

namespace korvel {

class ShopManager : public engine::Component, public engine::Singleton<ShopManager> {
 public:
  static constexpr int kGemVideosPerDay = 5;

  // Starts the wait before the next gem video; there is no wait yet.
  void ResetGemVideoTimer() {}
  // Seconds until the next gem video may be watched: 0.
  float GetVideoTimer() const { return 0.0f; }
  int GetAvailableVideosToday() const { return VideosLeftToday(); }

  // kGemVideosPerDay less the videos watched on the game clock's day (all of them on a new day or
  // without a shop record), never below 0.
  static int VideosLeftToday();

 protected:
  void Awake() override { ClaimInstance(engine::SecondCopy::KeepsFirst); }
  void OnDestroy() override { ReleaseInstance(); }
};

}  // namespace korvel

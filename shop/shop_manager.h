// ShopManager: the shop on the central object. For now it answers what the free-gems popup asks
// and runs the offer's timer: the gem videos left today, counted from the save's shop record on the
// game clock's day, and the wait before the HUD brings the offer's button up (120 s after start,
// 600 s after each showing of the popup; it stands while the button shows). The offers, the free
// packs and the purchases come with the shop work.
//
// A singleton component; a second copy lives on without becoming the instance. With no shop
// manager in the scene the same answers come from VideosLeftToday and a 0 s wait.
#pragma once

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/singleton.h"

namespace korvel {

class ShopManager : public engine::Component, public engine::Singleton<ShopManager> {
 public:
  static constexpr int kGemVideosPerDay = 5;

  static constexpr float kFirstGemVideoWait = 120.0f;
  static constexpr float kGemVideoInterval = 600.0f;
  static constexpr float kVideoCheckSeconds = 0.5f;

  // Starts the wait before the next gem video.
  void ResetGemVideoTimer() { NextVideoIn = kGemVideoInterval; }
  // Seconds until the HUD offers the next gem video.
  float GetVideoTimer() const { return NextVideoIn; }
  int GetAvailableVideosToday() const { return VideosLeftToday(); }

  float NextVideoIn = kFirstGemVideoWait;

  // kGemVideosPerDay less the videos watched on the game clock's day (all of them on a new day or
  // without a shop record), never below 0.
  static int VideosLeftToday();

 protected:
  void Awake() override { ClaimInstance(engine::SecondCopy::KeepsFirst); }
  void Start() override;
  void OnDestroy() override { ReleaseInstance(); }

 private:
  // One run every kVideoCheckSeconds from the first planet load on, for the manager's life.
  engine::Routine GemVideoCheck();
};

}  // namespace korvel

#pragma once
// Installs the world services into a runtime's frame:
//   PreUpdate  physics steps (fixed steps of game time: kinematic moves, step handlers, triggers)
//   Tweens     tween stepping (game and real time)
//   Render     renderer visibility against the cameras
// and makes its tween manager the current one. One per runtime; destroying it removes the hooks.

#include "engine/core/event.h"
#include "engine/world/tween.h"

namespace engine {

class Runtime;

class WorldSystems {
 public:
  static WorldSystems& Install(Runtime& runtime);

  explicit WorldSystems(Runtime& runtime);
  ~WorldSystems();
  WorldSystems(const WorldSystems&) = delete;
  WorldSystems& operator=(const WorldSystems&) = delete;

  TweenManager& tweens() { return tweens_; }

 private:
  TweenManager tweens_;
  SubscriptionBag hooks_;
};

}  // namespace engine

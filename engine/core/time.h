// Frame time of the running engine. Game time is scaled by timeScale; real time is not.
// The getters read the current runtime's time inline: components call them every frame.
#pragma once

#include <cstdint>

#include "engine/core/detail/time_state.h"

namespace engine {

class Time {
 public:
  // Scaled seconds of this frame (0 while the time scale is 0).
  static float deltaTime() {
    const detail::TimeState* s = detail::currentTimeState;
    return s ? s->deltaTime : 0.0f;
  }
  static float unscaledDeltaTime() {
    const detail::TimeState* s = detail::currentTimeState;
    return s ? s->unscaledDeltaTime : 0.0f;
  }
  static float timeScale() {
    const detail::TimeState* s = detail::currentTimeState;
    return s ? s->timeScale : 1.0f;
  }
  // Takes effect from the next frame; negative values count as 0.
  static void SetTimeScale(float scale);
  // Scaled game seconds since start-up.
  static float time() {
    const detail::TimeState* s = detail::currentTimeState;
    return s ? static_cast<float>(s->time) : 0.0f;
  }
  static double timeAsDouble() {
    const detail::TimeState* s = detail::currentTimeState;
    return s ? s->time : 0.0;
  }
  static float unscaledTime() {
    const detail::TimeState* s = detail::currentTimeState;
    return s ? static_cast<float>(s->unscaledTime) : 0.0f;
  }
  static double realtimeSinceStartup() {
    const detail::TimeState* s = detail::currentTimeState;
    return s ? s->realtime : 0.0;
  }
  static int64_t frameCount() {
    const detail::TimeState* s = detail::currentTimeState;
    return s ? s->frameCount : 0;
  }
};

}  // namespace engine

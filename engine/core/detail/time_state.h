// Frame time of a world, and where the running one is, so Time's getters read it inline.
#pragma once

#include <cstdint>

namespace engine::detail {

struct TimeState {
  int64_t frameCount = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float maximumDeltaTime = 0;  // 0: no clamp
  double time = 0;
  double unscaledTime = 0;
  double realtime = 0;
  bool inFrame = false;
};

// The current runtime's time, null while none runs (or while its world is torn down). Only the
// runtime sets it.
inline const TimeState* currentTimeState = nullptr;

}  // namespace engine::detail

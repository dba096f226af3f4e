// Frame time of the running engine. Game time is scaled by timeScale; real time is not.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  // Scaled seconds of this frame (0 while the time scale is 0).
  static float deltaTime();
  static float unscaledDeltaTime();
  static float timeScale();
  // Takes effect from the next frame; negative values count as 0.
  static void SetTimeScale(float scale);
  // Scaled game seconds since start-up.
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static double realtimeSinceStartup();
  static int64_t frameCount();
};

}  // namespace engine

#pragma once
// Size of the drawing surface in pixels. The window (or the headless runner) sets it; cameras and
// screen-space code read it. Screen coordinates have (0, 0) at the bottom-left corner.

namespace engine {

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  // Sizes below 1 are raised to 1.
  static void SetSize(int width, int height);
  static void SetDpi(float dpi);
};

}  // namespace engine

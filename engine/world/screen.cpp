#include "engine/world/screen.h"

#include <algorithm>

namespace engine {
namespace {
// A landscape phone-sized default until a window or runner says otherwise.
int gWidth = 1920;
int gHeight = 1080;
float gDpi = 160.0f;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }
float Screen::dpi() { return gDpi; }

void Screen::SetSize(int width, int height) {
  gWidth = std::max(1, width);
  gHeight = std::max(1, height);
}

void Screen::SetDpi(float dpi) {
  if (dpi > 0.0f) gDpi = dpi;
}

}  // namespace engine

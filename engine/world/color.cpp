#include "engine/world/color.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

std::uint8_t ToByte(float v) {
  float x = v * 255.0f;
  if (!(x > 0.0f)) return 0;  // negative or NaN
  if (x >= 255.0f) return 255;
  // nearbyint uses the current rounding mode, which is round-half-to-even by default.
  return static_cast<std::uint8_t>(std::nearbyint(x));
}

}  // namespace

Color Color::Lerp(const Color& x, const Color& y, float t) { return LerpUnclamped(x, y, std::clamp(t, 0.0f, 1.0f)); }

Color Color::LerpUnclamped(const Color& x, const Color& y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Color32 Color32::FromColor(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

}  // namespace engine

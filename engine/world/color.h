#pragma once
// Colours: float RGBA (0..1) for computation, 8-bit RGBA for texture storage.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data/json.h"

namespace engine {

struct Color32;

struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  // The engine-wide yellow (not pure: matches the usual editor yellow).
  static constexpr Color Yellow() { return {1.0f, 0.92156863f, 0.015686275f, 1.0f}; }
  static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }

  static Color Lerp(const Color& x, const Color& y, float t);
  static Color LerpUnclamped(const Color& x, const Color& y, float t);

  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
      : r(r_), g(g_), b(b_), a(a_) {}

  // Each channel x 255, rounded to nearest with halves to even, saturated to 0..255 (NaN -> 0).
  static Color32 FromColor(const Color& c);
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

// "#RRGGBB" or "#RRGGBBAA", hex digits in either case; absent alpha = 1.
bool ParseHexColor(std::string_view text, Color& out);

// Read from "#RRGGBB", "#RRGGBBAA", [r, g, b(, a)] or {"r":..,"g":..,"b":..,"a":..} (channels 0 to 1,
// absent alpha = 1, absent object members keep their value). Written as the object, which keeps
// every float exactly where a hex text would round to 8 bits.
template <>
struct JsonCodec<Color> {
  static std::string typeName() { return "color"; }
  static bool read(const Json& j, Color& out, JsonReader& r);
  static void write(Json& j, const Color& v, JsonWriter& w);
};

}  // namespace engine

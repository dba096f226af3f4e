/*
 * Converts colours between floats, bytes, hex text and JSON. The JSON reader takes a string, an
 * array or an object, and strings go through the hex parser. Each form fills a local colour and
 * copies it out only once the whole input has parsed, so a failed read leaves the caller's value
 * intact.
 */
#include "engine/world/color.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// 0.5 becomes 127.5 and then 128, the even neighbour.
std::uint8_t ToByte(float v) {
  float x = v * 255.0f;
  if (!(x > 0.0f)) return 0;  // negative or NaN
  // Casting a float beyond the byte range is undefined, so large values and infinity stop here.
  if (x >= 255.0f) return 255;
  // nearbyint uses the current rounding mode, which is round-half-to-even by default.
  return static_cast<std::uint8_t>(std::nearbyint(x));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lets loops address channels by index without relying on member layout; i must be 0 to 3.
float* Channel(Color& c, size_t i) {
  float* channels[4] = {&c.r, &c.g, &c.b, &c.a};
  return channels[i];
}

constexpr const char* kChannelNames[4] = {"r", "g", "b", "a"};

}  // namespace

Color Color::Lerp(const Color& x, const Color& y, float t) { return LerpUnclamped(x, y, std::clamp(t, 0.0f, 1.0f)); }

Color Color::LerpUnclamped(const Color& x, const Color& y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Color32 Color32::FromColor(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

bool ParseHexColor(std::string_view text, Color& out) {
  if (text.empty() || text[0] != '#') return false;
  text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return false;
  Color c;
  // Two digits make one channel: "80" is 8 * 16 + 0 = 128, stored as about 0.502. With six digits
  // the loop ends before alpha, which keeps its default of 1.
  for (size_t i = 0; i < text.size() / 2; ++i) {
    const int hi = HexDigit(text[2 * i]);
    const int lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    *Channel(c, i) = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = c;
  return true;
}

bool JsonCodec<Color>::read(const Json& j, Color& out, JsonReader& r) {
  if (j.is_string()) {
    if (!ParseHexColor(j.get_ref<const std::string&>(), out)) {
      r.fail("expected colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      return false;
    }
    return true;
  }
  if (j.is_array()) {
    if (j.size() != 3 && j.size() != 4) {
      r.fail("expected 3 or 4 colour channels");
      return false;
    }
    Color c;  // an absent alpha is opaque, not the old value
    for (size_t i = 0; i < j.size(); ++i) {
      JsonReader::Scope scope(r, i);
      if (!scope.ok() || !ReadValue(j[i], *Channel(c, i), r)) return false;
    }
    out = c;
    return true;
  }
  if (j.is_object()) {
    Color c = out;  // a refused channel leaves the whole colour as it was
    for (size_t i = 0; i < 4; ++i) {
      auto it = j.find(kChannelNames[i]);
      // A null member counts as absent, so that channel keeps its present value.
      if (it == j.end() || it->is_null()) continue;
      JsonReader::Scope scope(r, kChannelNames[i]);
      if (!scope.ok() || !ReadValue(*it, *Channel(c, i), r)) return false;
    }
    out = c;
    return true;
  }
  r.fail("expected colour");
  return false;
}

void JsonCodec<Color>::write(Json& j, const Color& v, JsonWriter& w) {
  j = Json::object();
  WriteValue(j["r"], v.r, w);
  WriteValue(j["g"], v.g, w);
  WriteValue(j["b"], v.b, w);
  WriteValue(j["a"], v.a, w);
}

}  // namespace engine

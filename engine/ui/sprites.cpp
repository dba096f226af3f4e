/*
 * Resolves image paths to shared sprites and draws a picture in memory for paths that have none.
 * Lookup state sits in one process-wide Library; changing a setting empties its cache, so sprites
 * are built again under the new rules. The drawing half depends only on the path: its folder picks
 * shape and size, its hash the hue, its last part the label. The texture loader at the end calls
 * the drawing code directly and not Sprites::Load, so the two can't recurse into each other.
 */
#include "engine/ui/sprites.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>

namespace engine {

namespace {

// Images passed to Add stay in `added` when a setting changes; `cache` holds only what Load built
// and can be dropped at no loss. std::less<> lets both maps be searched by string_view without
// building a string.
struct Library {
  std::map<std::string, std::shared_ptr<Sprite>, std::less<>> added;
  std::map<std::string, std::shared_ptr<Sprite>, std::less<>> cache;
  std::vector<std::string> known;
  bool placeholders = true;
};

Library& L() {
  static Library l;
  return l;
}

bool Known(std::string_view path) {
  const auto& k = L().known;
  return k.empty() || std::find(k.begin(), k.end(), path) != k.end();
}

// 32-bit FNV-1a; the unsigned wrap-around is intended. Unlike std::hash, its result is the same on
// every platform, so colours derived from it don't shift between builds.
uint32_t Hash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Hue is in degrees and the sector hp (0 to 6) decides which channels get c and x. For hue 120, s
// 0.5, v 0.8: c = 0.4, hp = 2, x = 0, m = 0.4, giving (0.4, 0.8, 0.4).
Color FromHsv(float hue, float s, float v) {
  float c = v * s;
  float hp = std::fmod(hue, 360.0f) / 60.0f;
  float x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  if (hp < 1) {
    r = c, g = x;
  } else if (hp < 2) {
    r = x, g = c;
  } else if (hp < 3) {
    g = c, b = x;
  } else if (hp < 4) {
    g = x, b = c;
  } else if (hp < 5) {
    r = x, b = c;
  } else {
    r = c, b = x;
  }
  float m = v - c;
  return {r + m, g + m, b + m, 1.0f};
}

// 3 x 5 glyphs, rows top first, three bits per row (left bit first).
const uint8_t* Glyph(char ch) {
  static const uint8_t kLetters[26][5] = {
      {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
      {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7},
      {5, 7, 5, 5, 5}, {7, 5, 5, 5, 5}, {2, 5, 5, 5, 2}, {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5},
      {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2}, {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 5, 7, 5}, {5, 5, 2, 5, 5},
      {5, 5, 2, 2, 2}, {7, 1, 2, 4, 7}};
  static const uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {6, 1, 2, 4, 7}, {6, 1, 2, 1, 6},
                                         {5, 5, 7, 1, 1}, {7, 4, 6, 1, 6}, {3, 4, 7, 5, 7}, {7, 1, 2, 2, 2},
                                         {7, 5, 7, 5, 7}, {7, 5, 7, 1, 6}};
  if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
  if (ch >= '0' && ch <= '9') return kDigits[ch - '0'];
  return nullptr;
}

void DrawLabel(Texture2D& t, std::string_view label, const Color& ink) {
  if (label.empty()) return;
  int n = static_cast<int>(label.size());
  int cols = n * 4 - 1;  // 3 pixels per glyph, 1 between
  // The largest whole scale that keeps the label within 60% of the width and 40% of the height.
  // Two characters on 64 x 64: cols = 7, min(38 / 7, 25 / 5) = 5. The floor of 1 can make a long
  // label overflow a tiny texture, which the bounds test below clips.
  int scale = std::max(1, std::min(t.width() * 6 / 10 / cols, t.height() * 4 / 10 / 5));
  int w = cols * scale, h = 5 * scale;
  int x0 = (t.width() - w) / 2, y0 = (t.height() - h) / 2;
  for (int gi = 0; gi < n; ++gi) {
    const uint8_t* rows = Glyph(label[static_cast<size_t>(gi)]);
    // A character without a glyph still takes up its cell, because x comes from gi.
    if (rows == nullptr) continue;
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 3; ++col) {
        if (!((rows[row] >> (2 - col)) & 1)) continue;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) {
            int x = x0 + (gi * 4 + col) * scale + dx;
            int y = y0 + (4 - row) * scale + dy;  // textures count rows from the bottom
            if (x >= 0 && y >= 0 && x < t.width() && y < t.height()) t.SetPixel(x, y, ink);
          }
        }
      }
    }
  }
}

enum class Shape { Circle, RoundedSquare, Diamond, Full };

std::string_view Folder(std::string_view path) {
  size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

Color ColorFromName(std::string_view name, float saturation, float value) {
  return FromHsv(static_cast<float>(Hash(name) % 360u), saturation, value);
}

// Needs at least two parts, so "IronOre" fails and "ResIcons/IronOre" passes. A leading, doubled
// or trailing slash yields an empty part and fails too.
bool IsWellFormedImagePath(std::string_view path) {
  if (path.empty() || path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0;
  int parts = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string_view part =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    ++parts;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts >= 2;
}

// "MapBackgroundImages/Planet_02" gives "P02". A name with neither capitals nor digits falls back
// to its first character in upper case, so "arrow" gives "A".
std::string PlaceholderLabel(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string label;
  for (char c : name) {
    if ((std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) &&
        label.size() < 3)
      label += c;
  }
  if (label.empty() && !name.empty()) label += static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return label;
}

std::shared_ptr<Texture2D> MakePlaceholderTexture(std::string_view path) {
  std::string_view folder = Folder(path);
  Shape shape = Shape::RoundedSquare;
  int size = 64;
  if (folder == "ResIcons") shape = Shape::Circle;
  if (folder == "DroneDestinations") shape = Shape::Diamond;
  if (folder == "MapBackgroundImages" || folder == "FOW") {
    shape = Shape::Full;
    size = 256;
  }
  Color fill = ColorFromName(path, 0.55f, 0.8f);
  if (folder == "FOW") fill = Color(0.86f, 0.88f, 0.92f, 1.0f);
  // Perceived brightness picks a contrasting ink. At saturation 0.55 and value 0.8, a green fill
  // (0.36, 0.8, 0.36) scores about 0.62 and gets dark ink, a blue one about 0.41 and gets white.
  float luminance = 0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b;
  Color ink = luminance > 0.55f ? Color(0.1f, 0.1f, 0.12f, 1.0f) : Color(1.0f, 1.0f, 1.0f, 1.0f);
  Color edge(fill.r * 0.6f, fill.g * 0.6f, fill.b * 0.6f, 1.0f);

  auto t = std::make_shared<Texture2D>(size, size, TextureFormat::RGBA32);
  t->SetName(std::string(path));
  // The centre lies between the two middle pixels (31.5 for size 64), which keeps the shapes
  // symmetric.
  const float c = (static_cast<float>(size) - 1.0f) * 0.5f;
  const float r = static_cast<float>(size) * 0.46f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
      float d = 0.0f;  // > 0 outside the shape, in pixels
      switch (shape) {
        case Shape::Circle:
          d = std::sqrt(dx * dx + dy * dy) - r;
          break;
        case Shape::Diamond:
          // This sums the axis distances, so the edge band is thinner here than on the circle. At
          // size 64 the limit is about 35.3 while the texture ends 31.5 from the centre, so the
          // four tips are cut off.
          d = (std::fabs(dx) + std::fabs(dy)) - r * 1.2f;
          break;
        case Shape::RoundedSquare: {
          float corner = r * 0.3f;
          // Distance to an inner square shrunk by the corner radius; inside that square both terms
          // are 0 and d is -corner, well within the fill.
          float qx = std::max(std::fabs(dx) - (r - corner), 0.0f), qy = std::max(std::fabs(dy) - (r - corner), 0.0f);
          d = std::sqrt(qx * qx + qy * qy) - corner;
          break;
        }
        case Shape::Full:
          d = -static_cast<float>(size);
          break;
      }
      Color px = Color::Clear();
      // The last two units inside the outline take the edge colour; beyond it the pixel stays
      // transparent.
      if (d <= -2.0f) {
        px = fill;
      } else if (d <= 0.0f) {
        px = edge;
      }
      // Tiles of 32 pixels alternate: (40, 40) is in tile 1 + 1 = 2 and is darkened, (40, 10) in 1
      // + 0 = 1 and is not.
      if (shape == Shape::Full && folder != "FOW" && ((x / 32 + y / 32) % 2 == 0)) {
        px = Color(fill.r * 0.9f, fill.g * 0.9f, fill.b * 0.9f, 1.0f);  // a faint grid shows it is a map
      }
      t->SetPixel(x, y, px);
    }
  }
  if (folder != "FOW") DrawLabel(*t, PlaceholderLabel(path), ink);
  t->Apply();
  return t;
}

std::shared_ptr<Sprite> Sprites::Load(std::string_view path) {
  Library& l = L();
  // Checked before the path filter, so an added image needs neither a well-formed nor a listed
  // path. A null sprite added for a path makes that path resolve to null.
  if (auto it = l.added.find(path); it != l.added.end()) return it->second;
  if (!IsWellFormedImagePath(path) || !Known(path)) return nullptr;
  if (auto it = l.cache.find(path); it != l.cache.end()) return it->second;
  std::shared_ptr<Texture2D> tex = TextureLibrary::Load(path);
  if (!tex && l.placeholders) tex = MakePlaceholderTexture(path);
  // Failure isn't cached, so the next Load of this path asks the texture library again.
  if (!tex) return nullptr;
  auto sprite =
      Sprite::Create(tex, Rect{0.0f, 0.0f, static_cast<float>(tex->width()), static_cast<float>(tex->height())});
  sprite->SetName(std::string(path));
  l.cache.emplace(std::string(path), sprite);
  return sprite;
}

// Does a full Load, so the first query for a path may draw and cache its placeholder.
bool Sprites::Exists(std::string_view path) { return Load(path) != nullptr; }

void Sprites::Add(std::string path, std::shared_ptr<Sprite> sprite) {
  // Must come before the next line, which moves `path` away.
  L().cache.erase(path);
  L().added[std::move(path)] = std::move(sprite);
}

void Sprites::SetPlaceholdersEnabled(bool enabled) {
  L().placeholders = enabled;
  // Without this, placeholders drawn earlier would still be returned after switching them off.
  L().cache.clear();
}

bool Sprites::placeholdersEnabled() { return L().placeholders; }

void Sprites::SetKnownPaths(std::vector<std::string> paths) {
  L().known = std::move(paths);
  // Load applies the list before it looks in the cache, so this only releases sprites that may no
  // longer be reachable.
  L().cache.clear();
}

// Leaves a loader installed in TextureLibrary in place.
void Sprites::Clear() { L() = Library{}; }

void InstallPlaceholderTextureLoader() {
  // Captures nothing and reads the settings on each call, so later changes to them apply without
  // installing it again.
  TextureLibrary::SetLoader([](std::string_view path) -> std::shared_ptr<Texture2D> {
    if (!Sprites::placeholdersEnabled() || !IsWellFormedImagePath(path) || !Known(path)) return nullptr;
    return MakePlaceholderTexture(path);
  });
}

}  // namespace engine

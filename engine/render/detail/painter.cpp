// Built only with the window (KORVEL_BUILD_WINDOW).
#ifdef KORVEL_HAVE_SDL
#include "engine/render/detail/painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/render/world_view.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprites.h"
#include "engine/world/camera.h"
#include "engine/world/line_renderer.h"
#include "engine/world/physics.h"
#include "engine/world/renderer.h"
#include "engine/world/spline_component.h"
#include "engine/world/texture.h"

namespace engine::render::detail {

namespace {

// Only this regular face decides whether texts are drawn at all; a missing bold face is replaced
// in Fonts::Get by the regular one with a bold style.
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kItemSize = 1.2f;  // world units: anything smaller draws as a small square
const Color kBackground{0.10f, 0.12f, 0.15f, 1.0f};

// Live Fonts that got SDL_ttf running: the first starts the library and the last one's destructor
// shuts it down, so one instance ending does not close it under another.
int g_ttfUsers = 0;
bool g_fontMissingLogged = false;

Color Darker(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Corners run bottom left, top left, top right, bottom right, so u goes from c[0] to c[3] and v
// from c[0] to c[1]. For a box from (0, 0) to (200, 100), u 0.25 and v 0.5 give (50, 50).
glm::vec2 Bilinear(const glm::vec2 c[4], float u, float v) {
  glm::vec2 bottom = c[0] + (c[3] - c[0]) * u;
  glm::vec2 top = c[1] + (c[2] - c[1]) * u;
  return bottom + (top - bottom) * v;
}

}  // namespace

// ---- Fonts ----------------------------------------------------------------------

Fonts::Fonts() {
  // A second instance skips TTF_Init and only raises the count. When the start fails the count
  // stays as it was and the destructor must not lower it; ttf_ remembers which case holds.
  if (g_ttfUsers > 0 || TTF_Init() == 0) {
    ++g_ttfUsers;
    ttf_ = true;
  }
  SDL_RWops* probe = ttf_ ? SDL_RWFromFile(kFontPath, "rb") : nullptr;
  available_ = probe != nullptr;
  if (probe) SDL_RWclose(probe);
  if (!available_ && !g_fontMissingLogged) {
    g_fontMissingLogged = true;
    Log::Error(std::string("font not found (") + kFontPath + "): texts are not drawn");
  }
}

Fonts::~Fonts() {
  // Fonts have to be closed while SDL_ttf still runs, so this comes before the TTF_Quit below.
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  fonts_.clear();
  if (ttf_ && --g_ttfUsers == 0) TTF_Quit();
}

// Fonts are opened on first use and kept per size and weight until the destructor. Null when the
// regular font was missing at the start or the open fails; a failed open is not stored, so a later
// call tries again.
TTF_Font* Fonts::Get(int pixels, bool bold) {
  if (!available_) return nullptr;
  // Bounds the cache to 253 sizes per weight, whatever sizes are asked for.
  pixels = std::clamp(pixels, 4, 256);
  auto key = std::make_pair(pixels, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(bold ? kBoldFontPath : kFontPath, pixels);
  if (f == nullptr && bold) {
    f = TTF_OpenFont(kFontPath, pixels);
    if (f) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  }
  if (f) fonts_[key] = f;
  return f;
}

// ---- Painter ----------------------------------------------------------------------

Painter::Painter(SDL_Renderer* renderer) : r_(renderer) {}

// SDL frees a renderer's textures together with it, so the painter has to go before its renderer.
Painter::~Painter() {
  for (auto& [k, t] : textures_) SDL_DestroyTexture(t.texture);
  for (auto& [k, t] : shrunk_) SDL_DestroyTexture(t.texture);
  for (auto& [k, t] : texts_) SDL_DestroyTexture(t.texture);
}

// Values outside 0 to 1 are clamped before the cast, since a wrapped byte would turn a too bright
// colour dark. 0.5 becomes 127.5 and rounds to 128.
SDL_Color Painter::ToSdlColor(const Color& c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return SDL_Color{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Gives the full-size SDL copy of an engine texture, made on first use and uploaded again when the
// texture's revision changes. The cache is keyed by address and holds its owner weakly, so it does
// not keep pictures alive. Null for no texture or when SDL cannot create one.
SDL_Texture* Painter::TextureFor(const std::shared_ptr<Texture2D>& texture) {
  if (!texture) return nullptr;
  CachedTexture& c = textures_[texture.get()];
  if (c.texture && c.owner.lock() != texture) {
    // The address now belongs to another texture.
    SDL_DestroyTexture(c.texture);
    c = CachedTexture{};
  }
  const int w = texture->width(), h = texture->height();
  if (c.texture == nullptr) {
    c.texture = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (c.texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    c.owner = texture;
    c.revision = texture->revision() + 1;  // forces the upload below
  }
  if (c.revision != texture->revision()) {
    // Engine textures count rows from the bottom; SDL from the top.
    const std::vector<Color32>& px = texture->GetPixels32();
    std::vector<Color32> flipped(px.size());
    // Row 0 of a 4-row picture lands in row 3, row 1 in row 2. PaintImage counts on this order
    // when it turns v around for its texture coordinates.
    for (int y = 0; y < h; ++y) {
      std::copy_n(px.begin() + static_cast<ptrdiff_t>(y) * w, w,
                  flipped.begin() + static_cast<ptrdiff_t>(h - 1 - y) * w);
    }
    SDL_UpdateTexture(c.texture, nullptr, flipped.data(), w * 4);
    c.revision = texture->revision();
  }
  c.lastFrame = frame_;
  return c.texture;
}

// Gives PaintIcon a square copy of size by size pixels that needs no scaling when drawn. It only
// shrinks: when size reaches the picture's width or height, the full-size texture is returned and
// SDL scales it in the copy. The size is part of the key, so one picture may have several copies
// at once.
SDL_Texture* Painter::ShrunkTextureFor(const std::shared_ptr<Texture2D>& texture, int size) {
  if (!texture || size <= 0) return nullptr;
  const int w = texture->width(), h = texture->height();
  if (size >= w || size >= h) return TextureFor(texture);
  CachedTexture& c = shrunk_[{texture.get(), size}];
  // Unlike in TextureFor, a changed revision drops the copy, because the filter below runs only
  // for a newly made texture.
  if (c.texture && (c.owner.lock() != texture || c.revision != texture->revision())) {
    SDL_DestroyTexture(c.texture);
    c = CachedTexture{};
  }
  if (c.texture == nullptr) {
    c.texture = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, size, size);
    if (c.texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    c.owner = texture;
    c.revision = texture->revision();
    // A box filter over premultiplied colours (so clear pixels lend no colour to the edges), rows
    // turned from bottom-up to top-down on the way.
    const std::vector<Color32>& px = texture->GetPixels32();
    std::vector<Color32> out(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y) {
      // Source rows for one output row, by whole-number division, so neighbouring boxes meet
      // without gap or overlap. For h 10 and size 4 the boxes are rows 0-1, 2-4, 5-6 and 7-9.
      const int y0 = y * h / size, y1 = std::max(y0 + 1, (y + 1) * h / size);
      for (int x = 0; x < size; ++x) {
        const int x0 = x * w / size, x1 = std::max(x0 + 1, (x + 1) * w / size);
        uint32_t r = 0, g = 0, b = 0, a = 0, n = 0;
        for (int sy = y0; sy < y1; ++sy) {
          for (int sx = x0; sx < x1; ++sx) {
            const Color32& q = px[static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)];
            // Each colour counts by its alpha. One opaque red pixel beside three clear ones sums
            // to r 65025 and a 255, which below gives full red with alpha 255 / 4 = 63.
            r += q.r * q.a;
            g += q.g * q.a;
            b += q.b * q.a;
            a += q.a;
            ++n;
          }
        }
        Color32& o = out[static_cast<size_t>(size - 1 - y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
        if (a > 0) {
          o = Color32(static_cast<uint8_t>(r / a), static_cast<uint8_t>(g / a), static_cast<uint8_t>(b / a),
                      static_cast<uint8_t>(a / n));
        } else {
          o = Color32(0, 0, 0, 0);
        }
      }
    }
    SDL_UpdateTexture(c.texture, nullptr, out.data(), size * 4);
  }
  c.lastFrame = frame_;
  return c.texture;
}

// Gives the text as a white texture, cached by size, weight and wording. Null for empty text, a
// missing font or an SDL failure; callers then draw nothing. They set colour and alpha before each
// copy, as the last user's values are still on the shared texture.
Painter::CachedText* Painter::TextFor(const std::string& text, int size, bool bold) {
  if (text.empty()) return nullptr;
  TTF_Font* font = fonts_.Get(size, bold);
  if (font == nullptr) return nullptr;
  std::string key = std::to_string(size) + (bold ? "b:" : ":") + text;
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    // Drawn white; runs tint it with their colour.
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (s == nullptr) return nullptr;
    CachedText c;
    c.texture = SDL_CreateTextureFromSurface(r_, s);
    c.width = s->w;
    c.height = s->h;
    SDL_FreeSurface(s);
    if (c.texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    it = texts_.emplace(key, c).first;
  }
  it->second.lastFrame = frame_;
  return &it->second;
}

// Paint calls this every 60th frame, so a text goes 121 to 180 frames after its last use and a
// full-size picture 601 to 660, or sooner when its owner is gone. Shrunk copies are dropped in
// Paint itself.
void Painter::Evict() {
  // Texts and pictures not drawn for a while are released.
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastFrame > 120) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired() || frame_ - it->second.lastFrame > 600) {
      // An entry holds no texture when SDL could not create one.
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Fills a fan of triangles from the first point, so the shape has to be convex. Five points give
// three triangles with nine vertices. Fewer than three points draw nothing, which also covers
// shapes clipped away.
void Painter::FillPolygon(const std::vector<glm::vec2>& points, const Color& color) {
  if (points.size() < 3) return;
  SDL_Color c = ToSdlColor(color);
  std::vector<SDL_Vertex> v;
  v.reserve((points.size() - 2) * 3);
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    for (size_t k : {size_t{0}, i, i + 1}) v.push_back(SDL_Vertex{ToSdl(points[k]), c, SDL_FPoint{0, 0}});
  }
  // Opaque fills skip blending: the software renderer copies them much faster.
  SDL_SetRenderDrawBlendMode(r_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(r_, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
  // Geometry without a texture blends by the renderer's draw mode, hence the switch above; later
  // drawing expects blending to be on again.
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void Painter::OutlinePolygon(const std::vector<glm::vec2>& points, const Color& color) {
  if (points.size() < 2) return;
  std::vector<SDL_FPoint> p;
  for (glm::vec2 q : points) p.push_back(ToSdl(q));
  p.push_back(ToSdl(points.front()));
  SDL_Color c = ToSdlColor(color);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  SDL_RenderDrawLinesF(r_, p.data(), static_cast<int>(p.size()));
}

// Widths are in pixels. Up to 1.5 the line is one run of hairlines; above that each segment
// becomes its own rectangle, with no joint added at the corners. Caps come last, pointing away
// from the neighbouring point.
void Painter::PaintLine(const std::vector<glm::vec2>& points, float width, const Color& color,
                        const std::string& startCap, const std::string& endCap) {
  if (points.size() < 2) return;
  SDL_Color c = ToSdlColor(color);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  if (width <= 1.5f) {
    std::vector<SDL_FPoint> p;
    for (glm::vec2 q : points) p.push_back(ToSdl(q));
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    SDL_RenderDrawLinesF(r_, p.data(), static_cast<int>(p.size()));
  } else {
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      glm::vec2 a = points[i], b = points[i + 1];
      glm::vec2 d = b - a;
      float len = glm::length(d);
      // Two equal points have no direction, and the division below would give invalid corners.
      if (len <= 0.0f) continue;
      // The sideways step of half the width: a segment to the right with width 4 has n = (0, 2),
      // so its corners lie 2 pixels above and below it.
      glm::vec2 n = glm::vec2(-d.y, d.x) / len * (width * 0.5f);
      FillPolygon({a - n, a + n, b + n, b - n}, color);
    }
  }
  // "Arrow" gives a triangle, other non-empty names a twelve-cornered disc, an empty name nothing.
  // A line of width 4 gets an arrow 8 pixels long and 12 wide. The size counts as at least 2
  // pixels, so caps on hairlines can still be seen.
  auto cap = [&](const std::string& kind, glm::vec2 at, glm::vec2 from) {
    glm::vec2 d = at - from;
    float len = glm::length(d);
    if (kind.empty() || len <= 0.0f) return;
    d /= len;
    float s = std::max(width, 2.0f);
    if (kind == "Arrow") {
      glm::vec2 n(-d.y, d.x);
      FillPolygon({at + d * (s * 2.0f), at + n * (s * 1.5f), at - n * (s * 1.5f)}, color);
    } else {
      std::vector<glm::vec2> disc;
      for (int k = 0; k < 12; ++k) {
        float a = static_cast<float>(k) * 3.14159265f / 6.0f;
        disc.push_back(at + glm::vec2(std::cos(a), std::sin(a)) * (s * 0.5f));
      }
      FillPolygon(disc, color);
    }
  };
  cap(startCap, points.front(), points[1]);
  cap(endCap, points.back(), points[points.size() - 2]);
}

void Painter::PaintLabel(glm::vec2 centre, const std::string& text, int size, const Color& color) {
  CachedText* t = TextFor(text, size, false);
  if (t == nullptr) return;
  SDL_FPoint c = ToSdl(centre);
  SDL_FRect dst{std::round(c.x - static_cast<float>(t->width) * 0.5f),
                std::round(c.y - static_cast<float>(t->height) * 0.5f), static_cast<float>(t->width),
                static_cast<float>(t->height)};
  SDL_Color k = ToSdlColor(color);
  SDL_SetTextureColorMod(t->texture, k.r, k.g, k.b);
  SDL_SetTextureAlphaMod(t->texture, k.a);
  SDL_RenderCopyF(r_, t->texture, nullptr, &dst);
}

// ---- world ------------------------------------------------------------------------

struct Projector {
  // Null selects the top-down fallback in Project.
  const Camera* camera = nullptr;
  int width = 0, height = 0;
  float pixelsPerUnit = 4.0f;  // top-down fallback without a camera

  // The camera's pose and lens taken once a frame: a frame projects thousands of points, and the
  // camera would work out its inverse rotation and lens for each.
  glm::vec3 eye{0.0f};
  glm::mat3 toCamera{1.0f};
  glm::vec2 lens{1.0f}, pixels{1.0f};
  float nearPlane = 0.0f;
  // Has to run before Project whenever a camera exists, since Project reads only these copies of
  // its pose and lens.
  void TakeCamera(const Camera* c) {
    camera = c;
    if (c == nullptr) return;
    const Camera::View v = c->view();
    eye = v.position;
    toCamera = glm::mat3_cast(v.inverseRotation);
    lens = {0.5f / v.tanHalfWidth, 0.5f / v.tanHalfHeight};
    pixels = {static_cast<float>(c->pixelWidth()), static_cast<float>(c->pixelHeight())};
    nearPlane = v.nearPlane;
  }

  // Turns a world point into screen pixels with y upwards. False means the point is not beyond the
  // near plane, and out is untouched. With a half-width tangent of 1 and a picture 1000 wide, a
  // point 5 to the right and 10 ahead gives 5 / 10 * 0.5 + 0.5 = 0.75, so x 750.
  bool Project(const glm::vec3& w, glm::vec2& out, float* depth = nullptr) const {
    if (camera) {
      const glm::vec3 local = toCamera * (w - eye);
      // The negated test refuses an invalid depth (NaN) as well.
      if (!(local.z > nearPlane)) return false;
      out = {(local.x / local.z * lens.x + 0.5f) * pixels.x, (local.y / local.z * lens.y + 0.5f) * pixels.y};
      if (depth) *depth = local.z;
      return true;
    }
    out = {static_cast<float>(width) * 0.5f + w.x * pixelsPerUnit,
           static_cast<float>(height) * 0.5f + w.z * pixelsPerUnit};
    // Seen from above, higher points are nearer. Greater depth has to mean farther, as with a
    // camera, because PaintWorld sorts by it.
    if (depth) *depth = -w.y;
    return true;
  }
  // Whether a screen box [mn, mx] reaches the screen.
  bool OnScreen(glm::vec2 mn, glm::vec2 mx) const {
    // Boxes that only touch the border count as on screen. A box built from no points is inverted
    // and fails.
    return mx.x >= 0.0f && mx.y >= 0.0f && mn.x <= static_cast<float>(width) && mn.y <= static_cast<float>(height);
  }
  // The world box the view can see between two heights (x, z), found from the screen corners' rays;
  // objects wholly outside it and between those heights are skipped before any work is spent on them.
  bool hasView = false;
  float viewLow = 0.0f, viewHigh = 0.0f;
  glm::vec2 viewMin{0.0f}, viewMax{0.0f};
  // Sends rays through the four corners of the view down to both heights; the box around these
  // eight points holds what is visible between them. There is no box without a camera, with the
  // camera too low, or when a corner ray does not go clearly down, and world culling is then off.
  void FindView(float low, float high) {
    hasView = false;
    if (camera == nullptr) return;
    // The upper plane has to stay below the eye, or rays going down would meet it behind the
    // camera. An eye at height 12 lowers a limit of 20 to 11.5.
    high = std::min(high, camera->transform()->position().y - 0.5f);
    if (!(high > low)) return;
    glm::vec2 mn(1e30f), mx(-1e30f);
    for (float y : {low, high}) {
      for (glm::vec2 v : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)}) {
        const Ray ray = camera->ViewportPointToRay({v.x, v.y, 0.0f});
        if (!(ray.direction.y < -1e-4f)) return;  // a corner sees the sky: no box
        const glm::vec3 q = ray.GetPoint((y - ray.origin.y) / ray.direction.y);
        mn = glm::min(mn, glm::vec2(q.x, q.z));
        mx = glm::max(mx, glm::vec2(q.x, q.z));
      }
    }
    viewLow = low;
    viewHigh = high;
    viewMin = mn;
    viewMax = mx;
    hasView = true;
  }
  // False only for bounds that certainly stay off the screen.
  bool MayShow(const Bounds& b) const {
    if (!hasView) return true;
    const glm::vec3 mn = b.min(), mx = b.max();
    // The box holds only between the two heights, so anything reaching above or below is kept.
    // viewMin.y and viewMax.y hold world z.
    if (mn.y < viewLow || mx.y > viewHigh) return true;
    return mx.x >= viewMin.x && mn.x <= viewMax.x && mx.z >= viewMin.y && mn.z <= viewMax.y;
  }
  // Screen pixels per world unit at a point (along the ground's x axis).
  float PixelsPerUnitAt(const glm::vec3& w) const {
    glm::vec2 a, b;
    // With zero, sizes built from this fall back to their fixed pixel size.
    if (!Project(w, a) || !Project(w + glm::vec3(1, 0, 0), b)) return 0.0f;
    return glm::length(b - a);
  }
};

namespace {

constexpr float kTrackWidth = 2.2f;      // world units
constexpr float kChevronSpacing = 3.0f;  // world units between direction marks
constexpr float kChevronSpeed = 2.0f;    // world units per second
constexpr float kGroundTile = 20.0f;     // world units per ground grid tile
constexpr float kLabelMinFacePixels = 36.0f;
// Heights between which objects are culled in world space (the ground's dips to the tallest roofs).
constexpr float kViewLow = -2.0f, kViewHigh = 20.0f;

// Draw order: flat things on the ground first, then solid shapes far to near, then veils.
enum class Layer { Ground = 0, Flat = 1, Solid = 2, Veil = 3 };

// One thing to draw, already in screen coordinates. CollectWorld fills only the fields of its kind
// (line, track, ground tiles, or a face with walls), and PaintWorld tests isLine and isTrack
// before it looks at style.shape.
struct WorldShape {
  Layer layer = Layer::Solid;
  // Within a layer, larger values are drawn first.
  float depth = 0.0f;
  ShapeStyle style;
  std::vector<glm::vec2> top;     // top face, screen
  std::vector<glm::vec2> bottom;  // bottom face (as many points as top); empty = flat
  glm::vec2 centre{0.0f};         // top face centre, screen
  float pixelsPerUnit = 0.0f;
  // Lines and tracks.
  bool isLine = false, isTrack = false;
  std::vector<glm::vec2> line;
  Color lineColor;
  float lineWidth = 1.0f;
  // Both edges have the same length and match point for point.
  std::vector<glm::vec2> left, right;              // track edges
  std::vector<std::array<glm::vec2, 3>> chevrons;  // tip, wing, wing
  // Ground tiles: quads, two shades.
  std::vector<std::array<glm::vec2, 4>> tiles;
  // Kept in step with tiles, one entry for each.
  std::vector<bool> tileShade;
};

// No points leave an inverted box, which the off-screen tests reject.
void Bounds2(const std::vector<glm::vec2>& pts, glm::vec2& mn, glm::vec2& mx) {
  mn = glm::vec2(1e30f);
  mx = glm::vec2(-1e30f);
  for (glm::vec2 q : pts) {
    mn = glm::min(mn, q);
    mx = glm::max(mx, q);
  }
}

// The footprint of a style inside bounds, at height y (world).
std::vector<glm::vec3> Footprint(const ShapeStyle& st, const Bounds& b, float y, bool round) {
  glm::vec3 c = b.center;
  float hx = b.extents.x * st.footprint, hz = b.extents.z * st.footprint;
  std::vector<glm::vec3> out;
  // Fewer than three sides mean the plain rectangle; round shapes get 24 corners whatever the
  // style says. The corners do not depend on y, so top and bottom faces match point for point and
  // can be joined by walls.
  int sides = round ? 24 : st.sides;
  if (sides < 3) {
    out = {{c.x - hx, y, c.z - hz}, {c.x + hx, y, c.z - hz}, {c.x + hx, y, c.z + hz}, {c.x - hx, y, c.z + hz}};
    return out;
  }
  for (int k = 0; k < sides; ++k) {
    // Corners sit on an ellipse inside the bounds, turned by the style's angle. With six sides,
    // angle 0 and half sizes of 2, the first is at (+2, 0) from the centre and the next at (+1,
    // +1.73).
    float a = (st.angleDegrees + 360.0f * static_cast<float>(k) / static_cast<float>(sides)) * 3.14159265f / 180.0f;
    out.emplace_back(c.x + std::cos(a) * hx, y, c.z + std::sin(a) * hz);
  }
  return out;
}

// All or nothing: one point behind the near plane fails the whole shape. out then holds only the
// points before it and must not be drawn.
bool ProjectAll(const Projector& p, const std::vector<glm::vec3>& w, std::vector<glm::vec2>& out) {
  out.clear();
  out.reserve(w.size());
  for (const glm::vec3& q : w) {
    glm::vec2 s;
    if (!p.Project(q, s)) return false;
    out.push_back(s);
  }
  return true;
}

// Lays a grid over the top face of the bounds and stores the visible cells as quads in a
// checkerboard of two shades. s.tiles may stay empty, and CollectWorld then drops the ground.
void CollectGround(const Projector& p, const Bounds& b, WorldShape& s) {
  const glm::vec3 mn = b.min(), mx = b.max();
  const float y = mx.y;
  // The count is rounded up and the tiles are fitted to the ground: 130 units give 7 tiles of
  // about 18.6. There are at most 200 per side, so past 4000 units the tiles grow instead.
  const int nx = std::clamp(static_cast<int>(std::ceil((mx.x - mn.x) / kGroundTile)), 1, 200);
  const int nz = std::clamp(static_cast<int>(std::ceil((mx.z - mn.z) / kGroundTile)), 1, 200);
  const float dx = (mx.x - mn.x) / static_cast<float>(nx), dz = (mx.z - mn.z) / static_cast<float>(nz);
  // Only the tiles under the view's box: a large planet's ground has thousands the camera never sees.
  int i0 = 0, i1 = nx, j0 = 0, j1 = nz;
  if (p.hasView && y >= p.viewLow && y <= p.viewHigh) {
    auto span = [](float lo, float hi, float origin, float step, int n, int& a, int& b) {
      // Rounds outwards and stays inside the grid. With tiles 20 wide from 0 and a view from 35 to
      // 85, a is 1 and b is 5, so tiles 1 to 4 are kept.
      a = std::clamp(static_cast<int>(std::floor((lo - origin) / step)), 0, n);
      b = std::clamp(static_cast<int>(std::ceil((hi - origin) / step)), 0, n);
    };
    span(p.viewMin.x, p.viewMax.x, mn.x, dx, nx, i0, i1);
    span(p.viewMin.y, p.viewMax.y, mn.z, dz, nz, j0, j1);
  }
  // Corners once, then tiles from them; tiles off screen or behind the camera are left out.
  std::vector<glm::vec2> corner(static_cast<size_t>((nx + 1) * (nz + 1)));
  std::vector<char> ok(corner.size());
  // The ends are included because n tiles have n + 1 corners. Corners outside the range stay unset
  // and are not read below.
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      size_t k = static_cast<size_t>(j * (nx + 1) + i);
      ok[k] = p.Project({mn.x + dx * static_cast<float>(i), y, mn.z + dz * static_cast<float>(j)}, corner[k]);
    }
  }
  for (int j = j0; j < j1; ++j) {
    for (int i = i0; i < i1; ++i) {
      size_t k00 = static_cast<size_t>(j * (nx + 1) + i), k10 = k00 + 1, k01 = k00 + static_cast<size_t>(nx + 1),
             k11 = k01 + 1;
      if (!ok[k00] || !ok[k10] || !ok[k01] || !ok[k11]) continue;
      std::array<glm::vec2, 4> q{corner[k00], corner[k10], corner[k11], corner[k01]};
      glm::vec2 a = glm::min(glm::min(q[0], q[1]), glm::min(q[2], q[3]));
      glm::vec2 c = glm::max(glm::max(q[0], q[1]), glm::max(q[2], q[3]));
      if (!p.OnScreen(a, c)) continue;
      // The shade follows the tile's place in the whole grid, not in the visible part, so the
      // pattern stays put while the camera moves.
      const bool shade = ((i + j) & 1) != 0;
      // A tile much larger than the screen is drawn as smaller pieces of itself: the software
      // renderer scans each triangle's bounding box, so huge clipped triangles cost many times
      // their visible area.
      const int split = std::clamp(static_cast<int>(std::max(c.x - a.x, c.y - a.y) / 320.0f) + 1, 1, 8);
      // A tile 1000 pixels across gets split 4 (1000 / 320 is 3.1, plus 1) and so up to 16 pieces;
      // below 320 pixels it stays whole.
      if (split == 1) {
        s.tiles.push_back(q);
        s.tileShade.push_back(shade);
        continue;
      }
      const float x0 = mn.x + dx * static_cast<float>(i), z0 = mn.z + dz * static_cast<float>(j);
      const float sx = dx / static_cast<float>(split), sz = dz / static_cast<float>(split);
      for (int v = 0; v < split; ++v) {
        for (int u = 0; u < split; ++u) {
          std::array<glm::vec2, 4> piece;
          // Pieces are projected from their own world points, since perspective does not space
          // them evenly on the screen.
          const glm::vec3 w[4] = {{x0 + sx * static_cast<float>(u), y, z0 + sz * static_cast<float>(v)},
                                  {x0 + sx * static_cast<float>(u + 1), y, z0 + sz * static_cast<float>(v)},
                                  {x0 + sx * static_cast<float>(u + 1), y, z0 + sz * static_cast<float>(v + 1)},
                                  {x0 + sx * static_cast<float>(u), y, z0 + sz * static_cast<float>(v + 1)}};
          bool all = true;
          for (int k = 0; k < 4 && all; ++k) all = p.Project(w[k], piece[static_cast<size_t>(k)]);
          if (!all) continue;
          glm::vec2 pa = glm::min(glm::min(piece[0], piece[1]), glm::min(piece[2], piece[3]));
          glm::vec2 pc = glm::max(glm::max(piece[0], piece[1]), glm::max(piece[2], piece[3]));
          if (!p.OnScreen(pa, pc)) continue;
          s.tiles.push_back(piece);
          s.tileShade.push_back(shade);
        }
      }
    }
  }
}

// Samples the curve into left and right edges on the screen, then adds the moving direction marks.
// The edges are cleared when all samples miss the screen, and CollectWorld then leaves the track
// out.
void CollectTrack(const Projector& p, const SplineComponent& sc, WorldShape& s) {
  const float length = sc.Length();
  // One step for each 1.5 units: a length of 30 gives 20 steps and 21 points. The limits hold for
  // very short and very long tracks.
  const int steps = std::clamp(static_cast<int>(length / 1.5f), 2, 512);
  std::vector<glm::vec3> pts;
  pts.reserve(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    pts.push_back(sc.WorldPositionAtParameter(static_cast<float>(i) / static_cast<float>(steps)));
  }
  auto normalAt = [&](size_t i) {
    // The direction at a sample runs from the neighbour before it to the one after; the first and
    // last sample stand in for the neighbour they lack. Turned by a quarter on the ground, it
    // points to the side. A vertical or empty stretch counts as running along x.
    glm::vec3 d = pts[std::min(i + 1, pts.size() - 1)] - pts[i == 0 ? 0 : i - 1];
    glm::vec2 t(d.x, d.z);
    float l = glm::length(t);
    t = l > 0 ? t / l : glm::vec2(1, 0);
    return glm::vec3(-t.y, 0, t.x);
  };
  const float half = kTrackWidth * 0.5f;
  bool any = false;
  for (size_t i = 0; i < pts.size(); ++i) {
    glm::vec3 n = normalAt(i) * half;
    glm::vec2 l, r;
    if (!p.Project(pts[i] + n, l) || !p.Project(pts[i] - n, r)) return;
    s.left.push_back(l);
    s.right.push_back(r);
    any = any || p.OnScreen(glm::min(l, r) - glm::vec2(4), glm::max(l, r) + glm::vec2(4));
  }
  if (!any) {
    s.left.clear();
    s.right.clear();
    return;
  }
  // Direction marks ride along the belt from its first point to its last.
  const float phase = std::fmod(Time::time() * kChevronSpeed, kChevronSpacing);
  // Marks are 3 units apart and move 2 units a second. After 2 seconds the phase is 4 mod 3 = 1,
  // giving marks at 1, 4 and 7. When the phase wraps to 0, each mark takes the place the next one
  // had reached, so no jump shows.
  for (float at = phase; at < length; at += kChevronSpacing) {
    float u = at / length;
    glm::vec3 c = sc.WorldPositionAtParameter(u);
    // Looks about half a unit ahead for the direction, but not past the end of the curve.
    glm::vec3 ahead = sc.WorldPositionAtParameter(std::min(1.0f, u + 0.5f / length));
    glm::vec3 d = ahead - c;
    glm::vec2 t(d.x, d.z);
    float l = glm::length(t);
    if (l <= 0) continue;
    t /= l;
    glm::vec3 fw(t.x, 0, t.y), n(-t.y, 0, t.x);
    std::array<glm::vec2, 3> ch;
    // The tip lies ahead of the centre and the wings behind it at both sides, sized by the track's
    // half width. A mark with a point behind the camera is left out.
    if (!p.Project(c + fw * (half * 0.55f), ch[0]) || !p.Project(c - fw * (half * 0.25f) + n * (half * 0.7f), ch[1]) ||
        !p.Project(c - fw * (half * 0.25f) - n * (half * 0.7f), ch[2]))
      continue;
    if (!p.OnScreen(glm::min(ch[0], glm::min(ch[1], ch[2])), glm::max(ch[0], glm::max(ch[1], ch[2])))) continue;
    s.chevrons.push_back(ch);
  }
}

// The box of a track's points in the world, widened for the curve's swing and the track's width.
bool TrackMayShow(const Projector& p, const GameObject& go, const SplineComponent& sc) {
  if (!p.hasView) return true;
  glm::vec3 mn(1e30f), mx(-1e30f);
  for (const glm::vec3& q : sc.spline().points()) {
    const glm::vec3 w = go.transform()->TransformPoint(q);
    mn = glm::min(mn, w);
    mx = glm::max(mx, w);
  }
  // A spline without points leaves the box inverted, which would wrongly rule the track out.
  if (mn.x > mx.x) return true;
  return p.MayShow(Bounds::FromMinMax(mn - glm::vec3(4.0f), mx + glm::vec3(4.0f)));
}

// Walks the object tree and adds up to three shapes for each object: its line, its track, and a
// face made from the bounds of its renderer or a collider. The early returns also skip the
// children, so an inactive object or a widget root hides its whole subtree here.
void CollectWorld(const Projector& p, const GameObject* go, std::vector<WorldShape>& out) {
  if (!go->activeInHierarchy() || go->destroyPending()) return;
  // Widget trees draw through the draw list, world canvases included.
  if (go->GetComponent<Canvas>() || go->GetComponent<RectTransform>()) return;

  if (const LineRenderer* lr = go->GetComponent<LineRenderer>(); lr && lr->isActiveAndEnabled()) {
    WorldShape s;
    s.isLine = true;
    s.layer = Layer::Flat;
    s.lineColor = lr->startColor();
    s.lineWidth = std::max(1.0f, lr->startWidth());
    bool ok = true;
    std::vector<glm::vec3> pts = lr->WorldPositions();
    // A closed line repeats its first point, so the last segment leads back to it.
    if (lr->loop() && !pts.empty()) pts.push_back(pts.front());
    ok = ProjectAll(p, pts, s.line);
    glm::vec2 mn, mx;
    if (ok && s.line.size() >= 2) Bounds2(s.line, mn, mx);
    if (ok && s.line.size() >= 2 && p.OnScreen(mn, mx)) {
      // The first point stands for the whole line in the depth order.
      p.Project(pts.front(), s.centre, &s.depth);
      out.push_back(std::move(s));
    }
  }
  if (const SplineComponent* sc = go->GetComponent<SplineComponent>();
      sc && sc->isActiveAndEnabled() && sc->Length() > 0.0f && TrackMayShow(p, *go, *sc)) {
    WorldShape s;
    s.isTrack = true;
    s.layer = Layer::Flat;
    s.lineColor = Color(0.30f, 0.32f, 0.36f, 1.0f);
    CollectTrack(p, *sc, s);
    if (!s.left.empty()) {
      p.Project(sc->WorldPositionAtParameter(0.5f), s.centre, &s.depth);
      out.push_back(std::move(s));
    }
  }

  bool has = false, sphere = false;
  Bounds b;
  // An enabled renderer decides the bounds; otherwise the first enabled collider that is not a
  // trigger does. With neither, the object draws no face, but its children are still visited.
  if (const Renderer* r = go->GetComponent<Renderer>(); r && r->isActiveAndEnabled()) {
    b = r->bounds();
    has = true;
  } else if (const Collider* first = go->GetComponent<Collider>()) {
    // Most objects carry one collider at most: the list is only made for the others.
    auto take = [&](const Collider* c) {
      if (!c->isActiveAndEnabled() || c->isTrigger()) return false;
      b = c->bounds();
      // The bounds of a sphere are a box like the others, so its roundness has to be remembered
      // apart.
      sphere = dynamic_cast<const SphereCollider*>(c) != nullptr;
      has = true;
      return true;
    };
    if (!take(first)) {
      for (const Collider* c : go->GetComponents<Collider>()) {
        if (c != first && take(c)) break;
      }
    }
  }
  if (has && !p.MayShow(b)) has = false;
  if (has) {
    glm::vec3 size = b.size();
    bool small = std::max({size.x, size.y, size.z}) < kItemSize;
    WorldShape s;
    s.style = StyleFor(*go, small);
    using Shape = ShapeStyle::Shape;
    const Shape shape = s.style.shape;
    if (shape != Shape::Hidden) {
      glm::vec3 mn = b.min(), mx = b.max();
      // A negative style height means the top of the bounds is used.
      float topY = s.style.height >= 0.0f ? mn.y + s.style.height : mx.y;
      glm::vec3 top(b.center.x, topY, b.center.z);
      bool ok = p.Project(top, s.centre, &s.depth);
      if (shape == Shape::Ground) {
        s.layer = Layer::Ground;
        CollectGround(p, b, s);
        // Replaces the result for the centre: the middle of a large ground may lie behind the
        // camera while other parts are in view.
        ok = !s.tiles.empty();
      } else if (ok && shape == Shape::Square) {
        s.pixelsPerUnit = s.style.worldSize > 0.0f ? p.PixelsPerUnitAt(top) : 0.0f;
        // PaintWorld works out the same size again. The two have to agree, or squares would vanish
        // while still partly on screen.
        float h = std::max(s.style.squarePixels, s.style.worldSize * s.pixelsPerUnit) * 0.5f;
        ok = p.OnScreen(s.centre - glm::vec2(h), s.centre + glm::vec2(h));
      } else if (ok) {
        const bool round = shape == Shape::Disc || (sphere && shape == Shape::Box);
        if (round && shape == Shape::Box) s.style.shape = Shape::Disc;
        ok = ProjectAll(p, Footprint(s.style, b, topY, round), s.top);
        // Plots, veils and things lower than 0.35 units get no walls. Their bottom stays empty,
        // which PaintWorld takes as the sign of a flat shape.
        const bool flat = shape == Shape::Plot || shape == Shape::Veil || topY - mn.y < 0.35f;
        if (ok && !flat) ok = ProjectAll(p, Footprint(s.style, b, mn.y, round), s.bottom);
        if (ok) {
          glm::vec2 a, c, a2, c2;
          Bounds2(s.top, a, c);
          if (!s.bottom.empty()) {
            Bounds2(s.bottom, a2, c2);
            a = glm::min(a, a2);
            c = glm::max(c, c2);
          }
          ok = p.OnScreen(a, c);
          s.pixelsPerUnit = p.PixelsPerUnitAt(top);
        }
        // Low solids join the flat things on the ground, so taller shapes paint over them whatever
        // their depth.
        s.layer = shape == Shape::Veil ? Layer::Veil : (shape == Shape::Plot || flat) ? Layer::Flat : Layer::Solid;
      }
      if (ok) out.push_back(std::move(s));
    }
  }
  for (const Transform* c : go->transform()->children()) CollectWorld(p, c->gameObject(), out);
}

// Sutherland-Hodgman against the screen rectangle (one pixel of margin): what is filled never
// reaches far outside the picture, however large the shape is in world space.
std::vector<glm::vec2> ClipToScreen(const std::vector<glm::vec2>& in, float w, float h) {
  std::vector<glm::vec2> poly = in, next;
  const float lo = -1.0f;
  // One pass against one border: points inside stay, and where an edge crosses the border the
  // crossing is added. A square with one corner cut off comes out with five points.
  auto edge = [&](auto inside, auto cross) {
    next.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
      bool ia = inside(a), ib = inside(b);
      if (ia) next.push_back(a);
      if (ia != ib) next.push_back(cross(a, b));
    }
    poly.swap(next);
  };
  auto atX = [](glm::vec2 a, glm::vec2 b, float x) {
    // Called only for two points on different sides of the border, so b.x - a.x is not zero.
    return glm::vec2(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
  };
  auto atY = [](glm::vec2 a, glm::vec2 b, float y) {
    return glm::vec2(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y);
  };
  edge([&](glm::vec2 q) { return q.x >= lo; }, [&](glm::vec2 a, glm::vec2 b) { return atX(a, b, lo); });
  if (poly.empty()) return poly;
  edge([&](glm::vec2 q) { return q.x <= w + 1; }, [&](glm::vec2 a, glm::vec2 b) { return atX(a, b, w + 1); });
  if (poly.empty()) return poly;
  edge([&](glm::vec2 q) { return q.y >= lo; }, [&](glm::vec2 a, glm::vec2 b) { return atY(a, b, lo); });
  if (poly.empty()) return poly;
  edge([&](glm::vec2 q) { return q.y <= h + 1; }, [&](glm::vec2 a, glm::vec2 b) { return atY(a, b, h + 1); });
  return poly;
}

// An f of 0 keeps the colour and 1 gives white; the alpha stays. 0.4 with f 0.5 becomes 0.7.
Color Lighter(const Color& c, float f) {
  return {c.r + (1.0f - c.r) * f, c.g + (1.0f - c.g) * f, c.b + (1.0f - c.b) * f, c.a};
}

}  // namespace

// Takes convex shapes of any size: dropped off the screen, filled directly inside it, clipped only
// when they cross its border. An empty list is dropped too, as its box is inverted.
void Painter::FillClipped(const std::vector<glm::vec2>& points, const Color& color) {
  glm::vec2 mn, mx;
  Bounds2(points, mn, mx);
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  if (mx.x < 0 || mx.y < 0 || mn.x > w || mn.y > h) return;
  if (mn.x >= -1 && mn.y >= -1 && mx.x <= w + 1 && mx.y <= h + 1) {
    FillPolygon(points, color);
  } else {
    FillPolygon(ClipToScreen(points, w, h), color);
  }
}

// Fills opaque convex shapes in bands between the heights of their corners: a plain rectangle in
// the middle and thin triangles at the slanted sides. Thin triangles keep the bounding boxes small
// that the software renderer has to scan.
void Painter::FillConvex(const std::vector<glm::vec2>& points, const Color& color) {
  if (points.size() < 3) return;
  if (color.a < 1.0f) {
    // Overlapping pieces would blend twice.
    FillClipped(points, color);
    return;
  }
  glm::vec2 mn, mx;
  Bounds2(points, mn, mx);
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  if (mx.x < 0 || mx.y < 0 || mn.x > w || mn.y > h) return;
  std::vector<glm::vec2> poly =
      (mn.x >= -1 && mn.y >= -1 && mx.x <= w + 1 && mx.y <= h + 1) ? points : ClipToScreen(points, w, h);
  if (poly.size() < 3) return;
  // Renderer coordinates (y down) from here on.
  for (glm::vec2& q : poly) q = glm::vec2(q.x, h - q.y);
  // Where a horizontal line meets the polygon: its leftmost and rightmost x.
  auto span = [&](float y, float& left, float& right) {
    left = 1e30f;
    right = -1e30f;
    for (size_t i = 0; i < poly.size(); ++i) {
      const glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
      const float lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      if (y < lo || y > hi) continue;
      // A level edge is met along its whole length, so x and x2 take its two ends; a sloped edge
      // is met in one point. The edge from (0, 0) to (10, 20) at y 5 gives x 2.5.
      const float x =
          hi - lo < 1e-6f ? (y == a.y ? std::min(a.x, b.x) : a.x) : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
      const float x2 = hi - lo < 1e-6f ? std::max(a.x, b.x) : x;
      left = std::min(left, x);
      right = std::max(right, x2);
    }
    return left <= right;
  };
  std::vector<float> ys;
  for (const glm::vec2& q : poly) ys.push_back(q.y);
  std::sort(ys.begin(), ys.end());
  // Corners less than half a pixel apart in height share one band border. A shape flatter than
  // that gets no band and is not drawn.
  ys.erase(std::unique(ys.begin(), ys.end(), [](float a, float b) { return b - a < 0.5f; }), ys.end());
  const SDL_Color c = ToSdlColor(color);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, 255);
  std::vector<SDL_Vertex> slivers;
  auto triangle = [&](glm::vec2 a, glm::vec2 b, glm::vec2 d) {
    for (glm::vec2 q : {a, b, d}) slivers.push_back(SDL_Vertex{SDL_FPoint{q.x, q.y}, c, SDL_FPoint{0, 0}});
  };
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    // Bands overlap by half a pixel: opaque, so seams never open between them.
    const float y0 = ys[k] - (k > 0 ? 0.5f : 0.0f), y1 = ys[k + 1];
    float l0, r0, l1, r1;
    if (!span(std::max(y0, ys[k]), l0, r0) || !span(y1, l1, r1)) continue;
    // Whole pixels that lie inside the shape at both ends of the band: with left ends 10.2 and
    // 14.6 the rectangle starts at 15, and the triangles cover the slanted rest.
    const float innerLeft = std::ceil(std::max(l0, l1)), innerRight = std::floor(std::min(r0, r1));
    const float top = std::round(y0), bottom = std::round(y1);
    if (innerRight > innerLeft && bottom > top) {
      SDL_FRect rect{innerLeft, top, innerRight - innerLeft, bottom - top};
      SDL_RenderFillRectF(r_, &rect);
      // Slivers reach a pixel into the block.
      triangle({l0, y0}, {innerLeft + 1, y0}, {innerLeft + 1, y1});
      triangle({l0, y0}, {innerLeft + 1, y1}, {l1, y1});
      triangle({innerRight - 1, y0}, {r0, y0}, {r1, y1});
      triangle({innerRight - 1, y0}, {r1, y1}, {innerRight - 1, y1});
    } else {
      // No whole pixel fits inside, so two triangles make up the band.
      triangle({l0, y0}, {r0, y0}, {r1, y1});
      triangle({l0, y0}, {r1, y1}, {l1, y1});
    }
  }
  // One call serves the slivers of all bands. They are opaque and share the rectangles' colour, so
  // drawing them later changes nothing.
  if (!slivers.empty()) SDL_RenderGeometry(r_, nullptr, slivers.data(), static_cast<int>(slivers.size()), nullptr, 0);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

// Fits the picture into a square whatever its proportions. Nothing is drawn for an empty path, a
// size under 4 pixels or a picture that gives no texture.
void Painter::PaintIcon(const std::string& path, glm::vec2 centre, float size, float alpha) {
  if (path.empty() || size < 4.0f) return;
  std::shared_ptr<Sprite> sprite = Sprites::Load(path);
  const int pixels = static_cast<int>(std::lround(size));
  SDL_Texture* tex = sprite ? ShrunkTextureFor(sprite->texture(), pixels) : nullptr;
  if (tex == nullptr) return;
  // Whole pixels: the copy stays unscaled and unfiltered.
  SDL_FPoint c = ToSdl(centre);
  SDL_FRect dst{std::round(c.x - static_cast<float>(pixels) * 0.5f),
                std::round(c.y - static_cast<float>(pixels) * 0.5f), static_cast<float>(pixels),
                static_cast<float>(pixels)};
  SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)));
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_RenderCopyF(r_, tex, nullptr, &dst);
  // The texture is cached and may be the full-size one, so the faded alpha is not left on it.
  SDL_SetTextureAlphaMod(tex, 255);
}

void Painter::PaintTag(glm::vec2 centre, const std::string& text, int size, bool bold, const Color& ink,
                       const Color& back) {
  CachedText* t = TextFor(text, size, bold);
  if (t == nullptr) return;
  const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
  // The backing reaches 5 pixels past the text at the sides and 1 pixel above and below.
  const glm::vec2 half(w * 0.5f + 5.0f, h * 0.5f + 1.0f);
  FillConvex({centre + glm::vec2(-half.x, -half.y), centre + glm::vec2(-half.x, half.y), centre + half,
              centre + glm::vec2(half.x, -half.y)},
             back);
  SDL_FPoint c = ToSdl(centre);
  SDL_FRect dst{std::round(c.x - w * 0.5f), std::round(c.y - h * 0.5f), w, h};
  SDL_Color k = ToSdlColor(ink);
  SDL_SetTextureColorMod(t->texture, k.r, k.g, k.b);
  SDL_SetTextureAlphaMod(t->texture, k.a);
  SDL_RenderCopyF(r_, t->texture, nullptr, &dst);
}

// Collects shapes from the loaded scenes, sorts them by layer and then far to near, and paints
// them one by one. There is no depth buffer: nearer shapes cover farther ones only because they
// come later.
void Painter::PaintWorld() {
  Projector p;
  p.TakeCamera(Camera::main());
  p.width = width_;
  p.height = height_;
  p.FindView(kViewLow, kViewHigh);
  std::vector<WorldShape> shapes;
  for (int i = 0; i < SceneManager::sceneCount(); ++i) {
    Scene scene = SceneManager::GetSceneAt(i);
    if (!scene.isLoaded()) continue;
    for (const GameObject* root : scene.GetRootGameObjects()) CollectWorld(p, root, shapes);
  }
  // The stable sort keeps shapes of equal layer and depth in the order of the scene walk, so they
  // do not swap from frame to frame.
  std::stable_sort(shapes.begin(), shapes.end(), [](const WorldShape& a, const WorldShape& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    return a.depth > b.depth;
  });
  using Shape = ShapeStyle::Shape;
  struct Label {
    glm::vec2 at;
    // Points into shapes, which must not change after the sort.
    const WorldShape* shape;
  };
  std::vector<Label> labels;
  // The colour of the ground drawn last. The ground layer sorts first, so it is known before a
  // flat mark needs it.
  Color ground;
  bool groundSeen = false;
  for (const WorldShape& s : shapes) {
    if (s.isLine) {
      PaintLine(s.line, s.lineWidth, s.lineColor, "", "");
      continue;
    }
    if (s.isTrack) {
      const Color edge = Lighter(s.lineColor, 0.35f), mark(0.95f, 0.80f, 0.30f, 1.0f);
      // Only the pieces on screen, their edges drawn as runs of touching pieces.
      std::vector<glm::vec2> leftRun, rightRun;
      // Draws both edges of the run so far and starts a new one. Without the break, a line would
      // join the pieces on either side of a stretch off the screen.
      auto endRun = [&] {
        if (leftRun.size() >= 2) {
          PaintLine(leftRun, 1.0f, edge, "", "");
          PaintLine(rightRun, 1.0f, edge, "", "");
        }
        leftRun.clear();
        rightRun.clear();
      };
      for (size_t i = 0; i + 1 < s.left.size(); ++i) {
        std::vector<glm::vec2> quad{s.left[i], s.left[i + 1], s.right[i + 1], s.right[i]};
        glm::vec2 mn, mx;
        Bounds2(quad, mn, mx);
        if (!p.OnScreen(mn, mx)) {
          endRun();
          continue;
        }
        FillConvex(quad, s.lineColor);
        // Neighbouring pieces share their end points, so only the first piece of a run adds its
        // starting points.
        if (leftRun.empty()) {
          leftRun.push_back(s.left[i]);
          rightRun.push_back(s.right[i]);
        }
        leftRun.push_back(s.left[i + 1]);
        rightRun.push_back(s.right[i + 1]);
      }
      endRun();
      // The bars follow the track's width on screen at its first point: 20 pixels give 2.4.
      const float thick = std::clamp(glm::length(s.left[0] - s.right[0]) * 0.12f, 1.5f, 4.0f);
      for (const auto& ch : s.chevrons) {
        // Two opaque bars meeting at the tip.
        for (const auto& [from, to] : {std::pair{ch[1], ch[0]}, std::pair{ch[0], ch[2]}}) {
          const glm::vec2 d = to - from;
          const float len = glm::length(d);
          if (len <= 0.0f) continue;
          const glm::vec2 n = glm::vec2(-d.y, d.x) / len * (thick * 0.5f);
          FillConvex({from - n, from + n, to + n, to - n}, mark);
        }
      }
      continue;
    }
    if (s.style.shape == Shape::Ground) {
      ground = s.style.color;
      groundSeen = true;
      const Color other = Lighter(s.style.color, 0.06f);
      for (size_t i = 0; i < s.tiles.size(); ++i) {
        const auto& q = s.tiles[i];
        FillClipped({q[0], q[1], q[2], q[3]}, s.tileShade[i] ? other : s.style.color);
      }
      continue;
    }
    if (s.style.shape == Shape::Square) {
      float size = std::max(s.style.squarePixels, s.style.worldSize * s.pixelsPerUnit);
      if (!s.style.icon.empty() && Sprites::Exists(s.style.icon)) {
        PaintIcon(s.style.icon, s.centre, size, 1.0f);
      } else {
        float h = size * 0.5f;
        FillPolygon({s.centre + glm::vec2(-h, -h), s.centre + glm::vec2(-h, h), s.centre + glm::vec2(h, h),
                     s.centre + glm::vec2(h, -h)},
                    s.style.color);
      }
      continue;
    }
    if (s.style.shape == Shape::Veil) {
      FillClipped(s.top, s.style.color);
      continue;
    }
    if (s.style.shape == Shape::Plot) {
      FillClipped(s.top, Color(s.style.color.r, s.style.color.g, s.style.color.b, 0.16f));
      // Dashes along the outline.
      const Color dash(s.style.color.r, s.style.color.g, s.style.color.b, 0.85f);
      for (size_t i = 0; i < s.top.size(); ++i) {
        glm::vec2 a = s.top[i], b = s.top[(i + 1) % s.top.size()];
        float len = glm::length(b - a);
        // Dashes of about 10 pixels: an edge of 100 gives n 10, and drawing every second part
        // leaves 5 dashes with equal gaps. An edge under 20 is drawn whole.
        int n = std::max(1, static_cast<int>(len / 10.0f));
        for (int k = 0; k < n; k += 2) {
          glm::vec2 u = a + (b - a) * (static_cast<float>(k) / static_cast<float>(n));
          glm::vec2 v = a + (b - a) * (static_cast<float>(k + 1) / static_cast<float>(n));
          PaintLine({u, v}, 2.0f, dash, "", "");
        }
      }
      glm::vec2 mn, mx;
      Bounds2(s.top, mn, mx);
      // The shorter side, so the icon fits wide and tall faces alike.
      const float face = std::min(mx.x - mn.x, mx.y - mn.y);
      // The icon sits above the middle: the plot's price tag takes its lower part.
      PaintIcon(s.style.icon, s.centre + glm::vec2(0, (mx.y - mn.y) * 0.08f), face * 0.34f, 0.45f);
      labels.push_back({s.centre, &s});
      continue;
    }
    // Solid: walls (far ones first), then the top with its icon.
    if (!s.bottom.empty()) {
      const Color wall = Darker(s.style.color, 0.55f), wallLit = Darker(s.style.color, 0.72f);
      const size_t n = s.top.size();
      std::vector<size_t> order(n);
      for (size_t i = 0; i < n; ++i) order[i] = i;
      // Walls whose bottom edge is higher on screen are farther away: draw them first.
      std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return s.bottom[a].y + s.bottom[(a + 1) % n].y > s.bottom[b].y + s.bottom[(b + 1) % n].y;
      });
      // Only the walls facing the viewer: the roof and the front walls cover the others.
      auto area = [](const std::vector<glm::vec2>& q) {
        // Twice the signed area; the sign tells which way round the points run.
        float a = 0.0f;
        for (size_t k = 0; k < q.size(); ++k) {
          const glm::vec2 u = q[k], v = q[(k + 1) % q.size()];
          a += u.x * v.y - v.x * u.y;
        }
        return a;
      };
      const float roof = area(s.top);
      for (size_t i : order) {
        size_t j = (i + 1) % n;
        std::vector<glm::vec2> quad{s.bottom[i], s.bottom[j], s.top[j], s.top[i]};
        // A wall seen from outside runs the same way round as the roof. With a counterclockwise
        // roof of 10 by 10 and walls 10 high, the front wall gives +200 like the roof and is
        // drawn, the back wall -200 and is skipped. Walls seen edge-on give 0 and are skipped too.
        if (area(quad) * roof <= 0.0f) continue;
        bool lit = (s.bottom[j].x - s.bottom[i].x) > 0.0f;
        FillConvex(quad, lit ? wallLit : wall);
      }
    }
    Color roofColor = s.style.color;
    if (s.bottom.empty() && roofColor.a < 1.0f && groundSeen) {
      // A see-through mark lying on the ground: its colour over the ground's, filled without blending.
      const float a = roofColor.a;
      // Ground 0.2 under a mark of 0.8 with alpha 0.5 gives 0.5. Being opaque, the result can take
      // the band fill of FillConvex.
      roofColor = Color(ground.r + (roofColor.r - ground.r) * a, ground.g + (roofColor.g - ground.g) * a,
                        ground.b + (roofColor.b - ground.b) * a, 1.0f);
    }
    FillConvex(s.top, roofColor);
    OutlinePolygon(s.top, Darker(s.style.color, 0.5f));
    glm::vec2 mn, mx;
    Bounds2(s.top, mn, mx);
    const float face = std::min(mx.x - mn.x, mx.y - mn.y);
    if (!s.style.icon.empty()) {
      // The icon on a light disc in the middle of the roof.
      PaintIcon(s.style.icon, s.centre, std::min(face * 0.62f, 96.0f), 1.0f);
    }
    // Solid shapes carry their name at the lower edge of the roof, while plots start from the
    // centre.
    labels.push_back({glm::vec2(s.centre.x, mn.y), &s});
  }
  // Labels last, so nothing near covers a name.
  for (const Label& l : labels) {
    const WorldShape& s = *l.shape;
    if (s.style.label.empty() || s.top.empty()) continue;
    glm::vec2 mn, mx;
    Bounds2(s.top, mn, mx);
    const float faceWidth = mx.x - mn.x;
    if (faceWidth < kLabelMinFacePixels) continue;
    const int size = faceWidth > 110.0f ? 13 : 11;
    const bool plot = s.style.shape == Shape::Plot;
    // Tries the full name, then what KindOf makes of it, and takes the first that fits. A face of
    // 50 pixels allows 50 * 1.7 + 10 = 95 pixels of text. When neither fits, the tag is left out
    // as well.
    for (const std::string& label : {s.style.label, KindOf(s.style.label)}) {
      CachedText* t = TextFor(label, size, true);
      if (t == nullptr || static_cast<float>(t->width) > faceWidth * 1.7f + 10.0f) continue;
      glm::vec2 at = plot ? l.at + glm::vec2(0, (mx.y - mn.y) * 0.32f) : l.at;
      PaintTag(at, label, size, true, Color::White(), Color(0.05f, 0.06f, 0.08f, 1.0f));
      if (!s.style.tag.empty()) {
        // Below the name, by the name's height and 2 pixels.
        PaintTag(at - glm::vec2(0, static_cast<float>(t->height) + 2.0f), s.style.tag, size - 1, false,
                 Color(1.0f, 0.9f, 0.5f, 1.0f), Color(0.05f, 0.06f, 0.08f, 1.0f));
      }
      break;
    }
  }
}

// ---- widgets -------------------------------------------------------------------------

void Painter::PaintImage(const UiDrawItem& item) {
  // A copy, because keeping the aspect moves the corners inwards; the fill and the shine below
  // then work on the smaller quad.
  glm::vec2 c[4] = {item.corners[0], item.corners[1], item.corners[2], item.corners[3]};
  SDL_Texture* tex = item.sprite ? TextureFor(item.sprite->texture()) : nullptr;
  Rect sr{0, 0, 1, 1};
  float tw = 1, th = 1;
  if (tex) {
    sr = item.sprite->rect();
    tw = static_cast<float>(item.sprite->texture()->width());
    th = static_cast<float>(item.sprite->texture()->height());
    if (item.preserveAspect && sr.width > 0 && sr.height > 0) {
      float w = glm::length(c[3] - c[0]), h = glm::length(c[1] - c[0]);
      float aspect = sr.width / sr.height;
      if (w > 0 && h > 0) {
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        // Shrinks the direction that is too long, about the middle. A square picture in a box of
        // 200 by 100 gets du 0.5 and runs from u 0.25 to 0.75.
        if (w / h > aspect) {
          float du = (h * aspect) / w;
          u0 = (1 - du) * 0.5f, u1 = (1 + du) * 0.5f;
        } else {
          float dv = (w / aspect) / h;
          v0 = (1 - dv) * 0.5f, v1 = (1 + dv) * 0.5f;
        }
        glm::vec2 n[4] = {Bilinear(c, u0, v0), Bilinear(c, u0, v1), Bilinear(c, u1, v1), Bilinear(c, u1, v0)};
        // Copied only after all four are worked out, since Bilinear reads every corner of c.
        std::copy(n, n + 4, c);
      }
    }
  }
  Color col = item.color;
  // Dissolving is drawn as a plain fade: amount 0.25 keeps three quarters of the alpha.
  if (item.dissolve.enabled) col.a *= 1.0f - std::clamp(item.dissolve.amount, 0.0f, 1.0f);
  SDL_Color sc = ToSdlColor(col);
  auto vertex = [&](float u, float v) {
    float tx = (sr.x + u * sr.width) / tw;
    // The sprite's rect counts from the bottom while the uploaded rows run from the top, hence 1
    // minus. A sprite at y 0 with height 64 in a texture 256 high goes from 1.0 at its bottom to
    // 0.75 at its top.
    float ty = 1.0f - (sr.y + v * sr.height) / th;
    return SDL_Vertex{ToSdl(Bilinear(c, u, v)), sc, SDL_FPoint{tx, ty}};
  };

  std::vector<SDL_Vertex> verts;
  // Position and picture share u and v, so a partial fill cuts the picture off instead of
  // squeezing it.
  auto quad = [&](float u0, float v0, float u1, float v1) {
    SDL_Vertex a = vertex(u0, v0), b = vertex(u0, v1), d = vertex(u1, v1), e = vertex(u1, v0);
    verts.insert(verts.end(), {a, b, d, a, d, e});
  };
  float amount = item.fillAmount;
  if (item.type != ImageType::Filled || amount >= 1.0f) {
    quad(0, 0, 1, 1);
  } else if (amount <= 0.0f) {
    // nothing shows
  } else if (item.fillMethod == FillMethod::Horizontal) {
    if (item.fillOrigin == fill_origin::Right) {
      quad(1 - amount, 0, 1, 1);
    } else {
      quad(0, 0, amount, 1);
    }
  } else if (item.fillMethod == FillMethod::Vertical) {
    if (item.fillOrigin == fill_origin::Top) {
      quad(0, 1 - amount, 1, 1);
    } else {
      quad(0, 0, 1, amount);
    }
  } else {
    // Radial fills: a fan from the centre (or an edge or corner) over the filled angle.
    glm::vec2 centre(0.5f, 0.5f);
    // Angles are in degrees, counterclockwise from the right, and measured in the box's u and v
    // rather than in pixels.
    float span = 360.0f, start = 0.0f;
    // Keeps the lookups inside the four-entry tables.
    int o = item.fillOrigin & 3;
    if (item.fillMethod == FillMethod::Radial360) {
      static const float kStart[4] = {270.0f, 0.0f, 90.0f, 180.0f};
      start = kStart[o];
    } else if (item.fillMethod == FillMethod::Radial180) {
      static const glm::vec2 kCentre[4] = {{0.5f, 0.0f}, {1.0f, 0.5f}, {0.5f, 1.0f}, {0.0f, 0.5f}};
      static const float kInward[4] = {90.0f, 180.0f, 270.0f, 0.0f};
      centre = kCentre[o];
      span = 180.0f;
      // Starts along the edge the centre lies on. Origin 0 has its centre at the bottom middle and
      // faces up (90): clockwise it starts at 180, to the left, and sweeps over the top to 0.
      start = item.fillClockwise ? kInward[o] + 90.0f : kInward[o] - 90.0f;
    } else {
      static const glm::vec2 kCentre[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
      static const float kInward[4] = {45.0f, 315.0f, 225.0f, 135.0f};
      centre = kCentre[o];
      span = 90.0f;
      // The same from a corner with a quarter turn: origin 0 clockwise goes from 90, up the left
      // side, to 0 along the bottom.
      start = item.fillClockwise ? kInward[o] + 45.0f : kInward[o] - 45.0f;
    }
    float dir = item.fillClockwise ? -1.0f : 1.0f;
    float sweep = span * amount;
    // Follows a ray from the centre to the border of the box; the nearest side it meets limits t.
    // Parts of the direction under 1e-6 count as zero: the rounding rest in the cosine of 90
    // degrees could otherwise meet the side the centre lies on and give t 0.
    auto boundary = [&](float deg) {
      float a = deg * 3.14159265f / 180.0f;
      glm::vec2 d(std::cos(a), std::sin(a));
      float t = 1e9f;
      for (int k = 0; k < 2; ++k) {
        if (d[k] > 1e-6f) t = std::min(t, (1.0f - centre[k]) / d[k]);
        if (d[k] < -1e-6f) t = std::min(t, (0.0f - centre[k]) / d[k]);
      }
      return centre + d * t;
    };
    std::vector<float> angles;
    // Steps of 5 degrees, then the exact end: a quarter of Radial360 sweeps 90 and gives 19
    // angles, so 18 triangles. In that method the corners of the box fall on such steps and stay
    // sharp.
    for (float s = 0; s < sweep; s += 5.0f) angles.push_back(start + dir * s);
    angles.push_back(start + dir * sweep);
    SDL_Vertex cv = vertex(centre.x, centre.y);
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
      glm::vec2 a = boundary(angles[i]), b = boundary(angles[i + 1]);
      verts.insert(verts.end(), {cv, vertex(a.x, a.y), vertex(b.x, b.y)});
    }
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  if (!verts.empty()) SDL_RenderGeometry(r_, tex, verts.data(), static_cast<int>(verts.size()), nullptr, 0);

  if (item.shine.enabled && item.shine.width > 0.0f) {
    float w = glm::length(c[3] - c[0]), h = glm::length(c[1] - c[0]);
    // How far the band leans between bottom and top, as a share of the width.
    float shear = w > 0 ? std::tan(item.shine.angleDegrees * 3.14159265f / 180.0f) * h / w : 0.0f;
    // Before leaning, position 0 puts the band fully left of the picture and 1 fully right. With
    // width 0.2 the centre goes from -0.2 to 1.2 and is at 0.5 halfway.
    float centreU = -item.shine.width + item.shine.position * (1.0f + 2.0f * item.shine.width);
    float half = item.shine.width * 0.5f;
    auto clampU = [](float u) { return std::clamp(u, 0.0f, 1.0f); };
    Color sc2 = item.shine.color;
    sc2.a *= item.color.a;
    SDL_Color k = ToSdlColor(sc2);
    // With a picture the band brightens only its pixels (the picture's alpha masks it).
    auto bandVertex = [&](float u, float v) {
      SDL_Vertex out = vertex(u, v);
      out.color = k;
      return out;
    };
    // Bottom left, top left, top right, bottom right, with the lean split between bottom and top.
    // Clamping flattens a band outside the box to nothing.
    float us[4] = {clampU(centreU - half - shear * 0.5f), clampU(centreU - half + shear * 0.5f),
                   clampU(centreU + half + shear * 0.5f), clampU(centreU + half - shear * 0.5f)};
    float vs[4] = {0, 1, 1, 0};
    std::vector<SDL_Vertex> v;
    for (int i : {0, 1, 2, 0, 2, 3}) v.push_back(bandVertex(us[i], vs[i]));
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_ADD);
    // Textured geometry blends by the texture's mode and untextured by the renderer's, so both are
    // switched. Both go back afterwards, because the texture is cached and drawn again with normal
    // blending.
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
    SDL_RenderGeometry(r_, tex, v.data(), static_cast<int>(v.size()), nullptr, 0);
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  }
}

// Breaks the runs into words and lines, places the lines by the item's alignment and copies each
// word as its own cached texture. Only the upright box around the corners is used, so text does
// not turn with its widget. Text higher than the box is not cut here.
void Painter::PaintText(const UiDrawItem& item) {
  glm::vec2 mn = item.corners[0], mx = item.corners[0];
  for (glm::vec2 q : item.corners) {
    mn = glm::min(mn, q);
    mx = glm::max(mx, q);
  }
  const float boxW = mx.x - mn.x, boxH = mx.y - mn.y;
  const int baseSize = std::max(4, static_cast<int>(std::lround(item.fontPixels)));

  // Words with their style, then lines filled greedily up to the box width.
  std::vector<std::vector<Placed>> lines(1);
  float lineWidth = 0.0f;
  auto measure = [&](const std::string& s, int size, bool bold) {
    TTF_Font* f = fonts_.Get(size, bold);
    int w = 0, h = 0;
    if (f && !s.empty()) TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return static_cast<float>(w);
  };
  // A line goes on from one run to the next, so a change of style does not break it; lineWidth is
  // where the next word starts.
  for (const TextRun& run : item.runs) {
    int size = run.size > 0 ? run.size : baseSize;
    size_t i = 0;
    while (i < run.text.size()) {
      if (run.text[i] == '\n') {
        lines.emplace_back();
        lineWidth = 0.0f;
        ++i;
        continue;
      }
      // At a space this finds i itself, and the step over the space below still moves on. A
      // newline is left for the next turn of the loop.
      size_t end = run.text.find_first_of(" \n", i);
      if (end == std::string::npos) end = run.text.size();
      if (end < run.text.size() && run.text[end] == ' ') ++end;  // a word keeps its trailing space
      std::string word = run.text.substr(i, end - i);
      float w = measure(word, size, run.bold);
      // An empty line does not wrap, so a word wider than the box gets a line of its own instead
      // of wrapping forever. Half a pixel of tolerance absorbs rounding in the box width.
      if (lineWidth > 0.0f && boxW > 0.0f && lineWidth + w > boxW + 0.5f) {
        lines.emplace_back();
        lineWidth = 0.0f;
      }
      lines.back().push_back(Placed{word, size, run.bold, run.color, lineWidth, w});
      lineWidth += w;
      i = end;
    }
  }
  // Alignments count row by row from the top left: 5 gives column 2 and row 1, so right and
  // middle.
  int col = static_cast<int>(item.alignment) % 3, row = static_cast<int>(item.alignment) / 3;
  std::vector<float> heights;
  float total = 0.0f;
  for (const auto& line : lines) {
    int size = baseSize;
    // The largest run sets the height of the line; an empty line keeps that of the base size.
    for (const Placed& p : line) size = std::max(size, p.size);
    TTF_Font* f = fonts_.Get(size, false);
    float h = f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(size) * 1.2f;
    heights.push_back(h);
    total += h;
  }
  // SDL y grows downwards: the box top is at height - mx.y.
  float top = static_cast<float>(height_) - mx.y;
  // In a box 100 high with 60 of text, the middle row starts 20 down and the bottom row 40 down.
  float y = top + (row == 0 ? 0.0f : row == 1 ? (boxH - total) * 0.5f : boxH - total);
  for (size_t li = 0; li < lines.size(); ++li) {
    float width = 0.0f;
    for (const Placed& p : lines[li]) width = p.x + p.width;
    float x = mn.x + (col == 0 ? 0.0f : col == 1 ? (boxW - width) * 0.5f : boxW - width);
    for (const Placed& p : lines[li]) {
      CachedText* t = TextFor(p.text, p.size, p.bold);
      if (t == nullptr) continue;
      SDL_Color k = ToSdlColor(p.color);
      SDL_SetTextureColorMod(t->texture, k.r, k.g, k.b);
      SDL_SetTextureAlphaMod(t->texture, k.a);
      // Words stand on the bottom of their line, so small runs line up there with large ones.
      SDL_FRect dst{std::round(x + p.x), std::round(y + heights[li] - static_cast<float>(t->height)),
                    static_cast<float>(t->width), static_cast<float>(t->height)};
      SDL_RenderCopyF(r_, t->texture, nullptr, &dst);
    }
    y += heights[li];
  }
}

// Draws one widget: drops it when off the screen, sets its clip, paints it by kind and takes the
// clip off again, which would otherwise cut the widgets after it.
void Painter::PaintItem(const UiDrawItem& item) {
  // Widgets off the screen (world canvases over plots far away) cost nothing.
  {
    glm::vec2 mn(1e30f), mx(-1e30f);
    if (item.kind == UiDrawItem::Kind::Line) {
      for (glm::vec2 q : item.points) mn = glm::min(mn, q), mx = glm::max(mx, q);
      // An arrow's tip reaches past the end point by twice the line width. A line without points
      // keeps its inverted box and returns below.
      mn -= glm::vec2(item.width * 2.0f);
      mx += glm::vec2(item.width * 2.0f);
    } else {
      for (glm::vec2 q : item.corners) mn = glm::min(mn, q), mx = glm::max(mx, q);
    }
    if (mx.x < 0 || mx.y < 0 || mn.x > static_cast<float>(width_) || mn.y > static_cast<float>(height_)) return;
  }
  if (item.clipped) {
    // The item's clip counts from the bottom, SDL's from the top: in a picture 1080 high, y 100
    // with height 200 starts at 780.
    SDL_Rect clip{static_cast<int>(std::floor(item.clip.x)),
                  static_cast<int>(std::floor(static_cast<float>(height_) - item.clip.y - item.clip.height)),
                  static_cast<int>(std::ceil(item.clip.width)), static_cast<int>(std::ceil(item.clip.height))};
    // No clip has been set yet, so none needs taking off.
    if (clip.w <= 0 || clip.h <= 0) return;
    SDL_RenderSetClipRect(r_, &clip);
  }
  switch (item.kind) {
    case UiDrawItem::Kind::Image:
      PaintImage(item);
      break;
    case UiDrawItem::Kind::Text:
      PaintText(item);
      break;
    case UiDrawItem::Kind::Line:
      PaintLine(item.points, item.width, item.color, item.startCap, item.endCap);
      break;
  }
  if (item.clipped) SDL_RenderSetClipRect(r_, nullptr);
}

// Draws one whole frame: background, world, widgets, then the counter unless fps is negative. Size
// and frame number are set first, as the culling and the caches read them. The finished frame is
// not presented here; that is left to the caller.
void Painter::Paint(int width, int height, double fps) {
  width_ = width;
  height_ = height;
  ++frame_;
  SDL_Color bg = ToSdlColor(kBackground);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(r_);
  PaintWorld();
  // Painted in list order, so later widgets cover earlier ones.
  for (const UiDrawItem& item : BuildUiDrawList(true)) PaintItem(item);
  if (fps >= 0.0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "FPS %d", static_cast<int>(std::lround(fps)));
    if (CachedText* t = TextFor(buf, 14, true)) {
      // Bottom right: the top edge is where game screens put their resource lines.
      SDL_FRect dst{static_cast<float>(width - t->width - 6), static_cast<float>(height - t->height - 4),
                    static_cast<float>(t->width), static_cast<float>(t->height)};
      SDL_SetTextureColorMod(t->texture, 255, 235, 120);
      SDL_SetTextureAlphaMod(t->texture, 255);
      SDL_RenderCopyF(r_, t->texture, nullptr, &dst);
    }
  }
  // Shrunk pictures go as soon as a frame passes without them: while the camera zooms every
  // frame asks for new sizes.
  for (auto it = shrunk_.begin(); it != shrunk_.end();) {
    // A copy last used in frame 10 outlives frame 11 and goes at the end of frame 12.
    if (it->second.owner.expired() || it->second.lastFrame < frame_ - 1) {
      SDL_DestroyTexture(it->second.texture);
      it = shrunk_.erase(it);
    } else {
      ++it;
    }
  }
  if (frame_ % 60 == 0) Evict();
}

}  // namespace engine::render::detail

#endif  // KORVEL_HAVE_SDL

/*
 * Keeps pixels as one row-major array and reads, writes and copies them singly or in blocks.
 * Single-pixel access runs its coordinates through the wrap mode, while block access refuses
 * rectangles that reach outside. Writes leave the revision alone, so Apply must follow them before
 * renderers can notice. Sprites share ownership of their texture, and a process-wide cache maps
 * paths to textures.
 */
#include "engine/world/texture.h"

#include <algorithm>
#include <map>

#include "engine/core/log.h"

namespace engine {
namespace {

// The remainder of a negative number is zero or negative in C++, so size is added back: -1 on a
// width of 4 gives 3 when repeating, and 0 when clamping. The size must be at least 1, which the
// constructor ensures.
int Wrap(int v, int size, TextureWrapMode mode) {
  if (mode == TextureWrapMode::Clamp) return std::clamp(v, 0, size - 1);
  int r = v % size;
  return r < 0 ? r + size : r;
}

struct Library {
  TextureLibrary::Loader loader;
  std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> cache;
};

// Allocated once and never deleted, so the cache stays usable while other statics are destroyed at
// exit.
Library& Lib() {
  static Library* lib = new Library;
  return *lib;
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      format_(format),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color32(0, 0, 0, 0)) {}

size_t Texture2D::Index(int x, int y) const {
  return static_cast<size_t>(Wrap(y, height_, wrap_)) * static_cast<size_t>(width_) +
         static_cast<size_t>(Wrap(x, width_, wrap_));
}

Color Texture2D::GetPixel(int x, int y) const { return pixels_[Index(x, y)].ToColor(); }

Color32 Texture2D::GetPixel32(int x, int y) const { return pixels_[Index(x, y)]; }

void Texture2D::SetPixel(int x, int y, const Color& c) { pixels_[Index(x, y)] = Color32::FromColor(c); }

std::vector<Color> Texture2D::GetPixels(int x, int y, int w, int h) const {
  std::vector<Color> out;
  if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width_ || y + h > height_) return out;
  out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out.push_back(pixels_[static_cast<size_t>(y + r) * width_ + (x + c)].ToColor());
  return out;
}

bool Texture2D::SetPixels(int x, int y, int w, int h, const std::vector<Color>& colors) {
  if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width_ || y + h > height_ ||
      colors.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
    Log::Error("Texture block write outside the texture or with the wrong colour count");
    return false;
  }
  size_t i = 0;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      pixels_[static_cast<size_t>(y + r) * width_ + (x + c)] = Color32::FromColor(colors[i++]);
  return true;
}

bool Texture2D::SetPixels32(const std::vector<Color32>& colors) {
  if (colors.size() != pixels_.size()) return false;
  pixels_ = colors;
  return true;
}

bool Texture2D::CopyPixelsFrom(const Texture2D& source) {
  if (source.width_ != width_ || source.height_ != height_) return false;
  pixels_ = source.pixels_;
  return true;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, glm::vec2 pivot,
                                       float pixelsPerUnit) {
  if (!texture) return nullptr;
  auto s = std::make_shared<Sprite>();
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  // Zero, negative and NaN scales all fail this test and fall back to 100.
  s->pixelsPerUnit_ = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
  s->name_ = s->texture_->name();
  return s;
}

void TextureLibrary::SetLoader(Loader loader) { Lib().loader = std::move(loader); }

// Replaces whatever the path held. A null stored here counts as a hit, so Load returns it without
// asking the loader.
void TextureLibrary::Add(std::string path, std::shared_ptr<Texture2D> texture) {
  Lib().cache[std::move(path)] = std::move(texture);
}

std::shared_ptr<Texture2D> TextureLibrary::Load(std::string_view path) {
  Library& lib = Lib();
  auto it = lib.cache.find(path);
  if (it != lib.cache.end()) return it->second;
  if (!lib.loader) return nullptr;
  auto tex = lib.loader(path);
  // A miss is not stored, so the loader is asked again on the next call for that path.
  if (tex) lib.cache.emplace(std::string(path), tex);
  return tex;
}

void TextureLibrary::Clear() { Lib().cache.clear(); }

}  // namespace engine

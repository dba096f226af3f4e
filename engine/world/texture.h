#pragma once
// CPU-side textures (8 bits per channel, no mip levels) and sprites cut from them. Pixel (0, 0) is
// the bottom-left; blocks are read and written row by row from their bottom-left pixel.
// Apply() marks the pixels as uploaded; renderers compare revision() to know when to refresh.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/world/color.h"

namespace engine {

// Both are 32 bits with 8 per channel; the name only records what the creator asked for.
enum class TextureFormat { RGBA32, ARGB32 };
enum class TextureWrapMode { Repeat, Clamp };

struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  friend bool operator==(const Rect&, const Rect&) = default;
};

class Texture2D {
 public:
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  int mipmapCount() const { return 1; }
  TextureWrapMode wrapMode() const { return wrap_; }
  void SetWrapMode(TextureWrapMode m) { wrap_ = m; }
  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }

  // Coordinates outside the texture repeat or clamp by the wrap mode.
  Color GetPixel(int x, int y) const;
  Color32 GetPixel32(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  // A w x h block; false (nothing written / empty result) unless it lies inside the texture and,
  // for writes, the colour count is w x h.
  std::vector<Color> GetPixels(int x, int y, int w, int h) const;
  std::vector<Color> GetPixels() const { return GetPixels(0, 0, width_, height_); }
  bool SetPixels(int x, int y, int w, int h, const std::vector<Color>& colors);
  bool SetPixels(const std::vector<Color>& colors) { return SetPixels(0, 0, width_, height_, colors); }
  const std::vector<Color32>& GetPixels32() const { return pixels_; }
  bool SetPixels32(const std::vector<Color32>& colors);
  // Copies every pixel of a texture of the same size.
  bool CopyPixelsFrom(const Texture2D& source);

  void Apply() { ++revision_; }
  uint64_t revision() const { return revision_; }

 private:
  size_t Index(int x, int y) const;

  int width_;
  int height_;
  TextureFormat format_;
  TextureWrapMode wrap_ = TextureWrapMode::Repeat;
  std::string name_;
  std::vector<Color32> pixels_;
  uint64_t revision_ = 0;
};

class Sprite {
 public:
  // rect in pixels of the texture; pivot normalised within the rect.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, glm::vec2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100.0f);

  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  glm::vec2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  glm::vec2 pivot_{0.5f};
  float pixelsPerUnit_ = 100.0f;
  std::string name_;
};

// Packed pictures by path ("FOW/fullclouds"). The window or a test installs the loader; results
// are cached per path. Without a loader, or when it finds nothing, Load returns null.
class TextureLibrary {
 public:
  using Loader = std::function<std::shared_ptr<Texture2D>(std::string_view path)>;
  static void SetLoader(Loader loader);
  static void Add(std::string path, std::shared_ptr<Texture2D> texture);
  static std::shared_ptr<Texture2D> Load(std::string_view path);
  static void Clear();
};

}  // namespace engine

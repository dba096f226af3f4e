#pragma once
// Draws the world view and the widget draw list onto an SDL renderer (a window's or a software
// renderer's over an image). Shared by the window and the headless screenshot.

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/draw_list.h"
#include "engine/world/color.h"

namespace engine {
class Texture2D;
}

namespace engine::render::detail {

struct Projector;

// Keeps TTF started while any painter lives.
class Fonts {
 public:
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  // Null when the font file is missing (text is then not drawn).
  TTF_Font* Get(int pixels, bool bold);
  bool available() const { return available_; }

 private:
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  bool ttf_ = false;
  bool available_ = false;
};

class Painter {
 public:
  explicit Painter(SDL_Renderer* renderer);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // One whole frame: background, world, widgets, and the frame rate when fps >= 0.
  void Paint(int width, int height, double fps);

 private:
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<Texture2D> owner;
    uint64_t revision = 0;
    int64_t lastFrame = 0;
  };
  struct CachedText {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int64_t lastFrame = 0;
  };
  struct Placed {
    std::string text;
    int size = 14;
    bool bold = false;
    Color color;
    float x = 0, width = 0;
  };

  SDL_FPoint ToSdl(glm::vec2 p) const { return {p.x, static_cast<float>(height_) - p.y}; }
  static SDL_Color ToSdlColor(const Color& c);
  SDL_Texture* TextureFor(const std::shared_ptr<Texture2D>& texture);
  // The texture shrunk to `size` pixels square, made once per size: the software renderer's
  // scaled copy costs several times a plain blended one.
  SDL_Texture* ShrunkTextureFor(const std::shared_ptr<Texture2D>& texture, int size);
  CachedText* TextFor(const std::string& text, int size, bool bold);
  void Evict();

  void PaintWorld();
  // Fills a polygon after dropping it when off screen and clipping it to the screen.
  void FillClipped(const std::vector<glm::vec2>& points, const Color& color);
  // FillClipped for a convex polygon: opaque ones are filled as horizontal bands, each an
  // axis-aligned rectangle (a plain block fill) with thin slanted slivers at its ends, instead of
  // triangles whose bounding boxes the software renderer scans pixel by pixel.
  void FillConvex(const std::vector<glm::vec2>& points, const Color& color);
  // A packed image centred at a screen point, `size` pixels square.
  void PaintIcon(const std::string& path, glm::vec2 centre, float size, float alpha);
  // A text on a dark plate centred at a screen point.
  void PaintTag(glm::vec2 centre, const std::string& text, int size, bool bold, const Color& ink, const Color& back);
  void PaintItem(const UiDrawItem& item);
  void PaintImage(const UiDrawItem& item);
  void PaintText(const UiDrawItem& item);
  void PaintLine(const std::vector<glm::vec2>& points, float width, const Color& color, const std::string& startCap,
                 const std::string& endCap);
  void PaintLabel(glm::vec2 centre, const std::string& text, int size, const Color& color);
  void FillPolygon(const std::vector<glm::vec2>& points, const Color& color);
  void OutlinePolygon(const std::vector<glm::vec2>& points, const Color& color);

  SDL_Renderer* r_;
  Fonts fonts_;
  int width_ = 0, height_ = 0;
  int64_t frame_ = 0;
  std::map<const Texture2D*, CachedTexture> textures_;
  std::map<std::pair<const Texture2D*, int>, CachedTexture> shrunk_;
  std::map<std::string, CachedText> texts_;
};

}  // namespace engine::render::detail

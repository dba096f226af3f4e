#pragma once
// What the widget trees show, flattened into screen-space items in drawing order. The window and
// the headless screenshot draw from it; tests read it to see what is on screen.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/world/texture.h"

namespace engine {

struct UiDrawItem {
  enum class Kind { Image, Text, Line };
  Kind kind = Kind::Image;
  const Graphic* graphic = nullptr;  // valid for the frame the list was built in
  // Screen pixels, (0, 0) bottom-left: lower-left, upper-left, upper-right, lower-right.
  glm::vec2 corners[4];
  Color color;  // effective colour (groups and fades applied)
  bool clipped = false;
  Rect clip;  // screen pixels, when clipped

  // Images.
  std::shared_ptr<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1.0f;
  bool preserveAspect = false;
  ImageShine shine;
  ImageDissolve dissolve;

  // Texts: runs with the effective alpha applied; size in screen pixels.
  std::vector<TextRun> runs;
  float fontPixels = 14.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;

  // Lines: points and width in screen pixels.
  std::vector<glm::vec2> points;
  float width = 1.0f;
  std::string startCap, endCap;
};

// World canvases first, then overlays, each in canvas order, widgets in tree order. Lays the
// canvases out first when layout is true.
std::vector<UiDrawItem> BuildUiDrawList(bool layout = true);

}  // namespace engine

#pragma once
// Walks a canvas tree in drawing order; shared by hit testing and the draw list.

#include <vector>

namespace engine {
class Canvas;
class Graphic;
class RectTransform;
}  // namespace engine

namespace engine::ui_detail {

struct MaskNode {
  const RectTransform* rect = nullptr;
  int parent = -1;
};

struct DrawnGraphic {
  Graphic* graphic = nullptr;
  int mask = -1;  // innermost clipping mask, index into the masks list
};

// Graphics under a root canvas in drawing order: active objects, enabled graphics, subtrees of
// followers behind the camera left out.
void CollectGraphics(const Canvas* root, std::vector<DrawnGraphic>& graphics, std::vector<MaskNode>& masks);

}  // namespace engine::ui_detail

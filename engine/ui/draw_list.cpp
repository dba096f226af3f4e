/*
 * Turns the visible widgets of the root canvases into draw items whose corners, clips, points and
 * sizes are already in screen pixels. BuildUiDrawList can lay the canvases out first, then
 * collects each root's graphics and masks, projects them through the canvas's event camera and
 * fills the fields of each kind. A graphic is dropped when its effective alpha is not above zero,
 * when one of its points or masks cannot be projected, or when it has no runs or too few points to
 * draw.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/canvas.h"
#include "engine/ui/detail/traversal.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_line.h"
#include "engine/world/camera.h"
#include "engine/data/fields.h"

namespace engine {

void UiLine::describe(Fields& f) {
  Graphic::describe(f);
  f("points", points_)("width", width_)("loop", loop_)("startCap", startCap_)("endCap", endCap_);
}

namespace {

// With no camera, as on an overlay, world x and y already are screen pixels. Otherwise a depth not
// above zero is refused; the negated comparison refuses NaN too.
bool ToScreen(const Camera* cam, const glm::vec3& world, glm::vec2& out) {
  if (cam == nullptr) {
    out = {world.x, world.y};
    return true;
  }
  glm::vec3 s = cam->WorldToScreenPoint(world);
  if (!(s.z > 0.0f)) return false;
  out = {s.x, s.y};
  return true;
}

// Bounding box of the four projected corners, so a rotated mask clips to the upright box around
// it. One corner that cannot be projected fails the whole box.
bool ScreenBox(const RectTransform* rt, const Camera* cam, Rect& out) {
  glm::vec3 corners[4];
  rt->GetWorldCorners(corners);
  glm::vec2 mn(0.0f), mx(0.0f);
  for (int i = 0; i < 4; ++i) {
    glm::vec2 s;
    if (!ToScreen(cam, corners[i], s)) return false;
    mn = i == 0 ? s : glm::min(mn, s);
    mx = i == 0 ? s : glm::max(mx, s);
  }
  out = Rect{mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
  return true;
}

// Rectangles that do not meet get size 0, not a negative one: x spans 0..10 and 20..30 give x0 =
// 20, x1 = 10 and width 0.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

std::vector<UiDrawItem> BuildUiDrawList(bool layout) {
  if (layout) Canvas::ForceUpdateCanvases();
  std::vector<UiDrawItem> items;
  std::vector<ui_detail::DrawnGraphic> graphics;
  std::vector<ui_detail::MaskNode> masks;
  for (Canvas* root : Canvas::RootCanvasesInDrawOrder()) {
    const Camera* cam = root->eventCamera();
    // A null camera is normal for an overlay, but a world canvas cannot be projected without one.
    if (root->renderMode() == CanvasRenderMode::WorldSpace && cam == nullptr) continue;
    graphics.clear();
    masks.clear();
    ui_detail::CollectGraphics(root, graphics, masks);
    for (const ui_detail::DrawnGraphic& dg : graphics) {
      const Graphic* g = dg.graphic;
      const RectTransform* rt = g->rectTransform();
      if (rt == nullptr) continue;
      UiDrawItem item;
      item.graphic = g;
      item.color = g->EffectiveColor();
      if (!(item.color.a > 0.0f)) continue;

      glm::vec3 corners[4];
      rt->GetWorldCorners(corners);
      bool visible = true;
      for (int i = 0; i < 4 && visible; ++i) visible = ToScreen(cam, corners[i], item.corners[i]);
      if (!visible) continue;

      // Climbs from the innermost mask to the outermost, shrinking the clip at each step.
      for (int m = dg.mask; m >= 0; m = masks[static_cast<size_t>(m)].parent) {
        Rect box;
        if (!ScreenBox(masks[static_cast<size_t>(m)].rect, cam, box)) {
          visible = false;
          break;
        }
        item.clip = item.clipped ? Intersect(item.clip, box) : box;
        item.clipped = true;
      }
      if (!visible) continue;

      if (const auto* image = dynamic_cast<const Image*>(g)) {
        item.kind = UiDrawItem::Kind::Image;
        item.sprite = image->sprite();
        item.type = image->type();
        item.fillMethod = image->fillMethod();
        item.fillOrigin = image->fillOrigin();
        item.fillClockwise = image->fillClockwise();
        item.fillAmount = image->fillAmount();
        item.preserveAspect = image->preserveAspect();
        item.shine = image->shine();
        item.dissolve = image->dissolve();
      } else if (const auto* text = dynamic_cast<const Text*>(g)) {
        item.kind = UiDrawItem::Kind::Text;
        item.alignment = text->alignment();
        float rectHeight = rt->rect().height;
        // Corners 0 and 1 are lower-left and upper-left, so this is the projected height. A
        // rectangle 50 units high that covers 100 pixels gives scale 2, and font size 14 becomes
        // 28 pixels.
        float screenHeight = glm::length(item.corners[1] - item.corners[0]);
        float scale = rectHeight > 0.0f ? screenHeight / rectHeight : rt->transform()->lossyScale().y;
        item.fontPixels = static_cast<float>(text->fontSize()) * scale;
        for (TextRun run : text->runs()) {
          // Tag colours keep their own hue; the widget's alpha, groups and fades still apply.
          bool tagged = !(run.color == text->color());
          if (tagged) {
            run.color.a *= item.color.a;
          } else {
            run.color = item.color;
          }
          // Rounds to the nearest pixel: size 15 at scale 1.5 is 22.5, plus 0.5 gives 23. A size
          // of 0 or less is passed on unscaled.
          if (run.size > 0) run.size = static_cast<int>(static_cast<float>(run.size) * scale + 0.5f);
          item.runs.push_back(std::move(run));
        }
        if (item.runs.empty()) continue;
      } else if (const auto* line = dynamic_cast<const UiLine*>(g)) {
        item.kind = UiDrawItem::Kind::Line;
        for (glm::vec2 p : line->points()) {
          glm::vec2 s;
          if (!ToScreen(cam, rt->transform()->TransformPoint(glm::vec3(p, 0.0f)), s)) {
            visible = false;
            break;
          }
          item.points.push_back(s);
        }
        if (!visible || item.points.size() < 2) continue;
        if (line->loop()) item.points.push_back(item.points.front());
        item.width = line->width() * rt->transform()->lossyScale().x;
        item.startCap = line->startCap();
        item.endCap = line->endCap();
      } else {
        continue;
      }
      items.push_back(std::move(item));
    }
  }
  return items;
}

}  // namespace engine

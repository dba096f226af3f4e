/*
 * Moves a content rectangle relative to a viewport in answer to drags, wheel input and normalized
 * positions set by code. Extents measures both rectangles in the viewport's local space, and those
 * inputs all end in MoveContent, which drops disabled axes, applies the clamp, writes the
 * content's local position and raises the change event. A drag moves the content only between
 * OnBeginDrag and OnEndDrag, which set and clear dragging_. The scroll position is not stored but
 * measured anew from the two rectangles.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/data/json.h"
#include "engine/ui/rect_transform.h"
#include "engine/data/fields.h"

namespace engine {

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* v = viewport_.get()) return v;
  return gameObject()->GetComponent<RectTransform>();
}

bool ScrollRect::Extents(int axis, float& contentMin, float& contentSize, float& viewMin, float& viewSize) const {
  const RectTransform* content = content_.get();
  const RectTransform* view = viewport();
  if (content == nullptr || view == nullptr) return false;
  glm::vec3 corners[4];
  content->GetWorldCorners(corners);
  float lo = 0.0f, hi = 0.0f;
  for (int i = 0; i < 4; ++i) {
    // Taking the extremes over all four corners gives the bounding extent even when the content is
    // rotated relative to the viewport.
    float v = view->transform()->InverseTransformPoint(corners[i])[axis];
    if (i == 0 || v < lo) lo = v;
    if (i == 0 || v > hi) hi = v;
  }
  Rect r = view->rect();
  contentMin = lo;
  contentSize = hi - lo;
  viewMin = axis == 0 ? r.x : r.y;
  viewSize = axis == 0 ? r.width : r.height;
  return true;
}

float ScrollRect::NormalizedPosition(int axis) const {
  float cMin, cSize, vMin, vSize;
  if (!Extents(axis, cMin, cSize, vMin, vSize)) return axis == 1 ? 1.0f : 0.0f;
  // Content that fits reads as resting at its start: the top, or the left edge.
  if (cSize <= vSize) return axis == 1 ? 1.0f : 0.0f;
  return (vMin - cMin) / (cSize - vSize);
}

void ScrollRect::SetNormalizedPosition(float v, int axis) {
  float cMin, cSize, vMin, vSize;
  if (!Extents(axis, cMin, cSize, vMin, vSize) || cSize <= vSize) return;
  if (std::isnan(v)) return;
  if (movement_ == ScrollMovement::Clamped) v = std::clamp(v, 0.0f, 1.0f);
  // With content 300 long, a view 100 long and vMin -50, v = 0 puts the content's low edge at -50
  // and v = 1 puts it at -250, where the high edges of both meet at 50.
  float target = vMin - v * (cSize - vSize);
  glm::vec2 delta(0.0f);
  delta[axis] = target - cMin;
  MoveContent(delta);
}

void ScrollRect::MoveContent(glm::vec2 delta) {
  RectTransform* content = content_.get();
  RectTransform* view = viewport();
  if (content == nullptr || view == nullptr) return;
  if (!horizontal_) delta.x = 0.0f;
  if (!vertical_) delta.y = 0.0f;
  if (movement_ == ScrollMovement::Clamped) {
    for (int axis = 0; axis < 2; ++axis) {
      float cMin, cSize, vMin, vSize;
      if (!Extents(axis, cMin, cSize, vMin, vSize)) continue;
      float newMin = cMin + delta[axis];
      float lo, hi;
      if (cSize > vSize) {
        lo = vMin - (cSize - vSize);
        hi = vMin;
      } else {
        // Content that fits rests at the top (vertical) or the left edge (horizontal).
        lo = hi = axis == 1 ? vMin + vSize - cSize : vMin;
      }
      // An enabled axis is clamped even when its delta is 0, so a move along one axis also pulls
      // the other back into range.
      if ((axis == 0 && horizontal_) || (axis == 1 && vertical_)) delta[axis] = std::clamp(newMin, lo, hi) - cMin;
    }
  }
  if (delta == glm::vec2(0.0f)) return;
  // The delta is in viewport space but the local position is in the space of the content's parent,
  // so it is carried over through world space.
  glm::vec3 world = view->transform()->TransformVector(glm::vec3(delta, 0.0f));
  Transform* t = content->transform();
  glm::vec3 local = t->parent() ? t->parent()->InverseTransformVector(world) : world;
  t->SetLocalPosition(t->localPosition() + local);
  onValueChanged_.Raise(normalizedPosition());
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) { (void)e; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled()) return;
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled()) return;
  RectTransform* view = viewport();
  if (view == nullptr) return;
  glm::vec2 now, before;
  // Converting both the current and the previous pointer position gives the delta in the
  // viewport's own units; if either conversion fails, this step is skipped.
  if (!view->ScreenPointToLocal(e.position, now) || !view->ScreenPointToLocal(e.position - e.delta, before)) return;
  MoveContent(now - before);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  (void)e;
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled()) return;
  float amount = e.delta.y * sensitivity_;
  // The wheel pulls the content towards the side the user scrolls to.
  if (vertical_) {
    MoveContent({0.0f, -amount});
  } else {
    MoveContent({amount, 0.0f});
  }
}

void ScrollRect::describe(Fields& f) {
  f("content", content_)("viewport", viewport_)("horizontal", horizontal_)("vertical", vertical_)(
      "movementType", movement_)("scrollSensitivity", sensitivity_);
}

}  // namespace engine

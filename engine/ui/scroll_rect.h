#pragma once
// Scroll view: a content rectangle moved inside a viewport by drags and the mouse wheel.
//
// Normalised positions run 0..1 over the scrollable range: vertical 0 shows the bottom of the
// content, 1 its top; horizontal 0 its left edge, 1 its right. Content no larger than the
// viewport reads 1 (vertical) or 0 (horizontal) when it sits at the start. Clamped movement (the
// default) keeps the content inside the scrollable range.

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/data/enum_traits.h"
#include "engine/ui/pointer_events.h"

namespace engine {

class RectTransform;

enum class ScrollMovement { Unrestricted, Clamped };
ENGINE_ENUM(ScrollMovement, Name, Unrestricted, Clamped)

class ScrollRect final : public Component,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler {
 public:
  RectTransform* content() const { return content_.get(); }
  void SetContent(RectTransform* c) { content_ = c; }
  // The visible window; this object's rectangle when none is set.
  RectTransform* viewport() const;
  void SetViewport(RectTransform* v) { viewport_ = v; }
  bool horizontal() const { return horizontal_; }
  void SetHorizontal(bool h) { horizontal_ = h; }
  bool vertical() const { return vertical_; }
  void SetVertical(bool v) { vertical_ = v; }
  ScrollMovement movementType() const { return movement_; }
  void SetMovementType(ScrollMovement m) { movement_ = m; }
  // Canvas units per wheel notch.
  float scrollSensitivity() const { return sensitivity_; }
  void SetScrollSensitivity(float s) { sensitivity_ = s; }

  float verticalNormalizedPosition() const { return NormalizedPosition(1); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
  float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  glm::vec2 normalizedPosition() const { return {NormalizedPosition(0), NormalizedPosition(1)}; }

  // Raised with the normalised position whenever the content moves.
  Event<glm::vec2>& onValueChanged() { return onValueChanged_; }
  bool dragging() const { return dragging_; }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

  void describe(Fields& f) override;

 private:
  // Content and viewport extents along an axis, in the viewport's local space.
  bool Extents(int axis, float& contentMin, float& contentSize, float& viewMin, float& viewSize) const;
  float NormalizedPosition(int axis) const;
  void SetNormalizedPosition(float v, int axis);
  // Moves the content by a delta in the viewport's local space, clamped as configured.
  void MoveContent(glm::vec2 delta);
  float ScaleToViewport() const;

  Ref<RectTransform> content_;
  Ref<RectTransform> viewport_;
  bool horizontal_ = false;
  bool vertical_ = true;
  ScrollMovement movement_ = ScrollMovement::Clamped;
  float sensitivity_ = 20.0f;
  bool dragging_ = false;
  Event<glm::vec2> onValueChanged_;
};

}  // namespace engine

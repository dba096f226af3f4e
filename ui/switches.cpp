/*
 * Implements a tap switch and a draggable slider. The switch keeps its value in _state and passes
 * flips through Toggle, which redraws and then notifies. For the slider, TouchSliderController
 * holds the configured parts and forwards calls, while TouchSliderHandle does the work after Awake
 * has passed those parts to Init. Drag events then move the handle either freely or from drop
 * point to drop point and report through the matching callback.
 */
#include "ui/switches.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/data/numbers.h"
#include "ui/ui_services.h"

namespace korvel {

// ---- ToggleSwitchController -------------------------------------------------------------------

ColorManager* ToggleSwitchController::Colors() {
  // The lookup is cached once it succeeds and repeated while nothing has been found.
  if (!colors_) colors_ = ui::FindColors();
  return colors_.get();
}

void ToggleSwitchController::Start() {
  UpdatePosition();
  // UpdatePosition has just painted the on or off colour, so a disabled switch must be greyed
  // again.
  if (!_enabled) SetEnabled(false);
}

void ToggleSwitchController::SetState(bool value) {
  if (value == _state) return;
  Toggle();
  _state = value;
}

// The value and the handle change before the event is raised, so a listener reading State already
// sees the new value.
void ToggleSwitchController::Toggle() {
  if (!_enabled) return;
  _state = !_state;
  UpdatePosition();
  OnToggleChanged.Raise(_state);
}

void ToggleSwitchController::SetEnabled(bool value) {
  _enabled = value;
  if (value) {
    UpdatePosition();
  } else if (ColorManager* c = Colors(); c != nullptr && Background) {
    Background->SetColor(c->DisabledButtonLabel);
  }
}

// Puts the handle at +21 for on and -21 for off. It does not look at _enabled, so calling it on a
// disabled switch replaces the grey.
void ToggleSwitchController::UpdatePosition() {
  if (engine::Image* handle = Handle.get()) {
    handle->transform()->SetLocalPosition({_state ? kHandleOffset : -kHandleOffset, 0.0f, 0.0f});
  }
  if (ColorManager* c = Colors(); c != nullptr && Background) {
    Background->SetColor(_state ? c->UIToggleSwitchGreen : c->UIToggleSwitchWhite);
  }
}

void ToggleSwitchController::OnPointerClick(engine::PointerEventData&) { Toggle(); }

void ToggleSwitchController::describe(engine::Fields& f) { f("Background", Background)("Handle", Handle); }

// ---- TouchSliderHandle ------------------------------------------------------------------------

void TouchSliderHandle::Init(std::vector<engine::Ref<engine::RectTransform>> drops, bool snapToDrops,
                             float noSnapMinPosition, float noSnapMaxPosition, engine::Text* noSnapValueText,
                             std::string textSuffix) {
  engine::Transform* parent = transform()->parent();
  // Without a parent rectangle the track stays empty, and LocalDeltaX falls back to raw pixels.
  track_ = parent != nullptr ? engine::GetRectTransform(static_cast<const engine::Component*>(parent)) : nullptr;
  // Empty references must go before sorting, since the comparison dereferences both sides.
  drops.erase(std::remove_if(drops.begin(), drops.end(), [](const auto& d) { return !d; }), drops.end());
  // Indices reported and accepted later refer to this sorted order, not to the order supplied: for
  // points at x 40, 0 and 20, index 0 is the one at 0.
  std::stable_sort(drops.begin(), drops.end(), [](const auto& a, const auto& b) {
    return a->transform()->localPosition().x < b->transform()->localPosition().x;
  });
  Drops = std::move(drops);
  SnapToDrops = snapToDrops;
  NoSnapMinPosition = noSnapMinPosition;
  NoSnapMaxPosition = noSnapMaxPosition;
  NoSnapValueText = noSnapValueText;
  TextSuffix = std::move(textSuffix);
  NoSnapOnValueChanged = nullptr;
  SnapOnValueChanged = nullptr;
  SnapOnDragEnded = nullptr;
}

void TouchSliderHandle::RefreshText() {
  engine::Text* text = NoSnapValueText.get();
  if (text == nullptr) return;
  const float percent = NoSnapValue * 100.0f;
  // Halves round to the even number: 0.125 shows 12 and 0.375 shows 38, followed by the suffix.
  text->SetText(std::to_string(engine::RoundHalfEvenToInt(percent)) + TextSuffix);
}

void TouchSliderHandle::SetValue(float value) {
  glm::vec3 p = transform()->localPosition();
  // Between ends -100 and 100, a value of 0.75 puts the handle at 50.
  p.x = NoSnapMinPosition + (NoSnapMaxPosition - NoSnapMinPosition) * value;
  transform()->SetLocalPosition(p);
  NoSnapValue = value;
  RefreshText();
}

void TouchSliderHandle::SetSnappedValue(int index) {
  if (index < 0 || index >= static_cast<int>(Drops.size()) || !Drops[index]) return;
  transform()->SetLocalPosition(Drops[index]->transform()->localPosition());
  lastSnappedIndex_ = index;
}

void TouchSliderHandle::OnBeginDrag(engine::PointerEventData& e) {
  // Snapped dragging follows this separate x, starting from where the handle rests.
  snapXValue = transform()->localPosition().x;
  glm::vec2 local{0.0f};
  if (engine::RectTransform* track = track_.get()) track->ScreenPointToLocal(e.position, local);
  _dragStartPosition = local;
}

float TouchSliderHandle::LocalDeltaX(const engine::PointerEventData& e) const {
  // The pointer's change is in screen pixels; the handle moves in the track's own units, which
  // differ whenever the canvas is scaled. Both ends of the move go through the rectangle.
  engine::RectTransform* track = track_.get();
  glm::vec2 now{0.0f}, before{0.0f};
  // Subtracting the delta gives the pointer's previous place. On a canvas scaled by 2, a move of
  // 10 pixels becomes 5 units. If either conversion fails, the pixel change is used as it is.
  if (track == nullptr || !track->ScreenPointToLocal(e.position, now) ||
      !track->ScreenPointToLocal(e.position - e.delta, before)) {
    return e.delta.x;
  }
  return now.x - before.x;
}

void TouchSliderHandle::OnDrag(engine::PointerEventData& e) {
  const float dx = LocalDeltaX(e);
  if (Snapped()) {
    // The movement is summed here because the handle itself jumps back to a point on every event.
    // With points at 0 and 100 and steps of 20, sums of 20 and 40 stay on 0 and 60 moves to 100;
    // measured from the handle, no step would ever get there.
    snapXValue += dx;
    const glm::vec3 target{snapXValue, transform()->localPosition().y, 0.0f};
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < Drops.size(); ++i) {
      if (!Drops[i]) continue;
      const float d = glm::distance(Drops[i]->transform()->localPosition(), target);
      if (d < bestDistance) {  // strict: on a tie the earlier point wins
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    if (best < 0) return;
    transform()->SetLocalPosition(Drops[best]->transform()->localPosition());
    lastSnappedIndex_ = best;
    // Raised on every drag event, even when the nearest point has not changed.
    if (SnapOnValueChanged) SnapOnValueChanged(best);
    return;
  }
  glm::vec3 p = transform()->localPosition();
  // The ends may be given right to left, and clamp requires its bounds in order. The value is
  // still measured from the minimum end: from 100 to -100, x 50 gives 0.25.
  const float lo = std::min(NoSnapMinPosition, NoSnapMaxPosition);
  const float hi = std::max(NoSnapMinPosition, NoSnapMaxPosition);
  p.x = std::clamp(p.x + dx, lo, hi);
  transform()->SetLocalPosition(p);
  const float range = NoSnapMaxPosition - NoSnapMinPosition;
  // Equal ends leave no range to measure against; the value then stays at 0 instead of NaN.
  NoSnapValue = range != 0.0f ? (p.x - NoSnapMinPosition) / range : 0.0f;
  RefreshText();
  if (NoSnapOnValueChanged) NoSnapOnValueChanged(NoSnapValue);
}

void TouchSliderHandle::OnEndDrag(engine::PointerEventData&) {
  // Also raised after a free drag, where the index is simply the last one stored, 0 at first.
  if (SnapOnDragEnded) SnapOnDragEnded(lastSnappedIndex_);
}

// ---- TouchSliderController --------------------------------------------------------------------

void TouchSliderController::Awake() {
  TouchSliderHandle* handle = Handle.get();
  if (handle == nullptr) return;
  // A missing end point counts as x 0. These positions are compared directly with the handle's
  // local x, so the points need the same parent space as the handle.
  const float start = NoSnapStartPoint ? NoSnapStartPoint->transform()->localPosition().x : 0.0f;
  const float end = NoSnapEndPoint ? NoSnapEndPoint->transform()->localPosition().x : 0.0f;
  // Drops is passed as a copy, so the handle's sorting leaves the controller's own list in its
  // original order.
  handle->Init(Drops, SnapToDrops, start, end, ValueText.get(), TextSuffix);
}

void TouchSliderController::SetValue(float value) {
  if (TouchSliderHandle* h = Handle.get()) h->SetValue(value);
}
void TouchSliderController::SetSnappedValue(int index) {
  if (TouchSliderHandle* h = Handle.get()) h->SetSnappedValue(index);
}
// This handler runs only in free mode and the index overload only in snapped mode. Without a
// handle the function is dropped.
void TouchSliderController::SetOnValueChangedHandler(std::function<void(float)> f) {
  if (TouchSliderHandle* h = Handle.get()) h->SetNoSnapOnValueChangedHandler(std::move(f));
}
void TouchSliderController::SetOnValueChangedHandler(std::function<void(int)> f) {
  if (TouchSliderHandle* h = Handle.get()) h->SetSnapOnValueChangedHandler(std::move(f));
}
void TouchSliderController::SetOnDragEndedHandler(std::function<void(int)> f) {
  if (TouchSliderHandle* h = Handle.get()) h->SetOnDragEndedHandler(std::move(f));
}

void TouchSliderController::describe(engine::Fields& f) {
  f("SnapToDrops", SnapToDrops)("ValueText", ValueText)("Drops", Drops)("NoSnapStartPoint", NoSnapStartPoint)(
      "NoSnapEndPoint", NoSnapEndPoint)("Handle", Handle)("TextSuffix", TextSuffix);
}

}  // namespace korvel

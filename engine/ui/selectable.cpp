/*
 * Implements the controls that answer the pointer: a shared base that tracks the pressed state and
 * tints a graphic, and a button, a toggle and a slider built on it. Pointer handlers check
 * IsInteractable before they change a value or click, and ApplyTint then picks the colour from the
 * same state. Toggle and Slider store the new value and update their visuals first, then raise the
 * event and invoke the bindings, so listeners see the finished state. Slider values set by code or
 * by the pointer pass through Clean inside Set.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/data/json.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/data/fields.h"

namespace engine {

namespace {
bool IsVertical(SliderDirection d) { return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom; }
bool IsReversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
}  // namespace

void ColorBlock::describe(Fields& f) { f("normal", normal)("pressed", pressed)("disabled", disabled); }

// ---- Selectable ---------------------------------------------------------------

void Selectable::Awake() {
  // A target assigned before Awake is kept; otherwise the graphic on the same object is used, if
  // there is one.
  if (target_.empty()) target_ = gameObject()->GetComponent<Graphic>();
}

void Selectable::SetInteractable(bool v) {
  interactable_ = v;
  if (!v) pressed_ = false;
  ApplyTint();
}

bool Selectable::IsInteractable() const { return interactable_ && enabled() && groups_.Get(gameObject()).interactable; }

void Selectable::OnPointerDown(PointerEventData& e) {
  (void)e;
  if (IsInteractable()) pressed_ = true;
  ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData& e) {
  (void)e;
  pressed_ = false;
  ApplyTint();
}

void Selectable::OnDisable() {
  pressed_ = false;
  if (transition_ == SelectableTransition::ColorTint) {
    // The tint is written directly because ApplyTint does nothing unless the component is active
    // and enabled.
    if (Graphic* g = target_.get()) g->SetTint(colors_.normal);
  }
}

void Selectable::ApplyTint() {
  if (transition_ != SelectableTransition::ColorTint) return;
  Graphic* g = target_.get();
  if (g == nullptr || !isActiveAndEnabled()) return;
  // Disabled wins over pressed, and pressed over normal.
  g->SetTint(!IsInteractable() ? colors_.disabled : (pressed_ ? colors_.pressed : colors_.normal));
}

void Selectable::describe(Fields& f) {
  f("interactable", interactable_)("transition", transition_)("colors", colors_)("targetGraphic", target_);
}

// ---- Button ---------------------------------------------------------------------

bool Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return false;
  onClick_.Raise();
  bindings_.Invoke();
  return true;
}

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  Press();
}

void Button::describe(Fields& f) {
  Selectable::describe(f);
  f("onClick", bindings_.bindings());
}

void BindClick(Button* button, Component* target, std::string method) {
  if (button == nullptr) return;
  button->clickBindings().Add(target, std::move(method));
}

// ---- Toggle ---------------------------------------------------------------------

void Toggle::SetGraphic(Graphic* g) {
  graphic_ = g;
  ShowState();
}

void Toggle::ShowState() {
  if (Graphic* g = graphic_.get()) g->SetEnabled(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowState();
}

void Toggle::SetIsOn(bool on) {
  // An unchanged state raises nothing, so a listener that sets the same value again does not start
  // a loop.
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged_.Raise(on);
  bindings_.Invoke(HandlerArg(on));
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::describe(Fields& f) {
  Selectable::describe(f);
  f("isOn", isOn_)("graphic", graphic_)("onValueChanged", bindings_.bindings());
}

// ---- Slider ---------------------------------------------------------------------

float Slider::Clean(float v) const {
  // NaN is replaced first because clamp would let it through. Ordering the bounds lets min_ be
  // larger than max_, which std::clamp itself does not allow.
  if (std::isnan(v)) v = min_;
  v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  if (whole_) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  float c = Clean(v);
  // The comparison uses the cleaned value: with whole numbers on and a value of 3, setting 3.2
  // gives 3 and notifies nobody. The visuals are still refreshed, since the range may have changed
  // around the same value.
  if (c == value_) {
    UpdateVisuals();
    return;
  }
  value_ = c;
  UpdateVisuals();
  if (notify) {
    onValueChanged_.Raise(value_);
    bindings_.Invoke(HandlerArg(value_));
  }
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  if (max_ == min_) return 0.0f;
  // This also holds for a descending range: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
  return (value_ - min_) / (max_ - min_);
}

void Slider::SetNormalizedValue(float v) { SetValue(min_ + (max_ - min_) * std::clamp(v, 0.0f, 1.0f)); }

void Slider::SetRange(float min, float max) {
  min_ = min;
  max_ = max;
  // Fits the current value to the new range and notifies only if that alters it: a value of 8
  // becomes 5 in the range 0 to 5.
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool w) {
  whole_ = w;
  Set(value_, true);
}

void Slider::SetFromPointer(const PointerEventData& e) {
  // The pointer is measured along the parent of the fill, else the parent of the handle, else the
  // slider's own rectangle, because the anchors set in UpdateVisuals are fractions of those
  // parents.
  const RectTransform* track = fill_.get() ? fill_->parentRect() : nullptr;
  if (track == nullptr) track = handle_.get() ? handle_->parentRect() : nullptr;
  if (track == nullptr) track = gameObject()->GetComponent<RectTransform>();
  if (track == nullptr) return;
  glm::vec2 local;
  if (!track->ScreenPointToLocal(e.position, local)) return;
  Rect r = track->rect();
  const bool vertical = IsVertical(direction_);
  float len = vertical ? r.height : r.width;
  // Written as a negated test so that a NaN length is turned away along with zero and negative
  // ones, before the division.
  if (!(len > 0.0f)) return;
  float t = vertical ? (local.y - r.y) / len : (local.x - r.x) / len;
  if (IsReversed(direction_)) t = 1.0f - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (e.button == PointerButton::Left && IsInteractable()) SetFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button == PointerButton::Left && IsInteractable()) SetFromPointer(e);
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  const int axis = IsVertical(direction_) ? 1 : 0;
  const bool reversed = IsReversed(direction_);
  if (RectTransform* fill = fill_.get()) {
    glm::vec2 mn(0.0f), mx(1.0f);
    if (reversed) {
      // At t = 0.25 a reversed fill spans 0.75 to 1 of its parent, and a forward one 0 to 0.25.
      // The other axis is always stretched from 0 to 1.
      mn[axis] = 1.0f - t;
    } else {
      mx[axis] = t;
    }
    fill->SetAnchors(mn, mx);
  }
  if (RectTransform* handle = handle_.get()) {
    // Starting from the present anchors keeps the handle's placement across the track; only the
    // sliding axis is overwritten.
    glm::vec2 mn = handle->anchorMin(), mx = handle->anchorMax();
    mn[axis] = mx[axis] = reversed ? 1.0f - t : t;
    handle->SetAnchors(mn, mx);
  }
}

void Slider::describe(Fields& f) {
  Selectable::describe(f);
  float v = value_;
  f("minValue", min_)("maxValue", max_)("wholeNumbers", whole_)("value", v)("direction", direction_)("fillRect", fill_)(
      "handleRect", handle_)("onValueChanged", bindings_.bindings());
  // Cleaning waits until the whole chain has run, so a value that was read is fitted to the range
  // and rounding read with it. It is stored directly, without raising the event.
  if (f.reading()) value_ = Clean(v);
}

}  // namespace engine

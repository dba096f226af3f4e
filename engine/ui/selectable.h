#pragma once
// Interactive widgets: Button, Toggle and Slider on a common Selectable base.
//
// A selectable is interactable when its own flag is set, the component is enabled and the canvas
// groups above it allow interaction. Its look follows its state through a colour tint on its
// target graphic (normal, pressed, disabled); a target graphic's own colour stays the screen's.

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/data/enum_traits.h"
#include "engine/ui/canvas.h"
#include "engine/ui/handlers.h"
#include "engine/ui/pointer_events.h"
#include "engine/world/color.h"

namespace engine {

class Graphic;
class RectTransform;

struct ColorBlock {
  Color normal = Color::White();
  Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
  void describe(Fields& f);
};

enum class SelectableTransition { None, ColorTint };
ENGINE_ENUM(SelectableTransition, Name, None, ColorTint)

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);
  // Own flag, enabled component, and every canvas group above allows it.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  Graphic* targetGraphic() const { return target_.get(); }
  void SetTargetGraphic(Graphic* g) { target_ = g; }
  SelectableTransition transition() const { return transition_; }
  void SetTransition(SelectableTransition t) { transition_ = t; }
  ColorBlock& colors() { return colors_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

  void describe(Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override { ApplyTint(); }
  void OnDisable() override;
  void LateUpdate() override { ApplyTint(); }
  void ApplyTint();

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  Ref<Graphic> target_;
  SelectableTransition transition_ = SelectableTransition::ColorTint;
  ColorBlock colors_;
  // Read every frame by the tint.
  mutable GroupStateCache groups_;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  // Raised by each accepted click, before the bound handlers run.
  Event<>& onClick() { return onClick_; }
  HandlerList& clickBindings() { return bindings_; }

  // What a click does: when the button is active and interactable, raise onClick and run the
  // bindings. Returns whether it did. Synthetic clicks call this.
  bool Press();
  void OnPointerClick(PointerEventData& e) override;

  void describe(Fields& f) override;

 private:
  Event<> onClick_;
  HandlerList bindings_;
};

// Binds a button's click to a component's named handler (HandlerRegistry).
void BindClick(Button* button, Component* target, std::string method);

class Toggle final : public Selectable, public IPointerClickHandler {
 public:
  bool isOn() const { return isOn_; }
  // Raises onValueChanged (and the bindings) only when the value changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  Event<bool>& onValueChanged() { return onValueChanged_; }
  HandlerList& valueBindings() { return bindings_; }
  // Shown while on.
  Graphic* graphic() const { return graphic_.get(); }
  void SetGraphic(Graphic* g);

  void OnPointerClick(PointerEventData& e) override;
  void describe(Fields& f) override;

 protected:
  void Start() override { ShowState(); }

 private:
  void ShowState();

  bool isOn_ = false;
  Ref<Graphic> graphic_;
  Event<bool> onValueChanged_;
  HandlerList bindings_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
ENGINE_ENUM(SliderDirection, Name, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

// A value between minValue and maxValue (0 and 1 by default) set by pressing or dragging along the
// slider's rectangle; its fill rectangle stretches to the value and its handle sits at it.
class Slider final : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  float value() const { return value_; }
  // Clamped (and rounded with wholeNumbers); raises onValueChanged only when the stored value
  // changes, so setting the current value again raises nothing.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float v);
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  void SetRange(float min, float max);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool w);
  SliderDirection direction() const { return direction_; }
  void SetDirection(SliderDirection d) { direction_ = d; }

  RectTransform* fillRect() const { return fill_.get(); }
  void SetFillRect(RectTransform* r) { fill_ = r; }
  RectTransform* handleRect() const { return handle_.get(); }
  void SetHandleRect(RectTransform* r) { handle_ = r; }

  Event<float>& onValueChanged() { return onValueChanged_; }
  HandlerList& valueBindings() { return bindings_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void describe(Fields& f) override;

 protected:
  void Start() override { UpdateVisuals(); }

 private:
  float Clean(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(const PointerEventData& e);
  void UpdateVisuals();

  float value_ = 0.0f;
  float min_ = 0.0f;
  float max_ = 1.0f;
  bool whole_ = false;
  SliderDirection direction_ = SliderDirection::LeftToRight;
  Ref<RectTransform> fill_;
  Ref<RectTransform> handle_;
  Event<float> onValueChanged_;
  HandlerList bindings_;
};

}  // namespace engine

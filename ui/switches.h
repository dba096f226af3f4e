// Switches and the touch slider.
//
// ToggleSwitchController: an on/off switch; a tap flips it unless it is greyed out. Only Toggle
// raises OnToggleChanged, so setting State on a greyed-out switch stores the value silently and
// the handle shows it when the switch is enabled again.
//
// TouchSliderController + TouchSliderHandle: a horizontal slider dragged by a finger, either free
// between two end points (value 0..1, shown as a percentage) or snapped to drop points (reports
// the index of the point it rests on). Callbacks are set after the slider has woken; waking clears
// them. A drag moves the handle by the pointer's change converted into the track's rectangle, so
// the handle stays under the finger at any canvas scale.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "content/mappers.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace korvel {

class ToggleSwitchController : public engine::Component, public engine::IPointerClickHandler {
 public:
  using OnToggleChangeDelegate = engine::Event<bool>;

  engine::Ref<engine::Image> Background;
  engine::Ref<engine::Image> Handle;
  OnToggleChangeDelegate OnToggleChanged;

  static constexpr float kHandleOffset = 21.0f;

  bool State() const { return _state; }
  // A different value toggles first (moving, colouring and raising on an enabled switch), then
  // is stored.
  void SetState(bool value);
  void Toggle();
  void SetEnabled(bool value);
  bool IsEnabled() const { return _enabled; }
  void UpdatePosition();

  void OnPointerClick(engine::PointerEventData& e) override;
  void describe(engine::Fields& f) override;

 protected:
  void Start() override;

 private:
  ColorManager* Colors();

  bool _enabled = true;
  bool _state = false;
  engine::Ref<ColorManager> colors_;
};

// An empty component kept for the scenes that carry it.
class SliderSwitchController : public engine::Component {};

class TouchSliderHandle : public engine::Component,
                          public engine::IInitializePotentialDragHandler,
                          public engine::IBeginDragHandler,
                          public engine::IDragHandler,
                          public engine::IEndDragHandler {
 public:
  void Init(std::vector<engine::Ref<engine::RectTransform>> drops, bool snapToDrops, float noSnapMinPosition,
            float noSnapMaxPosition, engine::Text* noSnapValueText, std::string textSuffix);
  // Free-mode position and text; raises nothing, does not clamp.
  void SetValue(float value);
  // Puts the handle on drop point `index` of the sorted list; raises nothing. An index outside
  // the list is ignored.
  void SetSnappedValue(int index);
  float GetValue() const { return NoSnapValue; }
  int lastSnappedIndex() const { return lastSnappedIndex_; }

  void SetNoSnapOnValueChangedHandler(std::function<void(float)> f) { NoSnapOnValueChanged = std::move(f); }
  void SetSnapOnValueChangedHandler(std::function<void(int)> f) { SnapOnValueChanged = std::move(f); }
  void SetOnDragEndedHandler(std::function<void(int)> f) { SnapOnDragEnded = std::move(f); }

  void OnInitializePotentialDrag(engine::PointerEventData& e) override { e.useDragThreshold = false; }
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 private:
  void RefreshText();
  // The pointer's horizontal change in the track's local units.
  float LocalDeltaX(const engine::PointerEventData& e) const;
  bool Snapped() const { return SnapToDrops && !Drops.empty(); }

  engine::Ref<engine::RectTransform> track_;
  std::vector<engine::Ref<engine::RectTransform>> Drops;  // sorted by local x, stable
  bool SnapToDrops = false;
  float NoSnapMinPosition = 0.0f;
  float NoSnapMaxPosition = 0.0f;
  float NoSnapValue = 0.0f;
  engine::Ref<engine::Text> NoSnapValueText;
  std::function<void(float)> NoSnapOnValueChanged;
  std::function<void(int)> SnapOnValueChanged;
  std::function<void(int)> SnapOnDragEnded;
  int lastSnappedIndex_ = 0;
  std::string TextSuffix;
  float snapXValue = 0.0f;
  glm::vec2 _dragStartPosition{0.0f};
};

class TouchSliderController : public engine::Component {
 public:
  bool SnapToDrops = false;
  engine::Ref<engine::Text> ValueText;  // may be absent
  std::vector<engine::Ref<engine::RectTransform>> Drops;
  engine::Ref<engine::RectTransform> NoSnapStartPoint;  // may be absent
  engine::Ref<engine::RectTransform> NoSnapEndPoint;    // may be absent
  engine::Ref<TouchSliderHandle> Handle;
  std::string TextSuffix;

  void SetValue(float value);
  void SetSnappedValue(int index);
  // The two overloads take the free value and the snapped index; pass a std::function of the
  // wanted type, a bare lambda fits both.
  void SetOnValueChangedHandler(std::function<void(float)> f);
  void SetOnValueChangedHandler(std::function<void(int)> f);
  void SetOnDragEndedHandler(std::function<void(int)> f);

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
};

}  // namespace korvel

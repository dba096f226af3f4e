#pragma once
// Pointer events and the handler interfaces that components implement to receive them.
//
// Interface widgets and scene objects with colliders (buildings, bugs, gems, UFOs) receive the
// same events. An event goes to the first object, from the hit object up through its parents, that
// has an active and enabled component implementing the handler; every such component on that
// object receives it. A disabled component is skipped, so a disabled button takes no clicks while
// a pointer-down handler beside it on the same object still runs.

#include <glm/glm.hpp>

#include "engine/core/ref.h"

namespace engine {

class Canvas;
class Collider;
class GameObject;
class Graphic;

enum class PointerButton { Left, Right, Middle };

// What a pointer ray met: a widget (graphic set) or a scene collider (collider set).
struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  Collider* collider = nullptr;
  float distance = 0.0f;          // from the camera; 0 on overlay canvases
  glm::vec3 worldPosition{0.0f};  // the hit point
  glm::vec3 worldNormal{0.0f};    // scene hits only
  glm::vec2 screenPosition{0.0f};
  bool isValid() const { return gameObject != nullptr; }
  bool isWorld() const { return collider != nullptr; }
};

struct PointerEventData {
  int pointerId = 0;
  PointerButton button = PointerButton::Left;
  glm::vec2 position{0.0f};  // screen pixels, (0, 0) bottom-left
  glm::vec2 delta{0.0f};     // change since the previous event of this pointer
  glm::vec2 pressPosition{0.0f};
  double clickTime = 0.0;  // real seconds of the last click
  int clickCount = 0;      // clicks in a quick series (2 for a double click)
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;  // a potential-drag handler may clear it to drag at once
  bool used = false;             // a handler may mark the event as consumed

  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  GameObject* pointerEnter = nullptr;  // what the pointer is over
  GameObject* pointerPress = nullptr;  // what took the press (and may take the click)
  GameObject* rawPointerPress = nullptr;
  GameObject* pointerDrag = nullptr;  // what takes the drag

  void Use() { used = true; }
  // A neutral event, as other code passes when it simulates a tap.
  static PointerEventData Empty() { return PointerEventData{}; }
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
// Mouse wheel over a widget; delta.y > 0 scrolls up.
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};

}  // namespace engine

#pragma once
// Pointer routing: hit tests and the down / up / click / drag sequence of each pointer.
//
// A hit test looks at overlay canvases first (the highest sortingOrder first, inside a canvas the
// last drawn first), then world canvases, then the scene: a ray from the event camera (the main
// camera unless set) onto colliders of the event layers. The first graphic that takes hits wins,
// whether or not anything handles the event, so an image with no handlers blocks what lies
// behind it (a backdrop plane); canvas groups with blocksRaycasts off let hits through. Only a
// touch that no widget takes reaches the scene.
//
// Per pointer: down goes to the first pointer-down handler from the hit object up (the press
// object falls back to the click handler when there is none); moving at least pixelDragThreshold
// from the press starts a drag on the first drag handler (begin drag, then a drag event with the
// move's delta for every move); a drag that starts on another object than the press sends the
// press its pointer-up and cancels its click; up goes to the press object, and the click follows
// when the release is over the press object or one of its children.

#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/world/camera.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/pointer_events.h"
#include "engine/world/physics.h"

namespace engine {

// The first object from `start` up through its parents with an active and enabled component
// implementing Handler, or null.
template <class Handler>
GameObject* GetEventHandler(GameObject* start) {
  for (GameObject* go = start; go != nullptr;) {
    if (go->activeInHierarchy()) {
      for (Component* c : go->components()) {
        if (c->isActiveAndEnabled() && c->template As<Handler>() != nullptr) return go;
      }
    }
    Transform* p = go->transform()->parent();
    go = p ? p->gameObject() : nullptr;
  }
  return nullptr;
}

// Calls `call` on every active and enabled Handler component of `target`; returns whether any ran.
template <class Handler, class Call>
bool ExecuteEvent(GameObject* target, Call&& call) {
  if (target == nullptr || !target->activeInHierarchy()) return false;
  bool any = false;
  for (Component* c : target->components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* h = c->template As<Handler>()) {
      call(*h);
      any = true;
    }
  }
  return any;
}

// ExecuteEvent on the first handler object from `start` up; returns that object or null.
template <class Handler, class Call>
GameObject* ExecuteHierarchy(GameObject* start, Call&& call) {
  GameObject* target = GetEventHandler<Handler>(start);
  if (target) ExecuteEvent<Handler>(target, call);
  return target;
}

class EventSystem {
 public:
  EventSystem();
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  float pixelDragThreshold() const { return dragThreshold_; }
  void SetPixelDragThreshold(float px) { dragThreshold_ = px; }
  // The camera whose rays reach the scene (the main camera when none is set).
  Camera* worldCamera() const;
  void SetWorldCamera(Camera* c) { worldCamera_ = c; }
  LayerMask worldEventMask() const { return worldMask_; }
  void SetWorldEventMask(LayerMask m) { worldMask_ = m; }
  float worldMaxDistance() const { return worldMaxDistance_; }
  void SetWorldMaxDistance(float d) { worldMaxDistance_ = d; }
  bool worldEventsEnabled() const { return worldEvents_; }
  void SetWorldEventsEnabled(bool e) { worldEvents_ = e; }

  // Every hit under the point, topmost first (widgets, then at most one scene collider).
  std::vector<RaycastResult> RaycastAll(glm::vec2 screen) const;
  // The topmost hit (invalid when nothing is there).
  RaycastResult Raycast(glm::vec2 screen) const;
  // A widget takes a touch at this point.
  bool IsPointerOverWidget(glm::vec2 screen) const;
  // The pointer is down and was pressed over a widget.
  bool IsPointerOverWidget(int pointerId) const;

  // The pointer sequence (Input's frame processing calls these; tests may too). Layout is not
  // refreshed here: UiSystems lays out the canvases before it routes a frame's events.
  void PointerDown(int pointerId, glm::vec2 screen, PointerButton button = PointerButton::Left);
  void PointerMove(int pointerId, glm::vec2 screen);
  void PointerUp(int pointerId, glm::vec2 screen);
  void PointerCancel(int pointerId);
  // Wheel over a widget with a scroll handler; false when none took it.
  bool Scroll(glm::vec2 screen, float notches);

  // The state of a pointer that is down, or null.
  const PointerEventData* pointer(int pointerId) const;
  int pressedPointerCount() const { return static_cast<int>(pointers_.size()); }

  // Synthetic input: lays out the canvases, then presses and releases at the point.
  void Tap(glm::vec2 screen, int pointerId = 0);
  // Lays out, then presses at `from`, moves in `steps` equal moves to `to` and releases.
  void Drag(glm::vec2 from, glm::vec2 to, int steps = 4, int pointerId = 0);
  // A click on an object without any hit test, as code does to simulate a tap: the first click
  // handler from the object up receives an empty pointer event. Returns the object that took it.
  static GameObject* Click(GameObject* target);

 private:
  // A pointer's event data plus weak handles to what it refers to: objects may be destroyed
  // between two events of the same pointer, and the raw pointers are refreshed from these.
  struct PointerState {
    PointerEventData data;
    Ref<GameObject> press, rawPress, drag, enter;
    Ref<GameObject> pressHit;
    Ref<Component> pressGraphic, pressCanvas, pressCollider;
    void Refresh();
  };
  void RaycastCanvases(glm::vec2 screen, std::vector<RaycastResult>& out) const;
  void Store(PointerState& s);
  // Takes the tracked pointer out of the table (a handler may press it anew meanwhile), its raw
  // pointers refreshed. False for a pointer that is not down.
  bool TakePointer(int pointerId, PointerState& out);
  // TakePointer, then moves the event data to the new screen point.
  bool TakeMovedPointer(int pointerId, glm::vec2 screen, PointerState& out);

  float dragThreshold_ = 10.0f;
  Ref<Camera> worldCamera_;
  LayerMask worldMask_ = Physics::DefaultRaycastLayers();
  float worldMaxDistance_ = 5000.0f;
  bool worldEvents_ = true;
  mutable std::map<int, PointerState> pointers_;
  struct LastClick {
    Ref<GameObject> press;
    double time = -1.0;
    int count = 0;
  };
  std::map<int, LastClick> lastClicks_;
};

}  // namespace engine

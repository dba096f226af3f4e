/*
 * Turns pointer positions into hits and into calls on the handlers of the objects hit. A raycast
 * lists canvas graphics from the topmost down, then a physics hit when world events are on.
 * PointerDown opens a press under a pointer id; PointerMove, PointerUp and PointerCancel do
 * nothing without one. While their handlers run, the state is held outside pointers_, because a
 * handler may press or release pointers itself. Store copies the event's object pointers into
 * handles, and Refresh looks them up again before the next use, since objects may be destroyed
 * between calls.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/detail/traversal.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/camera.h"

namespace engine {

namespace {
// Measured from press to press: the time kept for a click is that of its PointerDown.
constexpr double kMultiClickSeconds = 0.3;

// The point must lie in every mask from index outwards; index -1 means no mask and passes at once.
bool InsideMasks(const std::vector<ui_detail::MaskNode>& masks, int index, glm::vec2 screen, const Camera* cam) {
  for (int i = index; i >= 0; i = masks[static_cast<size_t>(i)].parent) {
    if (!RectTransform::RectangleContainsScreenPoint(masks[static_cast<size_t>(i)].rect, screen, cam)) return false;
  }
  return true;
}
}  // namespace

EventSystem::EventSystem() = default;

EventSystem::~EventSystem() = default;

Camera* EventSystem::worldCamera() const {
  if (Camera* c = worldCamera_.get()) return c;
  return Camera::main();
}

void EventSystem::RaycastCanvases(glm::vec2 screen, std::vector<RaycastResult>& out) const {
  std::vector<Canvas*> roots = Canvas::RootCanvasesInDrawOrder();
  std::vector<ui_detail::DrawnGraphic> graphics;
  std::vector<ui_detail::MaskNode> masks;
  // Walks against the drawing order, here for canvases and below for the graphics in each, so the
  // first result is the topmost.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    Canvas* root = *it;
    const Camera* cam = root->eventCamera();
    if (root->renderMode() == CanvasRenderMode::WorldSpace && cam == nullptr) continue;
    graphics.clear();
    masks.clear();
    ui_detail::CollectGraphics(root, graphics, masks);
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
      Graphic* graphic = g->graphic;
      if (!graphic->raycastTarget()) continue;
      const RectTransform* rt = graphic->rectTransform();
      if (rt == nullptr) continue;
      glm::vec3 world;
      if (!RectTransform::ScreenPointToWorldPointInRectangle(rt, screen, cam, world)) continue;
      glm::vec2 local(rt->transform()->InverseTransformPoint(world));
      if (!graphic->HitsLocalPoint(local)) continue;
      // A graphic in a group that does not block raycasts lets the pointer through to whatever
      // lies beneath it.
      if (!GroupStateOf(graphic->gameObject()).blocksRaycasts) continue;
      if (!InsideMasks(masks, g->mask, screen, cam)) continue;
      RaycastResult r;
      r.gameObject = graphic->gameObject();
      r.graphic = graphic;
      r.canvas = root;
      r.worldPosition = world;
      r.screenPosition = screen;
      if (cam) r.distance = glm::length(world - cam->transform()->position());
      out.push_back(r);
    }
  }
}

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 screen) const {
  std::vector<RaycastResult> out;
  RaycastCanvases(screen, out);
  // The world hit goes last whatever its distance, so Raycast returns it only when no widget was
  // hit.
  if (worldEvents_) {
    if (Camera* cam = worldCamera()) {
      Ray ray = cam->ScreenPointToRay(glm::vec3(screen, 0.0f));
      RaycastHit hit;
      if (Physics::Raycast(ray, hit, worldMaxDistance_, worldMask_) && hit.collider) {
        RaycastResult r;
        r.gameObject = hit.collider->gameObject();
        r.collider = hit.collider;
        r.distance = hit.distance;
        r.worldPosition = hit.point;
        r.worldNormal = hit.normal;
        r.screenPosition = screen;
        out.push_back(r);
      }
    }
  }
  return out;
}

RaycastResult EventSystem::Raycast(glm::vec2 screen) const {
  std::vector<RaycastResult> all = RaycastAll(screen);
  return all.empty() ? RaycastResult{} : all.front();
}

bool EventSystem::IsPointerOverWidget(glm::vec2 screen) const {
  std::vector<RaycastResult> hits;
  RaycastCanvases(screen, hits);
  return !hits.empty();
}

// Answers from where the press began, not from where the pointer is now. The stored graphic may be
// stale, so it is only compared with null, and pressHit tells whether the object still lives.
bool EventSystem::IsPointerOverWidget(int pointerId) const {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return false;
  return it->second.data.pointerPressRaycast.graphic != nullptr && it->second.pressHit.alive();
}

void EventSystem::PointerState::Refresh() {
  data.pointerPress = press.get();
  data.rawPointerPress = rawPress.get();
  data.pointerDrag = drag.get();
  data.pointerEnter = enter.get();
  RaycastResult& r = data.pointerPressRaycast;
  // Once the object hit is gone the whole press raycast is reset. Otherwise graphic, canvas and
  // collider are checked one by one, as a component can go before its object does.
  if (!pressHit.alive()) {
    r = RaycastResult{};
    return;
  }
  r.gameObject = pressHit.get();
  r.graphic = pressGraphic.alive() ? dynamic_cast<Graphic*>(pressGraphic.get()) : nullptr;
  r.canvas = pressCanvas.alive() ? dynamic_cast<Canvas*>(pressCanvas.get()) : nullptr;
  r.collider = pressCollider.alive() ? dynamic_cast<Collider*>(pressCollider.get()) : nullptr;
}

void EventSystem::Store(PointerState& s) {
  s.press = s.data.pointerPress;
  s.rawPress = s.data.rawPointerPress;
  s.drag = s.data.pointerDrag;
  s.enter = s.data.pointerEnter;
}

// The result points into the map entry, which the next move, release or cancel of this pointer
// removes, so it must not be kept.
const PointerEventData* EventSystem::pointer(int pointerId) const {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return nullptr;
  it->second.Refresh();
  return &it->second.data;
}

void EventSystem::PointerDown(int pointerId, glm::vec2 screen, PointerButton button) {
  // A second press without a release ends the old one first, so its pressed object gets
  // OnPointerUp but no click.
  if (pointers_.count(pointerId)) PointerCancel(pointerId);
  // Worked on outside the map: handlers may press or release pointers themselves.
  PointerState s;
  PointerEventData& e = s.data;
  e.pointerId = pointerId;
  e.button = button;
  e.position = e.pressPosition = screen;
  e.eligibleForClick = true;
  e.pointerCurrentRaycast = e.pointerPressRaycast = Raycast(screen);
  const RaycastResult& hit = e.pointerPressRaycast;
  s.pressHit = hit.gameObject;
  s.pressGraphic = static_cast<Component*>(hit.graphic);
  s.pressCanvas = static_cast<Component*>(hit.canvas);
  s.pressCollider = static_cast<Component*>(hit.collider);
  GameObject* target = hit.gameObject;
  e.pointerEnter = target;

  GameObject* press =
      ExecuteHierarchy<IPointerDownHandler>(target, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  // Without a down handler the press belongs to the click handler, so that a widget handling only
  // clicks can still match in PointerUp.
  if (press == nullptr) press = GetEventHandler<IPointerClickHandler>(target);

  double now = Time::realtimeSinceStartup();
  LastClick& last = lastClicks_[pointerId];
  // Only completed clicks are recorded in lastClicks_. Clicks on one object pressed at 1.0, 1.2
  // and 1.6 seconds count 1, 2 and then 1 again, as the last gap is 0.4.
  if (press != nullptr && last.press.get() == press && now - last.time < kMultiClickSeconds) {
    e.clickCount = last.count + 1;
  } else {
    e.clickCount = 1;
  }
  e.clickTime = now;

  e.pointerPress = press;
  e.rawPointerPress = target;
  e.pointerDrag = GetEventHandler<IDragHandler>(target);
  if (e.pointerDrag) {
    ExecuteEvent<IInitializePotentialDragHandler>(
        e.pointerDrag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
  }
  Store(s);
  pointers_[pointerId] = std::move(s);
}

// Moves the state out and erases its entry. PointerMove puts it back after its handlers; PointerUp
// and PointerCancel let it go.
bool EventSystem::TakePointer(int pointerId, PointerState& out) {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return false;
  out = std::move(it->second);
  pointers_.erase(it);
  out.Refresh();
  return true;
}

bool EventSystem::TakeMovedPointer(int pointerId, glm::vec2 screen, PointerState& out) {
  if (!TakePointer(pointerId, out)) return false;
  PointerEventData& e = out.data;
  // Must come before position is overwritten: a move from (10, 10) to (13, 14) gives (3, 4).
  e.delta = screen - e.position;
  e.position = screen;
  e.pointerCurrentRaycast = Raycast(screen);
  e.used = false;
  return true;
}

void EventSystem::PointerMove(int pointerId, glm::vec2 screen) {
  PointerState s;
  if (!TakeMovedPointer(pointerId, screen, s)) return;
  PointerEventData& e = s.data;

  if (e.pointerDrag && !e.dragging) {
    // Measured from the press and not from the last move, so many small moves add up to a drag.
    bool far = glm::length(screen - e.pressPosition) >= dragThreshold_;
    if (!e.useDragThreshold || far) {
      ExecuteEvent<IBeginDragHandler>(e.pointerDrag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
      e.dragging = true;
    }
  }
  if (e.dragging) {
    // When another object takes the drag, such as a list around a button, the pressed one is
    // released now. With pointerPress null and eligibleForClick false, PointerUp can no longer
    // click it.
    if (e.pointerPress != e.pointerDrag) {
      ExecuteEvent<IPointerUpHandler>(e.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
      e.eligibleForClick = false;
      e.pointerPress = nullptr;
      e.rawPointerPress = nullptr;
    }
    ExecuteEvent<IDragHandler>(e.pointerDrag, [&](IDragHandler& h) { h.OnDrag(e); });
  }
  Store(s);
  // A handler that pressed this pointer anew wins over the old press.
  pointers_.try_emplace(pointerId, std::move(s));
}

void EventSystem::PointerUp(int pointerId, glm::vec2 screen) {
  PointerState s;
  if (!TakeMovedPointer(pointerId, screen, s)) return;
  PointerEventData& e = s.data;

  ExecuteEvent<IPointerUpHandler>(e.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(e.pointerCurrentRaycast.gameObject);
  // A click needs the release to resolve to the same click handler as the press. It is recorded
  // before the handler runs, from the values PointerDown set.
  if (e.pointerPress != nullptr && e.pointerPress == clickHandler && e.eligibleForClick) {
    LastClick& last = lastClicks_[pointerId];
    last.press = e.pointerPress;
    last.time = e.clickTime;
    last.count = e.clickCount;
    ExecuteEvent<IPointerClickHandler>(e.pointerPress, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  }
  if (e.pointerDrag && e.dragging) {
    ExecuteEvent<IEndDragHandler>(e.pointerDrag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  }
}

void EventSystem::PointerCancel(int pointerId) {
  PointerState s;
  if (!TakePointer(pointerId, s)) return;
  PointerEventData& e = s.data;
  // Cleared before the handlers run, so OnPointerUp can tell a cancel from a normal release.
  e.eligibleForClick = false;
  ExecuteEvent<IPointerUpHandler>(e.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  if (e.pointerDrag && e.dragging) {
    ExecuteEvent<IEndDragHandler>(e.pointerDrag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  }
}

bool EventSystem::Scroll(glm::vec2 screen, float notches) {
  RaycastResult hit = Raycast(screen);
  PointerEventData e;
  e.position = screen;
  e.delta = {0.0f, notches};
  e.pointerCurrentRaycast = hit;
  return ExecuteHierarchy<IScrollHandler>(hit.gameObject, [&](IScrollHandler& h) { h.OnScroll(e); }) != nullptr;
}

void EventSystem::Tap(glm::vec2 screen, int pointerId) {
  // The hit test reads the current rectangles, so the layout has to be brought up to date before
  // the press.
  Canvas::ForceUpdateCanvases();
  PointerDown(pointerId, screen);
  PointerUp(pointerId, screen);
}

void EventSystem::Drag(glm::vec2 from, glm::vec2 to, int steps, int pointerId) {
  Canvas::ForceUpdateCanvases();
  if (steps < 1) steps = 1;
  PointerDown(pointerId, from);
  for (int i = 1; i <= steps; ++i) {
    // With 4 steps the moves land at 0.25, 0.5, 0.75 and 1 of the way, so the last one reaches the
    // end point before the release.
    float t = static_cast<float>(i) / static_cast<float>(steps);
    PointerMove(pointerId, from + (to - from) * t);
  }
  PointerUp(pointerId, to);
}

// Sends the click without any hit test, so masks, groups and covering widgets play no part. No
// down or up is sent, and neither pointers_ nor lastClicks_ is touched here.
GameObject* EventSystem::Click(GameObject* target) {
  PointerEventData e = PointerEventData::Empty();
  e.eligibleForClick = true;
  e.pointerPress = GetEventHandler<IPointerClickHandler>(target);
  e.rawPointerPress = target;
  e.clickCount = 1;
  return ExecuteHierarchy<IPointerClickHandler>(target, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
}

}  // namespace engine

/*
 * Turns raw finger and wheel input into tap, drag and pinch events. Each finger that is down has a
 * record in fingers_; the input methods update it first and then feed a drag while one finger is
 * down, or a pinch once there are two. drag_ and pinch_ keep the gesture last reported, and the
 * next event's deltas are measured against it. The caller passes the time in, so all calls must
 * use one clock, and Tick has to run regularly for long taps and the end of a wheel pinch.
 */
#include "engine/ui/gestures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/world/camera.h"

namespace engine {

namespace {
// A wheel has no finger spacing, so its pinch starts from this nonzero distance; scale() divides
// it out again, but deltaDistance grows with it.
constexpr float kWheelStartDistance = 200.0f;
}  // namespace

GestureDetector::GestureDetector() = default;

GestureDetector::~GestureDetector() = default;

Camera* GestureDetector::camera() const {
  if (Camera* c = camera_.get()) return c;
  return Camera::main();
}

// Returns false and leaves `out` untouched when there is no camera or the ray does not meet the
// plane.
bool GestureDetector::GroundPoint(glm::vec2 screen, glm::vec3& out) const {
  const Camera* cam = camera();
  if (cam == nullptr) return false;
  Ray ray = cam->ScreenPointToRay(glm::vec3(screen, 0.0f));
  float enter = 0.0f;
  if (!GroundPlane(groundHeight).Raycast(ray, enter)) return false;
  out = ray.GetPoint(enter);
  return true;
}

void GestureDetector::FillGround(glm::vec2 screen, glm::vec3& ground, bool& has) const {
  glm::vec3 p;
  has = GroundPoint(screen, p);
  if (has) ground = p;
}

void GestureDetector::FingerDown(int id, glm::vec2 screen, double now) {
  // Real fingers take over from the wheel; otherwise the pinch_.active test below would keep two
  // fingers from starting their own pinch.
  if (pinch_.active && pinch_.wheel) StopPinch();
  // A second down for the same id ends the old touch first, so listeners get an up for every down.
  if (fingers_.count(id)) FingerCancel(id, now);
  Finger f;
  f.start = f.position = screen;
  f.downTime = now;
  f.order = nextOrder_++;
  fingers_[id] = f;
  OnFingerDown.Raise(FingerGesture{id, screen, fingerCount()});
  if (fingers_.size() >= 2) {
    // The ban stays with each finger, so lifting both quickly after a pinch makes no tap.
    for (auto& [fid, finger] : fingers_) finger.tapAllowed = false;
    if (drag_.active) StopDrag();
    if (!pinch_.active) StartPinch();
  }
}

void GestureDetector::FingerMove(int id, glm::vec2 screen, double now) {
  (void)now;
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  Finger& f = it->second;
  f.position = screen;
  // Once set, moved stays set: a finger that returns to its start point still makes no tap.
  if (!f.moved && glm::length(screen - f.start) >= dragThreshold) f.moved = true;
  // A wheel pinch holds back a one-finger drag too; the next drag update then covers the whole
  // distance since the last one.
  if (pinch_.active) {
    if (!pinch_.wheel && (id == pinch_.a || id == pinch_.b)) UpdatePinch();
    return;
  }
  if (fingers_.size() != 1) return;
  if (drag_.active) {
    if (drag_.finger == id) UpdateDrag(f);
  } else if (f.moved) {
    // StartDrag raises an event whose handlers may remove the finger from the map, so the update
    // works on a copy.
    Finger copy = f;
    StartDrag(id, copy);
    // With a down at (100, 100) and a move to (112, 100), the start reports (100, 100) and this
    // update a deltaScreen of (12, 0), so no movement is lost to the threshold.
    UpdateDrag(copy);
  }
}

void GestureDetector::FingerUp(int id, glm::vec2 screen, double now) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  it->second.position = screen;
  Finger f = it->second;
  bool wasPinchFinger = pinch_.active && !pinch_.wheel && (id == pinch_.a || id == pinch_.b);
  // Must come before the erase, since Measure needs both fingers in the map to take in the release
  // point.
  if (wasPinchFinger) UpdatePinch();
  fingers_.erase(it);

  if (wasPinchFinger) {
    StopPinch();
  } else if (drag_.active && drag_.finger == id) {
    UpdateDrag(f);
    StopDrag();
  } else if (fingers_.empty() && f.tapAllowed && !f.moved && !f.longTapped && now - f.downTime < longTapSeconds) {
    TapGesture g;
    g.fingerId = id;
    g.screenPosition = screen;
    FillGround(screen, g.groundPosition, g.hasGround);
    // Taps at 0.0, 0.2 and 0.4 seconds on one spot count 1, 2, 1: the second clears lastTap_, so
    // the third begins a new pair.
    bool second = lastTap_.valid && now - lastTap_.time <= doubleTapSeconds &&
                  glm::length(screen - lastTap_.position) <= doubleTapMaxDistance;
    g.tapCount = second ? 2 : 1;
    if (second) {
      lastTap_.valid = false;
    } else {
      lastTap_ = LastTap{true, screen, now};
    }
    OnTap.Raise(g);
    if (second) OnDoubleTap.Raise(g);
  }
  OnFingerUp.Raise(FingerGesture{id, screen, fingerCount()});
}

// Ends the finger's drag or pinch without a last update and without a tap; the up event carries
// the last known position.
void GestureDetector::FingerCancel(int id, double now) {
  (void)now;
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  Finger f = it->second;
  bool wasPinchFinger = pinch_.active && !pinch_.wheel && (id == pinch_.a || id == pinch_.b);
  fingers_.erase(it);
  if (wasPinchFinger) {
    StopPinch();
  } else if (drag_.active && drag_.finger == id) {
    StopDrag();
  }
  OnFingerUp.Raise(FingerGesture{id, f.position, fingerCount()});
}

void GestureDetector::Wheel(glm::vec2 screen, float notches, double now) {
  if (notches == 0.0f || fingers_.size() >= 2) return;
  if (pinch_.active && !pinch_.wheel) return;
  if (!pinch_.active) {
    pinch_ = PinchState{};
    pinch_.active = true;
    pinch_.wheel = true;
    PinchGesture g;
    g.centre = screen;
    g.startDistance = g.distance = kWheelStartDistance;
    g.fromWheel = true;
    FillGround(screen, g.groundCentre, g.hasGround);
    pinch_.last = g;
    OnPinchStart.Raise(g);
  }
  PinchGesture g = pinch_.last;
  float before = g.distance;
  g.centre = screen;
  FillGround(screen, g.groundCentre, g.hasGround);
  // Notches multiply: with a wheelStep of 1.1, one notch takes 200 to 220 and the next to 242,
  // while a negative notch divides.
  g.distance = before * std::pow(wheelStep, notches);
  g.deltaDistance = g.distance - before;
  g.deltaAngle = 0.0f;
  pinch_.last = g;
  pinch_.lastWheel = now;
  OnPinchUpdate.Raise(g);
}

void GestureDetector::Tick(double now) {
  if (pinch_.active && pinch_.wheel && now - pinch_.lastWheel >= wheelIdleSeconds) StopPinch();
  if (fingers_.size() != 1 || drag_.active || pinch_.active) return;
  auto it = fingers_.begin();
  Finger& f = it->second;
  // The same limit as in FingerUp, seen from the other side: a press held for longTapSeconds or
  // more can no longer be a tap.
  if (f.moved || f.longTapped || !f.tapAllowed || now - f.downTime < longTapSeconds) return;
  // Set before the event so that later ticks do not repeat it; the finger may still start a drag.
  f.longTapped = true;
  TapGesture g;
  g.fingerId = it->first;
  g.screenPosition = f.position;
  FillGround(f.position, g.groundPosition, g.hasGround);
  OnLongTap.Raise(g);
}

// Raises the stop events but no finger-up events; later moves and ups of the dropped ids are
// ignored, as they are no longer in the map.
void GestureDetector::Reset() {
  if (drag_.active) StopDrag();
  if (pinch_.active) StopPinch();
  fingers_.clear();
  lastTap_ = LastTap{};
}

void GestureDetector::StartDrag(int id, const Finger& f) {
  DragGesture g;
  g.fingerId = id;
  g.startScreenPosition = g.screenPosition = f.start;
  FillGround(f.start, g.startGroundPosition, g.hasGround);
  g.groundPosition = g.startGroundPosition;
  drag_.active = true;
  drag_.finger = id;
  drag_.last = g;
  OnDragStart.Raise(g);
}

void GestureDetector::UpdateDrag(const Finger& f) {
  if (!drag_.active) return;
  DragGesture g = drag_.last;
  g.deltaScreen = f.position - g.screenPosition;
  g.screenPosition = f.position;
  glm::vec3 ground;
  if (GroundPoint(f.position, ground)) {
    g.deltaGround = g.hasGround ? ground - g.groundPosition : glm::vec3(0.0f);
    // When the drag began off the ground, the first ground point found becomes its start, so
    // totalGroundMovement counts from there.
    if (!g.hasGround) g.startGroundPosition = ground;
    g.groundPosition = ground;
    g.hasGround = true;
  } else {
    // Off the ground the last groundPosition is kept, and the next hit reports the jump from it as
    // one delta.
    g.deltaGround = glm::vec3(0.0f);
  }
  drag_.last = g;
  OnDragUpdate.Raise(g);
}

void GestureDetector::StopDrag() {
  DragGesture g = drag_.last;
  g.deltaScreen = {0.0f, 0.0f};
  g.deltaGround = glm::vec3(0.0f);
  // The state is cleared before the event, so a handler already sees isDragging() as false.
  drag_ = DragState{};
  OnDragStop.Raise(g);
}

void GestureDetector::Measure(PinchGesture& g) const {
  auto a = fingers_.find(pinch_.a), b = fingers_.find(pinch_.b);
  if (a == fingers_.end() || b == fingers_.end()) return;
  glm::vec2 pa = a->second.position, pb = b->second.position;
  glm::vec2 d = pb - pa;
  g.centre = (pa + pb) * 0.5f;
  g.distance = glm::length(d);
  g.angle = std::atan2(d.y, d.x) * kRad2Deg;
  FillGround(g.centre, g.groundCentre, g.hasGround);
}

// Needs at least two fingers down, which FingerDown checks before the call.
void GestureDetector::StartPinch() {
  // The two fingers that went down first.
  std::vector<std::pair<int, int>> order;
  for (const auto& [id, f] : fingers_) order.emplace_back(f.order, id);
  std::sort(order.begin(), order.end());
  pinch_ = PinchState{};
  pinch_.active = true;
  pinch_.a = order[0].second;
  pinch_.b = order[1].second;
  PinchGesture g;
  Measure(g);
  g.startDistance = g.distance;
  g.startAngle = g.angle;
  pinch_.last = g;
  OnPinchStart.Raise(g);
}

void GestureDetector::UpdatePinch() {
  PinchGesture g = pinch_.last;
  float d0 = g.distance, a0 = g.angle;
  Measure(g);
  g.deltaDistance = g.distance - d0;
  // The angle wraps at 180 degrees: turning from 170 to -170 is a change of 20, not -340.
  g.deltaAngle = DeltaAngle(a0, g.angle);
  pinch_.last = g;
  OnPinchUpdate.Raise(g);
}

void GestureDetector::StopPinch() {
  PinchGesture g = pinch_.last;
  g.deltaDistance = 0.0f;
  g.deltaAngle = 0.0f;
  bool wheel = pinch_.wheel;
  pinch_ = PinchState{};
  // A wheel pinch never used the fingers, so one that is down keeps its start point and its chance
  // of a tap.
  if (!wheel) {
    // A finger left over starts afresh where it is; it makes no tap any more.
    for (auto& [id, f] : fingers_) {
      f.start = f.position;
      f.moved = false;
      f.tapAllowed = false;
    }
  }
  OnPinchStop.Raise(g);
}

}  // namespace engine

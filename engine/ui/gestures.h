#pragma once
// Touch gestures from raw pointer input: taps, double taps, long taps, one-finger drags and
// two-finger pinches, each with screen positions and, where a camera is known, positions on the
// ground plane.
//
//   one finger down, up again before it moved dragThreshold pixels and before longTapSeconds:
//     tap (and a double tap when it follows a tap within doubleTapSeconds and
//     doubleTapMaxDistance pixels; the second tap is reported as a tap too)
//   one finger held still for longTapSeconds: long tap, once; its release is no tap
//   one finger moving dragThreshold pixels from where it went down: drag start (from the down
//     point), drag update on every move, drag stop when it lifts or a second finger comes down
//   two fingers: pinch start when the second one goes down, update on every move, stop when one
//     lifts; a finger left over may start a new drag from where it is
//   the mouse wheel: a pinch about the pointer, each notch scaling the distance by wheelStep,
//     stopping wheelIdleSeconds after the last notch
// Finger down and finger up are reported for every finger. Every touch takes part, also one that
// started over a widget: the touch camera still zooms behind an open popup.

#include <map>

#include <glm/glm.hpp>

#include "engine/world/camera.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/world/math.h"

namespace engine {

struct FingerGesture {
  int fingerId = 0;
  glm::vec2 screenPosition{0.0f};
  int fingerCount = 0;  // fingers down after this change
};

struct TapGesture {
  int fingerId = 0;
  glm::vec2 screenPosition{0.0f};
  glm::vec3 groundPosition{0.0f};
  bool hasGround = false;
  int tapCount = 1;  // 2 for the second tap of a double tap
};

struct DragGesture {
  int fingerId = 0;
  glm::vec2 startScreenPosition{0.0f};
  glm::vec2 screenPosition{0.0f};
  glm::vec2 deltaScreen{0.0f};  // since the previous drag event
  glm::vec3 startGroundPosition{0.0f};
  glm::vec3 groundPosition{0.0f};
  glm::vec3 deltaGround{0.0f};  // since the previous drag event
  bool hasGround = false;
  // Ground movement since the start (groundPosition - startGroundPosition).
  glm::vec3 totalGroundMovement() const { return groundPosition - startGroundPosition; }
};

struct PinchGesture {
  glm::vec2 centre{0.0f};
  glm::vec3 groundCentre{0.0f};
  bool hasGround = false;
  float startDistance = 0.0f;
  float distance = 0.0f;
  float deltaDistance = 0.0f;  // since the previous pinch event
  float startAngle = 0.0f;     // degrees, direction from the first finger to the second
  float angle = 0.0f;
  float deltaAngle = 0.0f;  // since the previous pinch event, in (-180, 180]
  bool fromWheel = false;
  // distance / startDistance (1 at the start).
  float scale() const { return startDistance > 0.0f ? distance / startDistance : 1.0f; }
};

class GestureDetector {
 public:
  GestureDetector();
  ~GestureDetector();
  GestureDetector(const GestureDetector&) = delete;
  GestureDetector& operator=(const GestureDetector&) = delete;

  Event<const FingerGesture&> OnFingerDown, OnFingerUp;
  Event<const TapGesture&> OnTap, OnDoubleTap, OnLongTap;
  Event<const DragGesture&> OnDragStart, OnDragUpdate, OnDragStop;
  Event<const PinchGesture&> OnPinchStart, OnPinchUpdate, OnPinchStop;

  float dragThreshold = 10.0f;  // pixels
  float longTapSeconds = 0.8f;
  float doubleTapSeconds = 0.3f;
  float doubleTapMaxDistance = 40.0f;  // pixels
  float wheelStep = 1.1f;
  float wheelIdleSeconds = 0.25f;

  // Ground positions come from rays of this camera (the main camera when none is set) onto the
  // horizontal plane at groundHeight.
  void SetCamera(Camera* c) { camera_ = c; }
  Camera* camera() const;
  float groundHeight = 0.0f;
  bool GroundPoint(glm::vec2 screen, glm::vec3& out) const;

  bool isDragging() const { return drag_.active; }
  bool isPinching() const { return pinch_.active; }
  int fingerCount() const { return static_cast<int>(fingers_.size()); }

  // Raw input with the real time in seconds (UiSystems feeds these from Input each frame).
  void FingerDown(int id, glm::vec2 screen, double now);
  void FingerMove(int id, glm::vec2 screen, double now);
  void FingerUp(int id, glm::vec2 screen, double now);
  void FingerCancel(int id, double now);
  void Wheel(glm::vec2 screen, float notches, double now);
  // Time-driven parts: long taps and the end of a wheel pinch.
  void Tick(double now);
  // Ends every gesture without taps (focus loss, a new scene).
  void Reset();

 private:
  struct Finger {
    glm::vec2 start{0.0f};
    glm::vec2 position{0.0f};
    double downTime = 0.0;
    bool moved = false;  // went past the drag threshold
    bool longTapped = false;
    bool tapAllowed = true;  // false once a second finger took part
    int order = 0;           // when it went down, for picking the pinch pair
  };
  struct DragState {
    bool active = false;
    int finger = -1;
    DragGesture last;
  };
  struct PinchState {
    bool active = false;
    bool wheel = false;
    int a = -1, b = -1;
    double lastWheel = 0.0;
    PinchGesture last;
  };

  void StartDrag(int id, const Finger& f);
  void UpdateDrag(const Finger& f);
  void StopDrag();
  void StartPinch();
  void UpdatePinch();
  void StopPinch();
  void Measure(PinchGesture& g) const;
  void FillGround(glm::vec2 screen, glm::vec3& ground, bool& has) const;

  std::map<int, Finger> fingers_;
  int nextOrder_ = 0;
  DragState drag_;
  PinchState pinch_;
  struct LastTap {
    bool valid = false;
    glm::vec2 position{0.0f};
    double time = 0.0;
  } lastTap_;
  Ref<Camera> camera_;
};

}  // namespace engine

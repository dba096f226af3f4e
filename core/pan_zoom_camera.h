// PanZoomCamera: the touch camera on the surface camera. One finger drags the view over the
// ground, two fingers (or the mouse wheel) pinch to zoom; a released drag glides on and slows
// down; zoom and position spring back when a gesture pushed them past their limits. The view stays
// inside the ground rectangle the area progress sets (BoundaryMin/BoundaryMax, either corner order).
//
// Zoom is the distance from the camera to where its view ray meets the zoom plane; the plane
// follows the ground under the camera (a ray cast against GroundMask). Zooming moves the camera
// along its view direction and then sideways so the ground under the pinch centre (the wheel's
// pointer) stays where it was on screen; panning moves it in the ground plane x/z.
//
// States: idle, dragging, gliding, pinching, focusing, following, locked. Drag and pinch do not
// start while focusing, following or locked; a drag also not while a building menu or a popup is
// open. A focus animates to a point with its own duration and zoom and ends through the central
// object's delayed-event queue; if that entry is cancelled (a planet change empties the queue) the
// focus ends at the next frame instead of holding the camera for good.
//
// Gestures come from the engine's gesture detector (UiSystems); tests feed the same handlers.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/gestures.h"

namespace engine {
class Camera;
}

namespace korvel {

class PanZoomCamera : public engine::Component {
 public:
  // ---- configuration (scene) -----------------------------------------------------------------
  float camZoomMin = 15;
  float camZoomMax = 50;
  float camOverzoomMargin = 5;
  float zoomBackSpringFactor = 20;
  glm::vec2 camOverdragMargin2d{5.0f, 5.0f};
  float dragBackSpringFactor = 10;
  float camFollowFactor = 15;
  // Glide: the speed at release (at most autoScrollVelocityMax) decays exponentially at
  // autoScrollDamp / 100 per second, growing with the time since release × dampFactorTimeMultiplier
  // and scaled by the curve's value at that time (held to 0..1); it ends below half a unit per
  // second. Curve keys are (time, value), linear between them; an empty curve reads 1. The focus
  // zoom reads the same curve.
  float autoScrollDamp = 300;
  std::vector<glm::vec2> autoScrollDampCurve;
  float autoScrollVelocityMax = 60;
  float dampFactorTimeMultiplier = 2;
  float customZoomSensitivity = 0.05f;
  float followSpeed = 10;
  std::vector<std::string> GroundMask{"Ground"};
  bool useLayerGroundMask = true;
  float maxHorizonFallbackDistance = 1000;

  // ---- state ---------------------------------------------------------------------------------
  // Ground rectangle (x, z) the view must stay in; setting it alone recomputes nothing.
  glm::vec2 BoundaryMin{-1e6f, -1e6f};
  glm::vec2 BoundaryMax{1e6f, 1e6f};

  // ---- zoom ----------------------------------------------------------------------------------
  // While the input is locked: the value last set.
  float CamZoom() const;
  // Moves the camera along its view direction to that distance; nothing when it equals the value
  // last set.
  void SetCamZoom(float value);
  // Takes the zoom the camera has now as the value last set (after it was placed by hand).
  void RefreshZoomCache() { camZoomCached_ = glm::length(ZoomPoint() - transform()->position()); }
  float CamZoomMin() const { return camZoomMin; }
  float CamZoomMax() const { return camZoomMax; }
  void SetCamZoomMax(float value) { camZoomMax = value; }

  // ---- limits ----------------------------------------------------------------------------------
  void ResetCameraBoundaries() {
    ++boundaryResets_;
    ComputeCamBoundaries();
  }
  void ComputeCamBoundaries();
  glm::vec2 CamPosMin() const { return camPosMin_; }
  glm::vec2 CamPosMax() const { return camPosMax_; }
  int BoundaryResetCount() const { return boundaryResets_; }

  // ---- gestures --------------------------------------------------------------------------------
  bool IsDragging() const { return dragging_ || draggingOverride_; }
  bool IsPinching() const { return pinching_ || pinchingOverride_; }
  void SetGesturesForTesting(bool dragging, bool pinching) {
    draggingOverride_ = dragging;
    pinchingOverride_ = pinching;
  }
  void OnDragStart(const engine::DragGesture& g);
  void OnDragUpdate(const engine::DragGesture& g);
  void OnDragStop(const engine::DragGesture& g);
  void OnPinchStart(const engine::PinchGesture& g);
  void OnPinchUpdate(const engine::PinchGesture& g);
  void OnPinchStop(const engine::PinchGesture& g);
  glm::vec3 ScrollVelocity() const { return cameraScrollVelocity_; }

  // ---- focus and follow ------------------------------------------------------------------------
  void FocusOnObject(glm::vec3 focusObjectPosition, float duration, bool stickToIt, float targetZoom,
                     bool isZoomBackOut, engine::Transform* followFocusTarget);
  void UnfocusObject(bool noZoomOut);
  void UnfollowTarget();
  // Ends a focus and a follow at once, where the camera is (a planet change, a camera reset).
  void CancelFocus();
  bool IsFocusing() const { return isFocusing_; }
  bool IsFollowingTarget() const { return isFollowingTarget_; }

  // ---- lock and the rest -------------------------------------------------------------------
  void LockInput() { inputLocked_ = true; }
  void UnlockInput() { inputLocked_ = false; }
  bool IsInputLocked() const { return inputLocked_; }
  void SetTargetPosition(glm::vec3 position) { targetPositionClamped_ = position; }
  glm::vec3 TargetPosition() const { return targetPositionClamped_; }
  void DoGroundPlaneRaycast(bool lerpPlane);
  void DoGroundPlaneRaycastFromOrigin(glm::vec3 origin);
  void stopZoomLerping() { zoomLerpTimer_ = 0; }
  float ZoomPlaneHeight() const { return refPlaneZoomY_; }
  // The point where the view ray meets the zoom plane (or the fallback point).
  glm::vec3 ZoomPoint() const;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Routine GroundRoutine();
  engine::Routine ComputeBoundariesNextFrame();
  void StepFocus(float dt);
  void StepPinch();
  void StepPosition(float dt);
  void StepZoomSpring(float dt);
  void EndFocus(uint64_t focus, bool zoomBackOut, bool stickToIt, engine::Ref<engine::Transform> follow);
  bool CanStartDrag() const;
  bool GroundPointFrom(glm::vec2 screen, glm::vec3 cameraPosition, glm::vec3& out) const;
  float EvaluateCurve(float t) const;
  engine::Camera* camera() const;
  glm::vec3 ClampToLimits(glm::vec3 p) const;

  float camZoomCached_ = 45;
  float refPlaneZoomY_ = 0;
  glm::vec2 camPosMin_{-1e6f, -1e6f};
  glm::vec2 camPosMax_{1e6f, 1e6f};
  glm::vec3 targetPositionClamped_{0.0f};
  int boundaryResets_ = 0;
  bool inputLocked_ = false;
  mutable bool loggedFallback_ = false;

  bool dragging_ = false;
  bool pinching_ = false;
  bool draggingOverride_ = false;
  bool pinchingOverride_ = false;
  glm::vec3 dragStartCameraPosition_{0.0f};
  glm::vec3 dragStartGround_{0.0f};
  bool dragHasGround_ = false;
  std::deque<glm::vec3> dragMoves_;
  glm::vec3 cameraScrollVelocity_{0.0f};
  double dragStopRealTime_ = 0;
  float pinchStartZoom_ = 45;
  float pinchStartDistance_ = 1;
  float pinchZoom_ = -1;
  glm::vec2 pinchCentre_{0.0f};  // screen point the zoom keeps its ground under

  bool isFocusing_ = false;
  glm::vec3 cameraFocusStartPoint_{0.0f};
  glm::vec3 cameraFocusTarget_{0.0f};
  float smootherTime_ = 0;
  float smootherDuration_ = 0;
  float zoomLerpDuration_ = 0;
  float zoomLerpTimer_ = 0;
  float zoomLerpStartZoom_ = 45;
  float zoomLerpEndZoom_ = 45;
  uint64_t focusSerial_ = 0;
  std::string focusEndHandle_;
  bool focusEndPending_ = false;
  bool isFollowingTarget_ = false;
  engine::Ref<engine::Transform> followTarget_;
  glm::vec3 followOffset_{0.0f};

  engine::SubscriptionBag gestures_;
};

}  // namespace korvel

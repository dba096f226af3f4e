// Stand-in for the touch camera: the least of it that the central system and the area code use
// (zoom values and limits, the ground boundary, input lock, a ground-plane ray). Drag, pinch,
// focusing and following come with the touch camera itself.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace korvel {

class PanZoomCamera : public engine::Component {
 public:
  float CamZoom = 45;
  float CamZoomMin = 10;
  float CamZoomMax = 50;
  // Lower and upper x/z corner of the ground rectangle the camera may look at.
  glm::vec2 BoundaryMin{-1e6f, -1e6f};
  glm::vec2 BoundaryMax{1e6f, 1e6f};

  void stopZoomLerping() {}
  void DoGroundPlaneRaycast(bool lerpPlane) { (void)lerpPlane; }
  void SetTargetPosition(glm::vec3 position) { targetPosition_ = position; }
  glm::vec3 TargetPosition() const { return targetPosition_; }
  void ComputeCamBoundaries() {}
  // Recomputes the limits after BoundaryMin/BoundaryMax changed.
  void ResetCameraBoundaries() { ++boundaryResets_; }
  int BoundaryResetCount() const { return boundaryResets_; }
  void LockInput() { inputLocked_ = true; }
  void UnlockInput() { inputLocked_ = false; }
  bool IsInputLocked() const { return inputLocked_; }
  // Drag and pinch come with the touch camera itself; until then tests set them by hand.
  bool IsDragging() const { return dragging_; }
  bool IsPinching() const { return pinching_; }
  void SetGesturesForTesting(bool dragging, bool pinching) {
    dragging_ = dragging;
    pinching_ = pinching;
  }

  void describe(engine::Fields& f) override;

 private:
  glm::vec3 targetPosition_{0.0f};
  int boundaryResets_ = 0;
  bool inputLocked_ = false;
  bool dragging_ = false;
  bool pinching_ = false;
};

}  // namespace korvel

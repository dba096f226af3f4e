// What the interface asks of the touch camera: focus on a point (optionally sticking to it and
// following a moving target), end a focus, and whether the player is dragging or pinching.
//
// Each call is noted here (interface tests read the last request without a camera) and forwarded
// to the running game's touch camera when there is one.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace korvel::ui {

struct CameraFocusRequest {
  glm::vec3 position{0.0f};
  float duration = 0.0f;
  bool stickToIt = false;
  float targetZoom = 0.0f;
  bool isZoomBackOut = false;
  engine::Ref<engine::Transform> follow;
};

struct CameraLinkState {
  int focusCount = 0;
  CameraFocusRequest lastFocus;
  int unfocusCount = 0;
  bool lastUnfocusNoZoomOut = false;
  int unfollowCount = 0;
  bool dragging = false;  // set by tests; the touch camera answers for itself
  bool pinching = false;
};

// Process-wide; a test resets it with `CameraLink() = {}`.
CameraLinkState& CameraLink();

void FocusOnObject(glm::vec3 position, float duration, bool stickToIt, float targetZoom, bool isZoomBackOut,
                   engine::Transform* follow);
void UnfocusObject(bool noZoomOut);
void UnfollowTarget();
bool CameraIsDraggingOrPinching();

}  // namespace korvel::ui

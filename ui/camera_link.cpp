#include "ui/camera_link.h"

namespace korvel::ui {

CameraLinkState& CameraLink() {
  static CameraLinkState state;
  return state;
}

void FocusOnObject(glm::vec3 position, float duration, bool stickToIt, float targetZoom, bool isZoomBackOut,
                   engine::Transform* follow) {
  CameraLinkState& s = CameraLink();
  ++s.focusCount;
  s.lastFocus = {position, duration, stickToIt, targetZoom, isZoomBackOut, engine::Ref<engine::Transform>(follow)};
}

void UnfocusObject(bool noZoomOut) {
  ++CameraLink().unfocusCount;
  CameraLink().lastUnfocusNoZoomOut = noZoomOut;
}

void UnfollowTarget() { ++CameraLink().unfollowCount; }

bool CameraIsDraggingOrPinching() { return CameraLink().dragging || CameraLink().pinching; }

}  // namespace korvel::ui

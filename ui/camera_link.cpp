/*
 * Records focus, unfocus and unfollow requests in one shared state and then passes them to the
 * game's touch camera. The record is written first and unconditionally, so the counters advance
 * even when there is no camera and the forward is skipped.
 */
#include "ui/camera_link.h"

#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"

namespace korvel::ui {

namespace {

PanZoomCamera* TouchCamera() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->touchCam() : nullptr;
}

}  // namespace

CameraLinkState& CameraLink() {
  static CameraLinkState state;
  return state;
}

void FocusOnObject(glm::vec3 position, float duration, bool stickToIt, float targetZoom, bool isZoomBackOut,
                   engine::Transform* follow) {
  CameraLinkState& s = CameraLink();
  ++s.focusCount;
  s.lastFocus = {position, duration, stickToIt, targetZoom, isZoomBackOut, engine::Ref<engine::Transform>(follow)};
  if (PanZoomCamera* cam = TouchCamera())
    cam->FocusOnObject(position, duration, stickToIt, targetZoom, isZoomBackOut, follow);
}

void UnfocusObject(bool noZoomOut) {
  ++CameraLink().unfocusCount;
  CameraLink().lastUnfocusNoZoomOut = noZoomOut;
  if (PanZoomCamera* cam = TouchCamera()) cam->UnfocusObject(noZoomOut);
}

void UnfollowTarget() {
  ++CameraLink().unfollowCount;
  if (PanZoomCamera* cam = TouchCamera()) cam->UnfollowTarget();
}

bool CameraIsDraggingOrPinching() {
  // Either flag in the shared state settles the answer without a camera; with both clear and no
  // camera the result is false.
  if (CameraLink().dragging || CameraLink().pinching) return true;
  PanZoomCamera* cam = TouchCamera();
  return cam != nullptr && (cam->IsDragging() || cam->IsPinching());
}

}  // namespace korvel::ui

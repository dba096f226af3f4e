/*
 * Steers a camera by writing its transform from gestures, focus requests and a per-frame step.
 * Drag and pinch updates only record targets; LateUpdate turns them into movement in the order
 * focus, pinch, position, zoom spring. Zoom and ground points are measured against the plane
 * height refPlaneZoomY_, which ground casts refresh, and the position limits are derived from that
 * plane and the current view. camZoomCached_ holds the last set zoom, so after the camera is
 * placed by other means RefreshZoomCache has to run, or SetCamZoom may skip a move that is needed.
 */
#include "core/pan_zoom_camera.h"

#include <algorithm>
#include <cmath>

#include "core/delayed_event_handler.h"
#include "core/interface_seams.h"
#include "core/game_context.h"
#include "engine/core/glm_json.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/data/fields.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"

namespace korvel {

namespace {

constexpr float kGroundRayLength = 500;
constexpr float kPlaneRiseSpeed = 10;  // units per second
constexpr float kGroundIdleWait = 0.2f;
constexpr size_t kDragHistory = 5;
constexpr float kUnfocusSeconds = 0.3f;
// Keeps the divisor in OnPinchUpdate above zero when the fingers nearly meet.
constexpr float kMinPinchDistance = 0.0001f;
constexpr float kStoppedSpeed = 0.5f;  // units per second, too slow to see

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// May be null; callers check before they use the queue.
DelayedEventHandler* CentralQueue() { return Game().DelayedEvents(); }

bool PlanetLoaded() { return Game().IsPlanetLoaded(); }

// Where the ray meets the horizontal plane at height y; false when it runs parallel or away.
bool HitPlane(const engine::Ray& ray, float y, glm::vec3& out) {
  if (std::abs(ray.direction.y) < 1e-6f) return false;
  // Distance along the ray in units of its direction: from height 30 with a direction y of -0.6,
  // the plane at 0 is met at t = 50.
  const float t = (y - ray.origin.y) / ray.direction.y;
  if (t < 0) return false;
  out = ray.GetPoint(t);
  return true;
}

}  // namespace

void PanZoomCamera::describe(engine::Fields& f) {
  f("camZoomMin", camZoomMin)("camZoomMax", camZoomMax)("camOverzoomMargin", camOverzoomMargin)(
      "zoomBackSpringFactor", zoomBackSpringFactor)("camOverdragMargin2d", camOverdragMargin2d)(
      "dragBackSpringFactor", dragBackSpringFactor)("camFollowFactor", camFollowFactor)(
      "autoScrollDamp", autoScrollDamp)("autoScrollDampCurve", autoScrollDampCurve)(
      "autoScrollVelocityMax", autoScrollVelocityMax)("dampFactorTimeMultiplier", dampFactorTimeMultiplier)(
      "customZoomSensitivity", customZoomSensitivity)("followSpeed", followSpeed)("GroundMask", GroundMask)(
      "useLayerGroundMask", useLayerGroundMask)("maxHorizonFallbackDistance", maxHorizonFallbackDistance)(
      "BoundaryMin", BoundaryMin)("BoundaryMax", BoundaryMax);
}

engine::Camera* PanZoomCamera::camera() const { return GetComponent<engine::Camera>(); }

void PanZoomCamera::Start() {
  if (engine::Runtime::HasCurrent()) {
    if (engine::UiSystems* ui = engine::Runtime::Current().Get<engine::UiSystems>()) {
      engine::GestureDetector& g = ui->gestures();
      // The handlers capture the bare this pointer, so the subscriptions must not outlive the
      // component; OnDestroy clears the bag.
      gestures_ += g.OnDragStart.Subscribe([this](const engine::DragGesture& e) { OnDragStart(e); });
      gestures_ += g.OnDragUpdate.Subscribe([this](const engine::DragGesture& e) { OnDragUpdate(e); });
      gestures_ += g.OnDragStop.Subscribe([this](const engine::DragGesture& e) { OnDragStop(e); });
      gestures_ += g.OnPinchStart.Subscribe([this](const engine::PinchGesture& e) { OnPinchStart(e); });
      gestures_ += g.OnPinchUpdate.Subscribe([this](const engine::PinchGesture& e) { OnPinchUpdate(e); });
      gestures_ += g.OnPinchStop.Subscribe([this](const engine::PinchGesture& e) { OnPinchStop(e); });
    }
  }
  targetPositionClamped_ = transform()->position();
  // Replaces the default 45 with the distance the scene placed the camera at, before SetCamZoom
  // compares against it.
  RefreshZoomCache();
  StartRoutine(ComputeBoundariesNextFrame());
  StartRoutine(GroundRoutine());
}

void PanZoomCamera::OnDestroy() { gestures_.Clear(); }

// The one-frame wait lets a ground rectangle assigned during the starting frame still count, as
// assigning it recomputes nothing by itself.
engine::Routine PanZoomCamera::ComputeBoundariesNextFrame() {
  co_await engine::NextFrame{};
  ComputeCamBoundaries();
}

engine::Routine PanZoomCamera::GroundRoutine() {
  while (!PlanetLoaded()) co_await engine::NextFrame{};
  // Checked once, after the planet has loaded: switching the mask on later does not bring the
  // routine back.
  if (!useLayerGroundMask) co_return;
  while (true) {
    // A focus does its own ground casts, and a moving plane would change the zoom it animates
    // against, so the routine only polls until the camera is free again.
    if (inputLocked_ || isFocusing_) {
      co_await engine::Seconds{kGroundIdleWait};
    } else {
      DoGroundPlaneRaycast(true);
      co_await engine::EndOfFrame{};
      co_await engine::NextFrame{};
    }
  }
}

// ---- zoom ----------------------------------------------------------------------------------------

glm::vec3 PanZoomCamera::ZoomPoint() const {
  const glm::vec3 p = transform()->position();
  const glm::vec3 f = transform()->forward();
  glm::vec3 hit;
  // A nearly level view can meet the plane extremely far away; a hit beyond the fallback distance
  // is treated like a miss.
  if (HitPlane(engine::Ray(p, f), refPlaneZoomY_, hit) && glm::length(hit - p) <= maxHorizonFallbackDistance) {
    return hit;
  }
  if (!loggedFallback_) {
    loggedFallback_ = true;
    engine::Log::Info("Camera view ray misses the zoom plane; using the fallback distance");
  }
  glm::vec3 flat{f.x, 0.0f, f.z};
  // Looking straight up or down leaves no horizontal part, and normalizing a zero vector gives
  // NaN, so +z stands in.
  flat = glm::length(flat) > 1e-6f ? glm::normalize(flat) : glm::vec3(0, 0, 1);
  // The point lies at the camera's own height, so the zoom then reads as exactly
  // maxHorizonFallbackDistance.
  return p + flat * maxHorizonFallbackDistance;
}

float PanZoomCamera::CamZoom() const {
  if (inputLocked_) return camZoomCached_;
  return glm::length(ZoomPoint() - transform()->position());
}

void PanZoomCamera::SetCamZoom(float value) {
  if (value == camZoomCached_) return;
  // The looked-at point is taken before the move and stays fixed while the camera slides along its
  // view line: going from 30 to 20 moves it 10 units forward. The height changes with it, and so
  // does the visible ground, which is why the limits are recomputed at the end.
  const glm::vec3 point = ZoomPoint();
  const glm::vec3 f = transform()->forward();
  const glm::vec3 p = point - f * value;
  transform()->SetPosition(p);
  camZoomCached_ = value;
  ComputeCamBoundaries();
}

// ---- limits --------------------------------------------------------------------------------------

bool PanZoomCamera::GroundPointFrom(glm::vec2 screen, glm::vec3 cameraPosition, glm::vec3& out) const {
  engine::Camera* cam = camera();
  if (cam == nullptr) return false;
  engine::Ray ray = cam->ScreenPointToRay({screen.x, screen.y, 0.0f});
  // Moving a camera without turning it only shifts its rays, so the current ray moved by the
  // offset equals the one seen from cameraPosition.
  ray.origin += cameraPosition - transform()->position();
  return HitPlane(ray, refPlaneZoomY_, out);
}

// Turns the ground rectangle into limits for the camera position. The middles of the four screen
// edges are projected onto the zoom plane, and the box around them tells how far the view reaches
// to each side of the point below the camera. With a rectangle from -100 to 100 and a view
// reaching 20 units each way, the camera may go from -80 to 80. The reach depends on height and
// rotation, so the limits need recomputing when either changes.
void PanZoomCamera::ComputeCamBoundaries() {
  const glm::vec2 lo = glm::min(BoundaryMin, BoundaryMax);
  const glm::vec2 hi = glm::max(BoundaryMin, BoundaryMax);
  camPosMin_ = lo;
  camPosMax_ = hi;
  engine::Camera* cam = camera();
  if (cam != nullptr) {
    const glm::vec3 p = transform()->position();
    const glm::vec2 below{p.x, p.z};
    glm::vec2 boxMin{1e30f}, boxMax{-1e30f};
    bool all = true;
    for (glm::vec2 v : {glm::vec2{0.0f, 0.5f}, glm::vec2{1.0f, 0.5f}, glm::vec2{0.5f, 0.0f}, glm::vec2{0.5f, 1.0f}}) {
      glm::vec3 hit;
      if (!HitPlane(cam->ViewportPointToRay({v.x, v.y, 0.0f}), refPlaneZoomY_, hit)) {
        all = false;
        break;
      }
      boxMin = glm::min(boxMin, glm::vec2{hit.x, hit.z});
      boxMax = glm::max(boxMax, glm::vec2{hit.x, hit.z});
    }
    // If an edge looks past the horizon the view has no finite box, and the plain rectangle limits
    // the camera position instead.
    if (all) {
      camPosMin_ = lo + (below - boxMin);
      camPosMax_ = hi + (below - boxMax);
    }
  }
  // A range narrower than the overdrag margins allows holds the middle.
  for (int axis = 0; axis < 2; ++axis) {
    // With a margin of 5, a range of 0 to 6 becomes -2 to 8, so the inner zone that StepPosition
    // pulls towards shrinks to the single value 3. The widening also keeps the minimum from
    // exceeding the maximum, which std::clamp requires.
    const float margin = camOverdragMargin2d[axis];
    if (camPosMax_[axis] - camPosMin_[axis] < 2 * margin) {
      const float mid = (camPosMin_[axis] + camPosMax_[axis]) * 0.5f;
      camPosMin_[axis] = mid - margin;
      camPosMax_[axis] = mid + margin;
    }
  }
}

// The limits are two-dimensional: their y bounds the world z axis. Height is left alone.
glm::vec3 PanZoomCamera::ClampToLimits(glm::vec3 p) const {
  p.x = std::clamp(p.x, camPosMin_.x, camPosMax_.x);
  p.z = std::clamp(p.z, camPosMin_.y, camPosMax_.y);
  return p;
}

// ---- ground plane ---------------------------------------------------------------------------------

void PanZoomCamera::DoGroundPlaneRaycast(bool lerpPlane) {
  engine::RaycastHit hit;
  const engine::Ray ray(transform()->position(), transform()->forward());
  // A ray that finds no ground keeps the last plane height.
  if (!engine::Physics::Raycast(ray, hit, kGroundRayLength, engine::LayerMask::GetMask(GroundMask))) return;
  const float h = hit.point.y;
  // Lower ground is taken at once, higher ground only at kPlaneRiseSpeed when lerping: in a frame
  // of 0.02 s the plane climbs at most 0.2 units.
  if (!lerpPlane || h < refPlaneZoomY_) {
    refPlaneZoomY_ = h;
  } else {
    refPlaneZoomY_ = std::min(h, refPlaneZoomY_ + kPlaneRiseSpeed * engine::Time::deltaTime());
  }
}

// Sets the plane from the ground seen from a place the camera may not be at yet, then applies the
// last zoom, held to its range, against that plane. The second step moves the camera from its
// present position, not from origin, so a caller that wants it to stay must put it back, as
// FocusOnObject does.
void PanZoomCamera::DoGroundPlaneRaycastFromOrigin(glm::vec3 origin) {
  engine::RaycastHit hit;
  const engine::Ray ray(origin, transform()->forward());
  if (engine::Physics::Raycast(ray, hit, kGroundRayLength, engine::LayerMask::GetMask(GroundMask))) {
    refPlaneZoomY_ = hit.point.y;
  }
  const float keep = std::clamp(camZoomCached_, camZoomMin, camZoomMax);
  camZoomCached_ = keep + 1;  // forces the move below
  SetCamZoom(keep);
}

// ---- gestures --------------------------------------------------------------------------------------

bool PanZoomCamera::CanStartDrag() const {
  if (isFocusing_ || isFollowingTarget_ || inputLocked_) return false;
  const GameContext& game = Game();
  if (IMenuController* menus = game.Menus(); menus != nullptr && menus->GetActiveMenu() != MenuType::None) return false;
  if (IPopupManager* popups = game.Popups(); popups != nullptr && popups->IsPopupShowing()) return false;
  return true;
}

void PanZoomCamera::OnDragStart(const engine::DragGesture& g) {
  if (!CanStartDrag()) return;
  cameraScrollVelocity_ = glm::vec3(0.0f);
  dragStartCameraPosition_ = transform()->position();
  // A finger that starts above the horizon has no ground point. The drag still runs, but its
  // updates are ignored and the camera holds its place.
  dragHasGround_ = GroundPointFrom(g.startScreenPosition, dragStartCameraPosition_, dragStartGround_);
  dragging_ = true;
  dragMoves_.clear();
  // Without this the camera would head for the target of an earlier drag until the first update
  // arrives.
  targetPositionClamped_ = dragStartCameraPosition_;
}

void PanZoomCamera::OnDragUpdate(const engine::DragGesture& g) {
  if (!dragging_ || isFocusing_ || isFollowingTarget_ || inputLocked_ || !dragHasGround_) return;
  // The finger's ground point as seen from where the drag started, so the camera's own movement
  // does not feed back into the drag.
  glm::vec3 now;
  if (!GroundPointFrom(g.screenPosition, dragStartCameraPosition_, now)) return;
  const glm::vec3 moved = now - dragStartGround_;
  // The camera moves opposite to the finger: if the finger's ground point went 4 units to +x, the
  // camera goes 4 units to -x and the touched ground returns under the finger.
  glm::vec3 target = dragStartCameraPosition_ - glm::vec3(moved.x, 0.0f, moved.z);
  targetPositionClamped_ = ClampToLimits(target);
}

void PanZoomCamera::OnDragStop(const engine::DragGesture&) {
  if (!dragging_) return;
  // A flick that went down and up between two frames gave the camera no frame to follow it: the
  // ground it moved still ends under the finger.
  if (dragMoves_.empty()) transform()->SetPosition(targetPositionClamped_);
  // The glide starts with the average of the last few frame velocities, so a single uneven frame
  // before the release does not decide it.
  glm::vec3 sum(0.0f);
  for (const glm::vec3& m : dragMoves_) sum += m;
  cameraScrollVelocity_ = dragMoves_.empty() ? glm::vec3(0.0f) : sum / static_cast<float>(dragMoves_.size());
  const float speed = glm::length(cameraScrollVelocity_);
  // Scales the whole vector to keep its direction: a speed of 80 with a maximum of 60 is
  // multiplied by 0.75.
  if (speed > autoScrollVelocityMax && speed > 0) cameraScrollVelocity_ *= autoScrollVelocityMax / speed;
  // StepPosition measures the age of the glide from here, in real time.
  dragStopRealTime_ = engine::Time::realtimeSinceStartup();
  dragging_ = false;
}

void PanZoomCamera::OnPinchStart(const engine::PinchGesture& g) {
  if (isFocusing_ || isFollowingTarget_ || inputLocked_) return;
  // A drag that turned into a pinch ends without a glide.
  dragging_ = false;
  cameraScrollVelocity_ = glm::vec3(0.0f);
  pinching_ = true;
  pinchStartZoom_ = CamZoom();
  pinchStartDistance_ = g.startDistance;
  pinchCentre_ = g.centre;
  // Negative means no update has come yet, and StepPinch then does nothing.
  pinchZoom_ = -1;
}

void PanZoomCamera::OnPinchUpdate(const engine::PinchGesture& g) {
  if (!pinching_) return;
  pinchCentre_ = g.centre;
  // Spreading the fingers zooms in, softened by the sensitivity. From zoom 30 and distance 100,
  // spreading to 300 at 0.05 gives a divisor of 110 and a zoom of about 27.3.
  const float denom =
      std::max(kMinPinchDistance, pinchStartDistance_ + (g.distance - pinchStartDistance_) * customZoomSensitivity);
  // The zoom may leave its range by the overzoom margin while the fingers are down; StepZoomSpring
  // brings it back afterwards.
  pinchZoom_ = std::clamp(pinchStartZoom_ * pinchStartDistance_ / denom, camZoomMin - camOverzoomMargin,
                          camZoomMax + camOverzoomMargin);
}

void PanZoomCamera::OnPinchStop(const engine::PinchGesture&) {
  // Fingers that spread and lifted between two frames still zoom; a zoom a frame has already
  // applied is set again without a change.
  StepPinch();
  pinching_ = false;
  pinchZoom_ = -1;
}

// ---- focus ----------------------------------------------------------------------------------------

void PanZoomCamera::FocusOnObject(glm::vec3 focusObjectPosition, float duration, bool stickToIt, float targetZoom,
                                  bool isZoomBackOut, engine::Transform* followFocusTarget) {
  // -1 asks to keep the present zoom.
  if (targetZoom == -1) targetZoom = CamZoom();
  const glm::vec3 f = transform()->forward();
  cameraFocusStartPoint_ = transform()->position();
  // The camera ends up targetZoom units behind the object on its unchanged view direction.
  cameraFocusTarget_ = focusObjectPosition - f * targetZoom;
  DoGroundPlaneRaycastFromOrigin(cameraFocusTarget_);
  // The ground cast may have moved the camera along its view line; the animation starts from
  // where it was.
  transform()->SetPosition(cameraFocusStartPoint_);
  smootherTime_ = 0;
  smootherDuration_ = std::max(0.0f, duration);
  // Read after the cast, because a new plane height changes the distance that counts as the
  // current zoom.
  const float currentZoom = CamZoom();
  if (!isZoomBackOut) {
    // Shifts the end point by a tenth of the zoom on both ground axes: a zoom of 20 adds 2 to x
    // and takes 2 from z.
    cameraFocusTarget_ += glm::vec3(targetZoom * 0.1f, 0.0f, -targetZoom * 0.1f);
    isFocusing_ = true;
    // Measured from the end point of the animation, so a follow that starts afterwards keeps the
    // same framing without a jump.
    if (followFocusTarget != nullptr) followOffset_ = cameraFocusTarget_ - followFocusTarget->position();
  }
  zoomLerpDuration_ = zoomLerpTimer_ = std::max(0.0f, duration);
  zoomLerpStartZoom_ = currentZoom;
  zoomLerpEndZoom_ = targetZoom;
  dragging_ = false;
  cameraScrollVelocity_ = glm::vec3(0.0f);

  // Each focus gets its own number, so a queued end that belongs to an earlier focus is recognised
  // in EndFocus and ignored.
  const uint64_t serial = ++focusSerial_;
  engine::Ref<engine::Transform> follow(followFocusTarget);
  // The queued entry may run after the camera is gone, so it holds a Ref and checks it instead of
  // using this.
  engine::Ref<PanZoomCamera> self(this);
  focusEndPending_ = true;
  if (DelayedEventHandler* queue = CentralQueue()) {
    focusEndHandle_ = queue->EnqueueEntry(duration, [self, serial, isZoomBackOut, stickToIt, follow] {
      if (PanZoomCamera* cam = self.get()) cam->EndFocus(serial, isZoomBackOut, stickToIt, follow);
    });
  } else {
    // Without a queue the focus state ends right away, while StepFocus still plays the movement
    // from its own timer.
    EndFocus(serial, isZoomBackOut, stickToIt, follow);
  }
}

void PanZoomCamera::EndFocus(uint64_t focus, bool zoomBackOut, bool stickToIt, engine::Ref<engine::Transform> follow) {
  if (focus != focusSerial_) return;
  focusEndPending_ = false;
  focusEndHandle_.clear();
  // The plane jumps straight to the ground at the new place instead of rising towards it.
  DoGroundPlaneRaycast(false);
  if (zoomBackOut) {
    // Clamping was suspended during the focus, so the limits have to fit the new height before
    // StepPosition applies them again.
    ComputeCamBoundaries();
    isFocusing_ = false;
    return;
  }
  // With stickToIt the focus state stays on after the animation, which keeps drags, pinches,
  // springs and the position clamp switched off until something else ends it.
  if (!stickToIt) isFocusing_ = false;
  if (engine::Transform* t = follow.get()) {
    isFollowingTarget_ = true;
    followTarget_ = t;
  }
}

void PanZoomCamera::UnfocusObject(bool noZoomOut) {
  // Without the zoom-out the focus is kept: the camera stays where it was put (ending the focus
  // here would pull it back inside its limits) until the next focus or unfocus takes over.
  if (!isFocusing_ || noZoomOut) return;
  cameraFocusTarget_ = glm::vec3(0.0f);
  // Focuses on the point already in view and returns to the zoom the last focus started from, held
  // to the normal range: a start at 54 with a maximum of 50 comes back to 50.
  FocusOnObject(ZoomPoint(), kUnfocusSeconds, false, std::clamp(zoomLerpStartZoom_, camZoomMin, camZoomMax), true,
                nullptr);
}

void PanZoomCamera::UnfollowTarget() {
  isFollowingTarget_ = false;
  followTarget_ = nullptr;
}

void PanZoomCamera::CancelFocus() {
  ++focusSerial_;  // a queued end of the old focus no longer applies
  if (!focusEndHandle_.empty()) {
    if (DelayedEventHandler* queue = CentralQueue()) queue->CancelHandler(focusEndHandle_);
  }
  focusEndHandle_.clear();
  focusEndPending_ = false;
  isFocusing_ = false;
  // Stops StepFocus as well, which runs on this timer and not on isFocusing_.
  zoomLerpTimer_ = 0;
  UnfollowTarget();
}

// ---- per frame ------------------------------------------------------------------------------------

float PanZoomCamera::EvaluateCurve(float t) const {
  // Keys must be in ascending time order; times outside them take the first or last value. Between
  // (0, 1) and (1, 3), t = 0.25 gives 1.5.
  const auto& k = autoScrollDampCurve;
  if (k.empty()) return 1.0f;
  if (t <= k.front().x) return k.front().y;
  for (size_t i = 1; i < k.size(); ++i) {
    if (t <= k[i].x) {
      const float span = k[i].x - k[i - 1].x;
      const float u = span > 0 ? (t - k[i - 1].x) / span : 1.0f;
      return k[i - 1].y + (k[i].y - k[i - 1].y) * u;
    }
  }
  return k.back().y;
}

void PanZoomCamera::StepFocus(float dt) {
  if (zoomLerpTimer_ <= 0) return;
  // The timer counts down, so the curve is read from 1 towards 0. This drives only the cached
  // zoom; the position follows its own easing below.
  const float t = zoomLerpDuration_ > 0 ? zoomLerpTimer_ / zoomLerpDuration_ : 0.0f;
  camZoomCached_ = std::clamp(zoomLerpStartZoom_ + (zoomLerpEndZoom_ - zoomLerpStartZoom_) * EvaluateCurve(t),
                              camZoomMin, camZoomMax);
  smootherTime_ += dt;
  const float s = smootherDuration_ > 0 ? Clamp01(smootherTime_ / smootherDuration_) : 1.0f;
  // Fast at first, then settling: halfway through the time, 1 - 0.5^5 puts the camera at about 97
  // percent of the way.
  const float eased = 1.0f - std::pow(1.0f - s, 5.0f);
  transform()->SetPosition(cameraFocusStartPoint_ + (cameraFocusTarget_ - cameraFocusStartPoint_) * eased);
  zoomLerpTimer_ -= dt;
  // The last step lands exactly on the target, whatever rounding the easing left.
  if (zoomLerpTimer_ <= 0) transform()->SetPosition(cameraFocusTarget_);
}

void PanZoomCamera::StepPinch() {
  if (!pinching_ || pinchZoom_ < 0) return;
  glm::vec3 before, after;
  // The same screen point is projected before and after the zoom, and the camera moves by the
  // difference: ground that went from x = 10 to x = 8 shifts it by +2. Without a ground point both
  // times, the zoom stands unanchored.
  const bool anchored = GroundPointFrom(pinchCentre_, transform()->position(), before);
  SetCamZoom(pinchZoom_);
  // The ground under the fingers (or the wheel's pointer) stays under them while the zoom changes.
  if (anchored && GroundPointFrom(pinchCentre_, transform()->position(), after)) {
    const glm::vec3 p = transform()->position() + glm::vec3(before.x - after.x, 0.0f, before.z - after.z);
    transform()->SetPosition(ClampToLimits(p));
  }
}

void PanZoomCamera::StepPosition(float dt) {
  glm::vec3 p = transform()->position();
  if (isFollowingTarget_) {
    if (engine::Transform* t = followTarget_.get()) {
      p += (t->position() + followOffset_ - p) * Clamp01(followSpeed * dt);
    } else {
      UnfollowTarget();
    }
  } else if (dragging_) {
    const glm::vec3 before = p;
    // Covers a share of the remaining way each frame: a factor of 15 at 0.02 s gives 0.3. Holding
    // the share to 1 keeps a long frame from overshooting the target.
    p += (targetPositionClamped_ - p) * Clamp01(camFollowFactor * dt);
    if (dt > 0) {
      // Records how fast the camera really moved, not the finger, so the glide goes on at the
      // visible speed. A frame without elapsed time is left out, as it would divide by zero.
      dragMoves_.push_back((p - before) / dt);
      while (dragMoves_.size() > kDragHistory) dragMoves_.pop_front();
    }
  } else if (glm::length(cameraScrollVelocity_) > 0) {
    p += cameraScrollVelocity_ * dt;
    // The glide slows down harder the longer it runs, shaped by the curve.
    const float since = static_cast<float>(engine::Time::realtimeSinceStartup() - dragStopRealTime_);
    const float damp = Clamp01(since * dampFactorTimeMultiplier);
    const float rate = (autoScrollDamp / 100.0f) * (1.0f + since * dampFactorTimeMultiplier) * EvaluateCurve(damp);
    // The exponential keeps the factor between 0 and 1 for a positive rate, so even a long frame
    // cannot reverse the glide.
    cameraScrollVelocity_ *= std::exp(-rate * dt);
    if (glm::length(cameraScrollVelocity_) < kStoppedSpeed) cameraScrollVelocity_ = glm::vec3(0.0f);
  }
  if (!dragging_ && !pinching_ && !isFollowingTarget_ && !isFocusing_) {
    // Pull out of the margin zone just inside the limits.
    for (int axis = 0; axis < 2; ++axis) {
      float& v = axis == 0 ? p.x : p.z;
      // With limits 0 to 100 and a margin of 5, the camera rests between 5 and 95. At x = 2, a
      // spring factor of 10 and a 0.02 s frame pull it a fifth of the way, to 2.6.
      float lo = camPosMin_[axis] + camOverdragMargin2d[axis];
      float hi = camPosMax_[axis] - camOverdragMargin2d[axis];
      // A range of just two margins can cross over through rounding; both ends then meet in the
      // middle.
      if (lo > hi) lo = hi = (lo + hi) * 0.5f;
      const float pull = Clamp01(dragBackSpringFactor * dt);
      if (v < lo) v += (lo - v) * pull;
      if (v > hi) v += (hi - v) * pull;
    }
  }
  // A focus may end outside the limits, so clamping waits until it is over.
  if (!isFocusing_) p = ClampToLimits(p);
  transform()->SetPosition(p);
}

void PanZoomCamera::StepZoomSpring(float dt) {
  if (pinching_ || dragging_ || isFocusing_ || inputLocked_) return;
  // Uses the measured distance, so a zoom changed by a moving plane springs back too. With a
  // maximum of 50, a factor of 20 and a 0.02 s frame, 54 becomes 52.4; the min and max below stop
  // it at the limit.
  const float z = CamZoom();
  const float pull = Clamp01(zoomBackSpringFactor * dt);
  if (z < camZoomMin) SetCamZoom(std::min(camZoomMin, z + (camZoomMin - z) * pull));
  if (z > camZoomMax) SetCamZoom(std::max(camZoomMax, z - (z - camZoomMax) * pull));
}

void PanZoomCamera::LateUpdate() {
  // A focus whose queued end was cancelled (the queue was emptied) ends now instead of holding
  // the camera.
  if (focusEndPending_) {
    DelayedEventHandler* queue = CentralQueue();
    if (queue == nullptr || !queue->queue().Contains(focusEndHandle_)) CancelFocus();
  }
  // Comes after the check above, so a cancelled focus is released even while the input is locked.
  if (inputLocked_ || !PlanetLoaded()) return;
  const float dt = engine::Time::deltaTime();
  StepFocus(dt);
  StepPinch();
  // Runs after focus and pinch because it starts from the position they leave and then applies the
  // limits to it.
  StepPosition(dt);
  StepZoomSpring(dt);
}

}  // namespace korvel

/*
 * Keeps the list of enabled cameras, converts points between world, viewport and screen space, and
 * tests boxes against the view frustum. Screen conversions only scale by the pixel size and leave
 * the projection to the viewport versions. The frustum test works from a View snapshot, so one can
 * be taken and reused for many boxes; it goes stale once the camera moves or its lens changes.
 */
#include "engine/world/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.h"
#include "engine/world/screen.h"
#include "engine/data/fields.h"

namespace engine {

namespace {

// Never freed, so a camera destroyed during static teardown can still take itself off the list.
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*>* list = new std::vector<Camera*>;
  return *list;
}

}  // namespace

Camera* Camera::main() {
  for (Camera* c : Cameras())
    if (c->isMain_) return c;
  return Cameras().empty() ? nullptr : Cameras().front();
}

const std::vector<Camera*>& Camera::allCameras() { return Cameras(); }

Camera::~Camera() {
  // Covers a camera destroyed while still enabled, which would otherwise leave a dangling pointer
  // in the list.
  if (listed_) {
    auto& v = Cameras();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

void Camera::OnEnable() {
  // The flag keeps a camera from being listed twice if it is enabled again.
  if (!listed_) {
    Cameras().push_back(this);
    listed_ = true;
  }
}

void Camera::OnDisable() {
  if (listed_) {
    auto& v = Cameras();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    listed_ = false;
  }
}

void Camera::describe(Fields& f) {
  f("fieldOfView", fieldOfView_)("nearClipPlane", near_)("farClipPlane", far_)("main", isMain_);
  if (f.reading()) {
    // Values read from data bypass the setters, so they are passed through them here to get the
    // same limits.
    SetFieldOfView(fieldOfView_);
    SetClipPlanes(near_, far_);
  }
}

// The tangent of half the angle is used as a divisor and grows without bound towards 180 degrees,
// so both ends are kept away.
void Camera::SetFieldOfView(float degrees) { fieldOfView_ = std::clamp(degrees, 1e-3f, 179.0f); }

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
  near_ = std::max(1e-4f, nearPlane);
  // Measured from the near plane already clamped above, so the depth range is never empty: (0, 0)
  // becomes 0.0001 and 0.0011.
  far_ = std::max(near_ + 1e-3f, farPlane);
}

int Camera::pixelWidth() const { return ownWidth_ > 0 ? ownWidth_ : Screen::width(); }
int Camera::pixelHeight() const { return ownHeight_ > 0 ? ownHeight_ : Screen::height(); }

void Camera::SetPixelSize(int width, int height) {
  ownWidth_ = std::max(1, width);
  ownHeight_ = std::max(1, height);
}

float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

float Camera::tanHalfFov() const { return std::tan(fieldOfView_ * 0.5f * kDeg2Rad); }

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const Transform* t = transform();
  // Brings the point into camera space, where z is the depth. With a 90 degree view and aspect 1,
  // local (1, 0, 2) gives nx 0.5 and so viewport (0.75, 0.5, 2). The returned z is the true depth,
  // negative behind the camera.
  glm::vec3 local = glm::inverse(t->rotation()) * (world - t->position());
  float th = tanHalfFov();
  // Points on the camera plane have no projection; keep them finite and far off screen.
  float z = std::fabs(local.z) < 1e-7f ? (local.z < 0.0f ? -1e-7f : 1e-7f) : local.z;
  float nx = local.x / (z * th * aspect());
  float ny = local.y / (z * th);
  return glm::vec3(nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, local.z);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::vec3 v = WorldToViewportPoint(world);
  return glm::vec3(v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z);
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  const Transform* t = transform();
  float th = tanHalfFov();
  float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f;
  // Undoes the projection at the given depth: viewport x 0.75 at depth 2, in a 90 degree square
  // view, gives local x 1. At depth 0 every point falls on the camera's position.
  glm::vec3 local(nx * th * aspect() * viewport.z, ny * th * viewport.z, viewport.z);
  return t->position() + t->rotation() * local;
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  return ViewportToWorldPoint(
      glm::vec3(screen.x / static_cast<float>(pixelWidth()), screen.y / static_cast<float>(pixelHeight()), screen.z));
}

Ray Camera::ViewportPointToRay(const glm::vec3& viewport) const {
  // The viewport's own z is ignored. The near plane lies in front of the eye, so the difference
  // below is a usable direction.
  glm::vec3 onNear = ViewportToWorldPoint(glm::vec3(viewport.x, viewport.y, near_));
  glm::vec3 dir = onNear - transform()->position();
  return Ray(onNear, dir);
}

Ray Camera::ScreenPointToRay(const glm::vec3& screen) const {
  return ViewportPointToRay(
      glm::vec3(screen.x / static_cast<float>(pixelWidth()), screen.y / static_cast<float>(pixelHeight()), 0.0f));
}

glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  // Built with unit scale, so the transform's scale does not affect the view.
  return glm::inverse(TRS(t->position(), t->rotation(), kVecOne));
}

glm::mat4 Camera::projectionMatrix() const {
  return glm::perspectiveLH_NO(fieldOfView_ * kDeg2Rad, aspect(), near_, far_);
}

Camera::View Camera::view() const {
  const Transform* t = transform();
  View v;
  v.inverseRotation = glm::inverse(t->rotation());
  v.position = t->position();
  v.tanHalfHeight = tanHalfFov();
  v.tanHalfWidth = v.tanHalfHeight * aspect();
  v.nearPlane = near_;
  v.farPlane = far_;
  const glm::mat3 m = glm::mat3_cast(v.inverseRotation);
  // glm indexes columns first, so fixing the second index picks out a row.
  for (int i = 0; i < 3; ++i) v.axes[i] = glm::vec3(m[0][i], m[1][i], m[2][i]);
  const glm::vec3 zw = v.axes[2] * v.tanHalfWidth, zh = v.axes[2] * v.tanHalfHeight;
  // Dotted with an offset from the eye, this gives local x minus depth times tanHalfWidth, which
  // is positive outside the right edge. With tanHalfWidth 1, local (3, 0, 2) gives 1. The normals
  // are not unit length; only the sign matters, and the margin scales with them.
  v.sides[0] = v.axes[0] - zw;
  v.sides[1] = -v.axes[0] - zw;
  v.sides[2] = v.axes[1] - zh;
  v.sides[3] = -v.axes[1] - zh;
  return v;
}

// Each plane's test on the box's nearest corner to it: the centre's distance less the box's reach
// along the plane's normal. Out only past a margin of rounding, so a box that touches a plane
// stays in view.
bool Camera::CanSee(const View& view, const Bounds& b) {
  const glm::vec3 rel = b.center - view.position;
  const glm::vec3 e = b.extents;
  // The largest coordinates the box reaches relative to the eye; the rounding margin grows with
  // them.
  const glm::vec3 size = glm::abs(rel) + e;
  // How far the nearest corner lies on the outer side of the plane through the eye with normal
  // n, moved by `offset`, and the rounding that answer can carry.
  auto beyond = [&](const glm::vec3& n, float offset) {
    const glm::vec3 an = glm::abs(n);
    const float reach = an.x * e.x + an.y * e.y + an.z * e.z;
    const float margin = 1e-5f * (an.x * size.x + an.y * size.y + an.z * size.z + std::fabs(offset));
    // Looking straight along a world axis with the far plane at 1000, a box centred 1002 ahead
    // with extents 1 gives 1002 - 1000 - 1 = 1. The margin is about 0.02, so the box is out.
    return glm::dot(n, rel) - offset - reach > margin;
  };
  // The near plane faces backwards, so both normal and offset are negated: the box is out when
  // even its farthest corner is nearer than the plane.
  if (beyond(-view.axes[2], -view.nearPlane)) return false;
  if (beyond(view.axes[2], view.farPlane)) return false;
  // The side planes pass through the eye, hence offset 0.
  for (const glm::vec3& side : view.sides)
    if (beyond(side, 0.0f)) return false;
  return true;
}

}  // namespace engine

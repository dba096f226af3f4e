#include "engine/world/spline_component.h"

#include <algorithm>
#include <cmath>

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/fields.h"

namespace engine {

void SplineComponent::SetPoints(std::vector<glm::vec3> localPoints, bool closed) {
  points_ = localPoints;
  closed_ = closed;
  spline_.SetPoints(std::move(localPoints), closed);
}

glm::vec3 SplineComponent::WorldPositionAtDistance(float distance) const {
  return transform()->TransformPoint(spline_.PositionAtDistance(distance));
}

glm::quat SplineComponent::WorldOrientationAtDistance(float distance) const {
  return LookRotation(WorldTangentAtDistance(distance), transform()->up());
}

glm::vec3 SplineComponent::WorldTangentAtDistance(float distance) const {
  glm::vec3 t = SafeNormalize(transform()->TransformVector(spline_.TangentAtDistance(distance)));
  return t == glm::vec3(0.0f) ? transform()->forward() : t;
}

void SplineComponent::WorldSampleAtDistance(float distance, Spline::Cursor& cursor, glm::vec3& position,
                                            glm::vec3& tangent) const {
  glm::vec3 localPosition, localTangent;
  spline_.SampleAtDistance(distance, cursor, localPosition, localTangent);
  const Transform* t = transform();
  position = t->TransformPoint(localPosition);
  tangent = SafeNormalize(t->TransformVector(localTangent));
  if (tangent == glm::vec3(0.0f)) tangent = t->forward();
}

float SplineComponent::NearestParameterToWorld(const glm::vec3& world) const {
  return spline_.NearestParameter(transform()->InverseTransformPoint(world));
}

void SplineComponent::describe(Fields& f) {
  f("points", points_)("closed", closed_);
  if (f.reading()) spline_.SetPoints(points_, closed_);
}

void SplineFollower::SetSpline(SplineComponent* s) { spline_ = s; }

void SplineFollower::SetPosition(float t) {
  position_ = (t == t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
  Place();
}

float SplineFollower::distance() const {
  SplineComponent* s = spline_.get();
  return s ? s->spline().DistanceAtParameter(position_) : 0.0f;
}

void SplineFollower::SetEndReachedListener(std::function<void()> listener) {
  listener_.Reset();
  endReached_.Clear();
  if (listener) listener_ = endReached_.Subscribe(std::move(listener));
}

namespace {

// The rotation LookRotation(v, +Y) gives, built straight from v, not normalised (Transform's
// SetRotation normalises): a turn about Y times one about X, each from its half-angle vector, so
// only the horizontal and full lengths of v are taken. False when v is too short, too long or
// (nearly) vertical, where LookRotation's own fallbacks decide.
bool YawPitch(const glm::vec3& v, glm::quat& q) {
  const float h2 = v.x * v.x + v.z * v.z;
  const float l2 = h2 + v.y * v.y;
  // Bounds keep |q| squared, about (4 h l)^2, well inside float range.
  if (!(l2 > 1e-12f && l2 < 1e18f) || !(h2 > 1e-6f * l2)) return false;  // NaN fails too
  const float h = std::sqrt(h2);
  const float l = std::sqrt(l2);
  // (1 + cos, sin) and (sin, 1 - cos) both point along the half angle; take the well-conditioned one.
  const float a = v.z >= 0.0f ? h + v.z : v.x;
  const float b = v.z >= 0.0f ? v.x : h - v.z;
  const float c = l + h;
  const float d = -v.y;
  q = glm::quat(a * c, a * d, b * c, -b * d);  // (w, x, y, z) of yaw * pitch
  return true;
}

// q and -q are one rotation; LookRotation answers the one whose largest part is positive.
glm::quat Canonical(const glm::quat& q) {
  float best = std::fabs(q.w);
  float sign = q.w;
  if (std::fabs(q.x) > best) best = std::fabs(q.x), sign = q.x;
  if (std::fabs(q.y) > best) best = std::fabs(q.y), sign = q.y;
  if (std::fabs(q.z) > best) sign = q.z;
  return sign < 0.0f ? -q : q;
}

}  // namespace

void SplineFollower::Place() {
  SplineComponent* s = spline_.get();
  if (s == nullptr) return;
  const float d = s->spline().DistanceAtParameter(position_);
  const Transform* st = s->transform();
  glm::vec3 local, direction;
  s->spline().SampleDirectionAtDistance(d, cursor_, local, direction);
  const glm::vec3 world = st->TransformPoint(local);
  if (!orientToPath_) {
    transform()->SetPosition(world);
    return;
  }
  // LookRotation(f, R * up) is R * LookRotation(R^-1 f, up): turn the spline's direction into its
  // own rotation's frame, where up is +Y.
  glm::vec3 along = st->TransformVector(direction);
  if (faceTravelDirection_ && direction_ == FollowDirection::Backward) along = -along;
  const glm::quat r = st->rotation();
  if (r != glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) along = glm::conjugate(r) * along;
  glm::quat turn;
  if (YawPitch(along, turn)) {
    transform()->SetPositionAndRotation(world, Canonical(r * turn));
    return;
  }
  glm::vec3 position, tangent;
  s->WorldSampleAtDistance(d, cursor_, position, tangent);
  if (faceTravelDirection_ && direction_ == FollowDirection::Backward) tangent = -tangent;
  transform()->SetPositionAndRotation(world, LookRotation(tangent, st->up()));
}

void SplineFollower::Advance(float dt) {
  SplineComponent* s = spline_.get();
  if (s == nullptr) return;
  float length = s->Length();
  if (playing_ && length > 0.0f && dt > 0.0f) {
    float sign = direction_ == FollowDirection::Forward ? 1.0f : -1.0f;
    float d = s->spline().DistanceAtParameter(position_) + sign * speed_ * dt;
    bool reached = false;
    if (loop_) {
      if (d >= length || d < 0.0f) {
        d = Repeat(d, length);
        reached = true;
      }
    } else if (sign > 0.0f && d >= length) {
      d = length;
      reached = true;
    } else if (sign < 0.0f && d <= 0.0f) {
      d = 0.0f;
      reached = true;
    }
    position_ = std::clamp(d / length, 0.0f, 1.0f);
    if (reached && !loop_) playing_ = false;
    Place();
    if (reached) endReached_.Raise();
    return;
  }
  Place();
}

void SplineFollower::Start() {
  if (playOnStart_) playing_ = true;
}

void SplineFollower::Update() { Advance(Time::deltaTime()); }

void SplineFollower::describe(Fields& f) {
  f("spline", spline_)("speed", speed_)("direction", direction_)("position", position_)("playOnStart", playOnStart_)(
      "loop", loop_)("orientToPath", orientToPath_)("faceTravelDirection", faceTravelDirection_);
}

}  // namespace engine

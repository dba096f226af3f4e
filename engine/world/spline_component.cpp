#include "engine/world/spline_component.h"

#include <algorithm>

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

void SplineFollower::Place() {
  SplineComponent* s = spline_.get();
  if (s == nullptr) return;
  float d = s->spline().DistanceAtParameter(position_);
  glm::vec3 position, tangent;
  s->WorldSampleAtDistance(d, cursor_, position, tangent);
  transform()->SetPosition(position);
  if (orientToPath_) {
    if (faceTravelDirection_ && direction_ == FollowDirection::Backward) tangent = -tangent;
    transform()->SetRotation(LookRotation(tangent, s->transform()->up()));
  }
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

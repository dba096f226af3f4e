#pragma once
// Scene splines and the follower that moves an object along one.
//
// SplineComponent keeps its points in its own object's space; the World* queries turn results into
// world space through its transform. Curve parameters follow Spline's convention: the fraction of
// arc length, 0 at the first point, 1 at the last.

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/data/enum_traits.h"
#include "engine/world/spline.h"

namespace engine {

class SplineComponent final : public Component {
 public:
  const Spline& spline() const { return spline_; }
  void SetPoints(std::vector<glm::vec3> localPoints, bool closed = false);
  float Length() const { return spline_.Length(); }

  glm::vec3 WorldPositionAtDistance(float distance) const;
  glm::quat WorldOrientationAtDistance(float distance) const;
  glm::vec3 WorldTangentAtDistance(float distance) const;
  // World position and tangent from one lookup that starts at the caller's cursor.
  void WorldSampleAtDistance(float distance, Spline::Cursor& cursor, glm::vec3& position, glm::vec3& tangent) const;
  glm::vec3 WorldPositionAtParameter(float t) const { return WorldPositionAtDistance(spline_.DistanceAtParameter(t)); }
  // Nearest curve parameter to a world position.
  float NearestParameterToWorld(const glm::vec3& world) const;

  void describe(Fields& f) override;

 private:
  Spline spline_;
  std::vector<glm::vec3> points_;
  bool closed_ = false;
};

enum class FollowDirection { Forward, Backward };
ENGINE_ENUM(FollowDirection, Name, Forward, Backward)

// Moves its object along a spline at `speed` distance units per second of game time.
// On an open spline it stops at the end it runs into and raises endReached (the far end going
// forward, the start going backward); with loop set it wraps instead and raises endReached at each
// wrap. The object is placed at the spline point and, with orientToPath, turned along the tangent
// (reversed while going backward when faceTravelDirection is set).
class SplineFollower final : public Component {
 public:
  SplineComponent* spline() const { return spline_.get(); }
  void SetSpline(SplineComponent* s);

  float speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s; }
  FollowDirection direction() const { return direction_; }
  void SetDirection(FollowDirection d) { direction_ = d; }
  bool loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }
  bool orientToPath() const { return orientToPath_; }
  void SetOrientToPath(bool o) { orientToPath_ = o; }
  bool faceTravelDirection() const { return faceTravelDirection_; }
  void SetFaceTravelDirection(bool f) { faceTravelDirection_ = f; }

  // Curve parameter 0..1 of the current place.
  float position() const { return position_; }
  // Moves there at once (clamped) and places the object.
  void SetPosition(float t);
  float distance() const;

  bool isPlaying() const { return playing_; }
  void Play() { playing_ = true; }
  void Stop() { playing_ = false; }

  Event<>& endReached() { return endReached_; }
  // Drops every listener added here and adds this one (null: none).
  void SetEndReachedListener(std::function<void()> listener);

  // Places the object at the current position (done every frame while it has a spline).
  void Place();
  // Advances by dt seconds as Update does.
  void Advance(float dt);

  void describe(Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  Ref<SplineComponent> spline_;
  Spline::Cursor cursor_;
  float speed_ = 1.0f;
  FollowDirection direction_ = FollowDirection::Forward;
  float position_ = 0.0f;
  bool playing_ = false;
  bool playOnStart_ = false;
  bool loop_ = false;
  bool orientToPath_ = true;
  bool faceTravelDirection_ = false;
  Event<> endReached_;
  Subscription listener_;
};

}  // namespace engine

#pragma once
// Scene splines and the follower that moves an object along one.
//
// SplineComponent keeps its points in its own object's space; the World* queries turn results into
// world space through its transform. Curve parameters follow Spline's convention: the fraction of
// arc length, 0 at the first point, 1 at the last.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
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

  // The world rotation of an object facing along the path at a distance (+Z along the world
  // tangent, +Y towards the path's up); `direction` is the curve's derivative there, `reversed`
  // faces the other way. Sets `regular` false where the tangent is (nearly) vertical or degenerate.
  glm::quat FacingRotation(float distance, const glm::vec3& direction, bool reversed, Spline::Cursor& cursor,
                           bool& regular) const;
  // The facing rotation (not reversed, maybe not unit, with FacingRotation's sign) at `fraction`
  // of the way from the arc-length table's entry - 1 to entry (Spline::SamplePositionAtDistance's
  // answer), blended from rotations kept per table entry while the path's pose and points stay.
  // False, and the caller works the rotation out itself, while the path moved in this frame or
  // where the blend would stray from the exact rotation (tight or uneven bends, vertical
  // tangents) or could come out with the other sign (two parts of the rotation nearly as large).
  bool KeptFacing(std::size_t entry, float fraction, glm::quat& rotation) const {
    if (keptSettled_ && transform()->version() == keptVersion_ && pointsStamp_ == keptPoints_ && entry > 0 &&
        entry < keptState_.size()) {
      const uint8_t state = keptState_[entry];
      if (state == kKept) {
        const glm::quat& a = keptRotations_[2 * entry];
        rotation = a + (keptRotations_[2 * entry + 1] - a) * fraction;
        return true;
      }
      if (state == kKeptNot) return false;
    }
    return KeptFacingSlow(entry, fraction, rotation);
  }

  void describe(Fields& f) override;

 private:
  // States of the interval before a table entry: not worked out yet; worked out each time; kept.
  static constexpr uint8_t kKeptUnknown = 0, kKeptNot = 1, kKept = 2;
  bool KeptFacingSlow(std::size_t entry, float fraction, glm::quat& rotation) const;
  // Works out the kept rotations of the interval before `entry` and its state.
  uint8_t KeepInterval(std::size_t entry) const;

  Spline spline_;
  std::vector<glm::vec3> points_;
  bool closed_ = false;
  // Bumped by every change of the points.
  uint64_t pointsStamp_ = 0;
  // Per table entry, the kept rotations at both ends of the interval that ends there (2 i and
  // 2 i + 1, in one hemisphere) and its state; valid for the transform version and points stamp
  // below.
  mutable std::vector<glm::quat> keptRotations_;
  mutable std::vector<uint8_t> keptState_;
  mutable uint64_t keptVersion_ = ~uint64_t{0};
  mutable uint64_t keptPoints_ = ~uint64_t{0};
  mutable int64_t keptSinceFrame_ = 0;
  // The pose and points have stayed since an earlier frame.
  mutable bool keptSettled_ = false;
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
  // Place on the spline already fetched (Advance has it in hand).
  void PlaceOn(const SplineComponent* s);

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

#include "engine/world/spline_component.h"

#include <algorithm>
#include <cmath>

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/fields.h"

namespace engine {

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

// A kept blend is used only where it strays from the exact rotation by less than this angle
// (radians) halfway between two entries, where a blend strays most.
constexpr double kKeptStray = 4e-4;
// How much larger than every other part the largest part of a kept rotation must be, so that
// neither the blend's stray nor rounding gives it another sign than the exact rotation's.
constexpr float kSignMargin = 2e-3f;

// The same rotation facing the other way: turned half round its own up axis (an exact swap of
// parts, no rounding).
glm::quat Reversed(const glm::quat& q) { return q * glm::quat(0.0f, 0.0f, 1.0f, 0.0f); }

// The two kept ends lie in one hemisphere.
glm::quat Blend(const glm::quat& a, const glm::quat& b, float f) { return a + (b - a) * f; }

}  // namespace

void SplineComponent::SetPoints(std::vector<glm::vec3> localPoints, bool closed) {
  points_ = localPoints;
  closed_ = closed;
  spline_.SetPoints(std::move(localPoints), closed);
  ++pointsStamp_;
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

glm::quat SplineComponent::FacingRotation(float distance, const glm::vec3& direction, bool reversed,
                                          Spline::Cursor& cursor, bool& regular) const {
  // LookRotation(f, R * up) is R * LookRotation(R^-1 f, up): turn the path's direction into its
  // own rotation's frame, where up is +Y.
  const Transform* st = transform();
  glm::vec3 along = st->TransformVector(direction);
  if (reversed) along = -along;
  const glm::quat r = st->rotation();
  if (r != glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) along = glm::conjugate(r) * along;
  glm::quat turn;
  regular = YawPitch(along, turn);
  if (regular) return Canonical(r * turn);
  glm::vec3 position, tangent;
  WorldSampleAtDistance(distance, cursor, position, tangent);
  if (reversed) tangent = -tangent;
  return LookRotation(tangent, st->up());
}

uint8_t SplineComponent::KeepInterval(std::size_t entry) const {
  // Both ends and the middle exactly; the middle also tells how far a blend strays.
  bool regular[3];
  glm::quat exact[3];
  const float d0 = spline_.EntryDistance(entry - 1);
  const float d1 = spline_.EntryDistance(entry);
  const float at[3] = {d0, d1, d0 + (d1 - d0) * 0.5f};
  for (int k = 0; k < 3; ++k) {
    Spline::Cursor cursor{entry};
    glm::vec3 position, direction;
    spline_.SampleDirectionAtDistance(at[k], cursor, position, direction);
    // Unit, so that a blend weighs both ends alike (FacingRotation's are not).
    exact[k] = glm::normalize(FacingRotation(at[k], direction, false, cursor, regular[k]));
  }
  if (!regular[0] || !regular[1] || !regular[2] || !(d1 > d0)) return kKeptNot;
  // The ends in one hemisphere, so that blending them never passes through zero.
  if (glm::dot(exact[0], exact[1]) < 0.0f) exact[1] = -exact[1];
  // The follower blends by the fraction of distance between the two entries.
  Spline::Cursor cursor{entry};
  glm::vec3 position;
  std::size_t e;
  float f;
  spline_.SamplePositionAtDistance(at[2], cursor, position, e, f);
  if (e != entry) return kKeptNot;
  const glm::quat b = glm::normalize(Blend(exact[0], exact[1], f));
  // For close unit quaternions the length of their difference is half the angle between them
  // (a dot product near 1 would drown in rounding).
  const glm::quat m = glm::dot(b, exact[2]) < 0.0f ? -exact[2] : exact[2];
  const glm::quat gap = b - m;
  if (!(std::sqrt(glm::dot(gap, gap)) < static_cast<float>(kKeptStray * 0.5))) return kKeptNot;
  keptRotations_[2 * entry] = exact[0];
  keptRotations_[2 * entry + 1] = exact[1];
  // A blend keeps the sign FacingRotation gives when one part is positive and clearly larger than
  // every other part at both ends: between them it stays the largest and positive, however the
  // blend strays. Where two parts come close the rotation is worked out each time.
  const float pa[4] = {exact[0].w, exact[0].x, exact[0].y, exact[0].z};
  const float pb[4] = {exact[1].w, exact[1].x, exact[1].y, exact[1].z};
  int k = 0;
  for (int j = 1; j < 4; ++j) {
    if (std::fabs(pa[j]) > std::fabs(pa[k])) k = j;
  }
  const float low = std::min(pa[k], pb[k]);
  float other = 0.0f;
  for (int j = 0; j < 4; ++j) {
    if (j != k) other = std::max(other, std::max(std::fabs(pa[j]), std::fabs(pb[j])));
  }
  return low - other > kSignMargin ? kKept : kKeptNot;
}

bool SplineComponent::KeptFacingSlow(std::size_t entry, float fraction, glm::quat& rotation) const {
  const uint64_t version = transform()->version();
  const std::size_t n = spline_.EntryCount();
  if (version != keptVersion_ || pointsStamp_ != keptPoints_ || keptState_.size() != n) {
    keptVersion_ = version;
    keptPoints_ = pointsStamp_;
    keptSinceFrame_ = Time::frameCount();
    keptSettled_ = false;
    keptRotations_.assign(2 * n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    keptState_.assign(n, kKeptUnknown);
    return false;
  }
  // A path that moves every frame would work out its rotations again each frame: keep them only
  // once it has stood still for a frame.
  if (!keptSettled_) {
    if (Time::frameCount() == keptSinceFrame_) return false;
    keptSettled_ = true;
  }
  if (n < 2) return false;
  // At a clamped end the rotation is that of the end's interval.
  std::size_t i = entry;
  if (i == 0) {
    i = 1;
    fraction = 0.0f;
  } else if (i >= n) {
    i = n - 1;
    fraction = 1.0f;
  }
  uint8_t& state = keptState_[i];
  if (state == kKeptUnknown) state = KeepInterval(i);
  if (state != kKept) return false;
  rotation = Blend(keptRotations_[2 * i], keptRotations_[2 * i + 1], fraction);
  return true;
}

void SplineComponent::describe(Fields& f) {
  f("points", points_)("closed", closed_);
  if (f.reading()) {
    spline_.SetPoints(points_, closed_);
    ++pointsStamp_;
  }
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
  if (const SplineComponent* s = spline_.get()) PlaceOn(s);
}

void SplineFollower::PlaceOn(const SplineComponent* s) {
  const float d = s->spline().DistanceAtParameter(position_);
  const Transform* st = s->transform();
  glm::vec3 local;
  std::size_t entry;
  float fraction;
  s->spline().SamplePositionAtDistance(d, cursor_, local, entry, fraction);
  const glm::vec3 world = st->TransformPoint(local);
  if (!orientToPath_) {
    transform()->SetPosition(world);
    return;
  }
  const bool reversed = faceTravelDirection_ && direction_ == FollowDirection::Backward;
  glm::quat rotation;
  if (s->KeptFacing(entry, fraction, rotation)) {
    transform()->SetPositionAndRotation(world, reversed ? Canonical(Reversed(rotation)) : rotation);
    return;
  }
  glm::vec3 direction;
  s->spline().SampleDirectionAtDistance(d, cursor_, local, direction);
  bool regular;
  transform()->SetPositionAndRotation(world, s->FacingRotation(d, direction, reversed, cursor_, regular));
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
    PlaceOn(s);
    if (reached) endReached_.Raise();
    return;
  }
  PlaceOn(s);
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

/*
 * Stateless helpers for scalars, angles, vectors, rotations, planes and boxes. Angle wrapping
 * rests on Repeat, and the signed shortest difference from DeltaAngle drives the angle
 * interpolation and stepping. Slerp and RotateTowards only choose a t and leave the work to
 * SlerpUnclamped. Degenerate input, such as a zero vector, mostly gets a fixed fallback instead of
 * a division by zero.
 */
#include "engine/world/math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <limits>

namespace engine {

float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}

float Repeat(float v, float length) {
  if (length <= 0.0f) return 0.0f;
  // floor rounds downwards, so negatives wrap upwards: -30 with length 360 gives -30 + 360 = 330.
  float r = v - std::floor(v / length) * length;
  // Rounding can give exactly `length` for tiny negative v.
  return r >= length ? 0.0f : r;
}

float PingPong(float v, float length) {
  if (length <= 0.0f) return 0.0f;
  float r = Repeat(v, length * 2.0f);
  // With v = 7 and length 5, r is 7 and the result is 5 - 2 = 3, on the way back down.
  return length - std::fabs(r - length);
}

bool Approximately(float a, float b) {
  // The tolerance is a millionth of the larger magnitude, 0.001 at 1000, but never below about
  // 9.5e-7 so that values near zero can still match.
  float scale = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::epsilon() * 8.0f);
  return std::fabs(b - a) < scale;
}

float MoveTowards(float current, float target, float maxDelta) {
  // Landing on the target prevents overshoot. A negative maxDelta steps away from it.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = t * t * (3.0f - 2.0f * t);
  return from + (to - from) * t;
}

float NormalizeAngle360(float degrees) { return Repeat(degrees, 360.0f); }

float NormalizeAngle180(float degrees) {
  float a = Repeat(degrees, 360.0f);
  // From 10 to 350 the difference 340 becomes -20, the shorter way round.
  return a > 180.0f ? a - 360.0f : a;
}

float DeltaAngle(float current, float target) { return NormalizeAngle180(target - current); }

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  // The result stays continuous with current rather than wrapping: 350 towards 10 can end at 370.
  if (std::fabs(delta) <= maxDelta) return current + delta;
  return current + (delta > 0.0f ? maxDelta : -maxDelta);
}

glm::vec3 SafeNormalize(const glm::vec3& v) {
  float len = glm::length(v);
  // Written as a negated test so that a NaN length also yields zero.
  if (!(len > kEpsilon)) return glm::vec3(0.0f);
  return v / len;
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
  glm::vec3 d = target - current;
  float len = glm::length(d);
  // The zero test matters when maxDistance is negative, where d / len would otherwise be 0 / 0.
  if (len <= maxDistance || len == 0.0f) return target;
  return current + d / len * maxDistance;
}

float Angle(const glm::vec3& from, const glm::vec3& to) {
  float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine past 1, where acos gives NaN.
  float c = std::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(c) * kRad2Deg;
}

float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis) {
  float a = Angle(from, to);
  // The axis decides only the sign; the size is the full angle between the vectors.
  return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -a : a;
}

glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal) {
  float sq = glm::dot(planeNormal, planeNormal);
  if (sq < 1e-15f) return v;
  // Dividing by the squared length means the normal need not be unit length.
  return v - planeNormal * (glm::dot(v, planeNormal) / sq);
}

float DistanceXZ(const glm::vec3& a, const glm::vec3& b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
  glm::vec3 n = SafeNormalize(axis);
  if (n == glm::vec3(0.0f)) return QuatIdentity();
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
  glm::vec3 a = SafeNormalize(from), b = SafeNormalize(to);
  if (a == glm::vec3(0.0f) || b == glm::vec3(0.0f)) return QuatIdentity();
  float c = glm::dot(a, b);
  if (c > 1.0f - 1e-6f) return QuatIdentity();
  // For opposite vectors the cross product vanishes and s below nears zero, so the general formula
  // cannot give an axis.
  if (c < -1.0f + 1e-6f) {
    // Opposite: turn half way round any axis perpendicular to a.
    glm::vec3 axis = glm::cross(kVecRight, a);
    // When a lies along X the first cross product is zero, so up is used instead.
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kVecUp, a);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  glm::vec3 axis = glm::cross(a, b);
  // s is twice the cosine of half the angle. At 90 degrees c = 0, s is about 1.414 and w about
  // 0.707.
  float s = std::sqrt((1.0f + c) * 2.0f);
  return glm::normalize(glm::quat(s * 0.5f, axis.x / s, axis.y / s, axis.z / s));
}

glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& bIn, float t) {
  glm::quat b = bIn;
  float c = glm::dot(a, b);
  // q and -q are the same rotation; flipping one picks the shorter arc.
  if (c < 0.0f) {
    b = -b;
    c = -c;
  }
  // Nearly equal rotations make sin(angle) approach zero, so blend linearly and renormalise.
  if (c > 1.0f - 1e-6f)
    return NormalizeSafe(
        glm::quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
  float angle = std::acos(std::clamp(c, -1.0f, 1.0f));
  float s = std::sin(angle);
  float wa = std::sin((1.0f - t) * angle) / s;
  float wb = std::sin(t * angle) / s;
  return NormalizeSafe(glm::quat(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb));
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

float Angle(const glm::quat& a, const glm::quat& b) {
  float d = std::min(std::fabs(glm::dot(NormalizeSafe(a), NormalizeSafe(b))), 1.0f);
  // The dot product is the cosine of half the angle, hence the factor 2; fabs treats q and -q as
  // equal.
  return d > 1.0f - 1e-7f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // The cap stops the turn at the target, and the zero angle has already returned, so the division
  // is sound.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

glm::quat NormalizeSafe(const glm::quat& q) {
  float len = std::sqrt(glm::dot(q, q));
  if (!(len > 1e-12f)) return QuatIdentity();
  return q / len;
}

glm::mat4 TRS(const glm::vec3& t, const glm::quat& r, const glm::vec3& s) {
  glm::mat4 m = glm::mat4_cast(r);
  // Scaling the rotation's columns applies scale before rotation.
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = glm::vec4(t, 1.0f);
  return m;
}

// normal is declared before distance, so it is already unit length when distance reads it.
Plane::Plane(const glm::vec3& inNormal, const glm::vec3& inPoint)
    : normal(SafeNormalize(inNormal)), distance(-glm::dot(normal, inPoint)) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
  float vdot = glm::dot(ray.direction, normal);
  float ndot = -glm::dot(ray.origin, normal) - distance;
  if (std::fabs(vdot) < 1e-12f) {
    enter = 0.0f;
    return false;
  }
  // From height 10 straight down to y = 0, ndot and vdot are -10 and -1, so enter is 10.
  enter = ndot / vdot;
  return enter > 0.0f;
}

bool Bounds::Contains(const glm::vec3& p) const {
  glm::vec3 mn = min(), mx = max();
  return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& o) const {
  glm::vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

// A default box is a point at the origin, so growing one always keeps the origin inside.
void Bounds::Encapsulate(const glm::vec3& p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  glm::vec3 mn = min(), mx = max();
  float tmin = -std::numeric_limits<float>::infinity();
  float tmax = std::numeric_limits<float>::infinity();
  // Each axis narrows the range of distances at which the ray is inside the box; an empty range is
  // a miss.
  for (int i = 0; i < 3; ++i) {
    float o = ray.origin[i], d = ray.direction[i];
    if (std::fabs(d) < 1e-12f) {
      // A ray parallel to this slab never crosses its faces, so it must start between them.
      if (o < mn[i] || o > mx[i]) return false;
      continue;
    }
    float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  if (tmax < 0.0f) return false;
  distance = std::max(tmin, 0.0f);
  return true;
}

Bounds Bounds::Transformed(const glm::mat4& m) const {
  glm::vec3 c = TransformPoint(m, center);
  glm::vec3 e(0.0f);
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) e[row] += std::fabs(m[col][row]) * extents[col];
  Bounds b;
  b.center = c;
  b.extents = e;
  return b;
}

}  // namespace engine

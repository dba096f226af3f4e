#pragma once
// World math on GLM. Conventions: Y up, ground plane XZ, forward +Z, right +X.
// Euler angles are degrees applied Z, then X, then Y: q = Y(y) * X(x) * Z(z).
// Angles returned by ToEuler lie in [0, 360).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// EulerToQuat, QuatToEuler and LookRotation live with Transform; this header builds on them.
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1e-6f;

inline constexpr glm::vec3 kVecZero{0.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kVecOne{1.0f, 1.0f, 1.0f};
inline constexpr glm::vec3 kVecUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kVecDown{0.0f, -1.0f, 0.0f};
inline constexpr glm::vec3 kVecForward{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 kVecBack{0.0f, 0.0f, -1.0f};
inline constexpr glm::vec3 kVecRight{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kVecLeft{-1.0f, 0.0f, 0.0f};

inline glm::quat QuatIdentity() { return glm::quat(1.0f, 0.0f, 0.0f, 0.0f); }

// --- scalars -------------------------------------------------------------

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// 0 when a == b (no division by zero).
float InverseLerp(float a, float b, float v);
// v wrapped into [0, length).
float Repeat(float v, float length);
// Bounces v between 0 and length.
float PingPong(float v, float length);
bool Approximately(float a, float b);
float MoveTowards(float current, float target, float maxDelta);
float SmoothStep(float from, float to, float t);

// --- angles (degrees) ----------------------------------------------------

// Into [0, 360).
float NormalizeAngle360(float degrees);
// Into (-180, 180].
float NormalizeAngle180(float degrees);
// Shortest signed difference target - current, in (-180, 180].
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);

// --- vectors -------------------------------------------------------------

inline glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * Clamp01(t); }
inline glm::vec3 LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }
// Zero vector stays zero instead of becoming NaN.
glm::vec3 SafeNormalize(const glm::vec3& v);
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance);
// Unsigned angle in degrees, 0 for a zero vector.
float Angle(const glm::vec3& from, const glm::vec3& to);
// Angle from -> to about axis, positive when AngleAxis(+angle, axis) turns from towards to.
float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);
glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal);
// Horizontal distance, ignoring y.
float DistanceXZ(const glm::vec3& a, const glm::vec3& b);

// --- rotations -----------------------------------------------------------

// Rotation of `degrees` about `axis` (axis need not be normalised; zero axis gives identity).
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
// Z, then X, then Y, degrees (the Transform convention).
inline glm::quat Euler(const glm::vec3& degrees) { return EulerToQuat(degrees); }
inline glm::quat Euler(float x, float y, float z) { return EulerToQuat(glm::vec3(x, y, z)); }
// Inverse of Euler; each angle in [0, 360).
inline glm::vec3 ToEuler(const glm::quat& q) { return QuatToEuler(q); }
// LookRotation(forward, up) comes from engine/core/transform.h.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
// Shortest-path spherical interpolation; t clamped to [0, 1].
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
// Same path, t not clamped (for overshooting eases).
glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t);
// Angle in degrees between two rotations (0 .. 180).
float Angle(const glm::quat& a, const glm::quat& b);
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);
glm::quat NormalizeSafe(const glm::quat& q);

inline glm::vec3 Forward(const glm::quat& q) { return q * kVecForward; }
inline glm::vec3 Right(const glm::quat& q) { return q * kVecRight; }
inline glm::vec3 Up(const glm::quat& q) { return q * kVecUp; }

// Translation, rotation, scale composed as T * R * S.
glm::mat4 TRS(const glm::vec3& t, const glm::quat& r, const glm::vec3& s);
inline glm::vec3 TransformPoint(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }
inline glm::vec3 TransformVector(const glm::mat4& m, const glm::vec3& v) { return glm::vec3(m * glm::vec4(v, 0.0f)); }

// --- geometry ------------------------------------------------------------

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // kept normalised by the constructor

  Ray() = default;
  Ray(const glm::vec3& o, const glm::vec3& d) : origin(o), direction(SafeNormalize(d)) {}
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Points p with dot(normal, p) + distance == 0.
struct Plane {
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;

  Plane() = default;
  Plane(const glm::vec3& inNormal, const glm::vec3& inPoint);
  Plane(const glm::vec3& inNormal, float d) : normal(SafeNormalize(inNormal)), distance(d) {}

  float GetDistanceToPoint(const glm::vec3& p) const { return glm::dot(normal, p) + distance; }
  glm::vec3 ClosestPointOnPlane(const glm::vec3& p) const { return p - normal * GetDistanceToPoint(p); }
  // True when the ray meets the plane in front of its origin; enter = distance along the ray.
  // A parallel ray gives false with enter 0; a plane behind the origin gives false with enter < 0.
  bool Raycast(const Ray& ray, float& enter) const;
};

// The ground plane y = height.
inline Plane GroundPlane(float height = 0.0f) { return Plane(kVecUp, -height); }

// Axis-aligned box.
struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};  // half size

  Bounds() = default;
  Bounds(const glm::vec3& c, const glm::vec3& size) : center(c), extents(size * 0.5f) {}
  static Bounds FromMinMax(const glm::vec3& mn, const glm::vec3& mx) { return Bounds((mn + mx) * 0.5f, mx - mn); }

  glm::vec3 size() const { return extents * 2.0f; }
  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }
  bool Contains(const glm::vec3& p) const;
  bool Intersects(const Bounds& o) const;
  void Encapsulate(const glm::vec3& p);
  // Slab test; distance is the entry distance along the ray (0 when the origin is inside).
  bool IntersectRay(const Ray& ray, float& distance) const;
  // Bounds of this box after the affine transform m.
  Bounds Transformed(const glm::mat4& m) const;
};

}  // namespace engine

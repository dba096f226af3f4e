#pragma once
// A smooth curve through authored points (centripetal Catmull-Rom) with an arc-length table.
//
// Parameter convention (stable: savegames store curve parameters, e.g. vehicle positions):
//   a curve parameter t in [0, 1] is the fraction of the spline's ARC LENGTH,
//   t = distance / Length(). t = 0 is the first point, t = 1 the last (open spline) or the
//   first again (closed). Equal steps of t are equal steps of distance, whatever the spacing
//   of the authored points. Parameters outside [0, 1] are clamped.
//
// Distances run from 0 to Length(). On an open spline they are clamped to that range; on a closed
// spline they wrap. All positions are in the spline's own space (see SplineComponent for world space).

#include "engine/world/math.h"

#include <algorithm>
#include <vector>

namespace engine {

class Spline {
 public:
  Spline() = default;
  explicit Spline(std::vector<glm::vec3> points, bool closed = false);

  // Rebuilds the curve and its arc-length table.
  void SetPoints(std::vector<glm::vec3> points, bool closed = false);
  const std::vector<glm::vec3>& points() const { return points_; }
  bool closed() const { return closed_; }
  // A spline needs two distinct points to have a length; with one point every query returns it.
  bool empty() const { return points_.empty(); }

  float Length() const { return length_; }

  glm::vec3 PositionAtDistance(float distance) const;
  // Unit direction of travel; (0, 0, 1) for a spline without length.
  glm::vec3 TangentAtDistance(float distance) const;
  // +Z along the tangent, +Y towards up.
  glm::quat OrientationAtDistance(float distance, const glm::vec3& up = kVecUp) const;

  // Distance of a curve parameter, clamped to [0, Length()] (inline: followers ask every frame).
  float DistanceAtParameter(float t) const {
    if (!(t == t)) return 0.0f;
    return std::clamp(t, 0.0f, 1.0f) * length_;
  }
  // Curve parameter of a distance, clamped to [0, 1] (wrapped first on a closed spline).
  float ParameterAtDistance(float distance) const;

  glm::vec3 PositionAtParameter(float t) const { return PositionAtDistance(DistanceAtParameter(t)); }
  glm::vec3 TangentAtParameter(float t) const { return TangentAtDistance(DistanceAtParameter(t)); }
  glm::quat OrientationAtParameter(float t, const glm::vec3& up = kVecUp) const {
    return OrientationAtDistance(DistanceAtParameter(t), up);
  }

  // Where a follower was last time. Followers move a little each frame, so the next lookup starts
  // here and usually steps a sample or two instead of searching the whole table.
  struct Cursor {
    std::size_t sample = 0;
  };
  // Position and unit tangent at a distance from one lookup; the same values as
  // PositionAtDistance and TangentAtDistance.
  void SampleAtDistance(float distance, Cursor& cursor, glm::vec3& position, glm::vec3& tangent) const;
  // The same position, and the curve's derivative there: the direction of travel, not normalised,
  // zero where the curve stands still (TangentAtDistance then answers a fallback direction).
  void SampleDirectionAtDistance(float distance, Cursor& cursor, glm::vec3& position, glm::vec3& direction) const;
  // The same position, and where it lies in the arc-length table: between entries entry - 1 and
  // entry, `fraction` of the way (entry 0 or EntryCount(): clamped to an end, fraction 1 or 0).
  void SamplePositionAtDistance(float distance, Cursor& cursor, glm::vec3& position, std::size_t& entry,
                                float& fraction) const;
  // Entries of the arc-length table, and the distance and curve derivative at one.
  std::size_t EntryCount() const { return table_.size(); }
  float EntryDistance(std::size_t entry) const { return table_[entry].distance; }

  // Parameter of the curve point nearest to p (p in the spline's space).
  float NearestParameter(const glm::vec3& p) const;
  float NearestDistance(const glm::vec3& p) const;

 private:
  struct Segment {
    glm::vec3 a, b, c, d;  // P(u) = a u^3 + b u^2 + c u + d, u in [0, 1]
    glm::vec3 Position(float u) const { return ((a * u + b) * u + c) * u + d; }
    glm::vec3 Derivative(float u) const { return (a * (3.0f * u) + b * 2.0f) * u + c; }
  };
  struct Sample {
    float distance;
    int segment;
    float u;
  };

  void Build();
  float WrapDistance(float distance) const;
  // Segment and local u at a (wrapped / clamped) distance.
  void Locate(float distance, int& segment, float& u) const;
  // Same, from the first table entry at or past the wrapped distance; `fraction` is how far d lies
  // from entry index - 1 to index (1 or 0 where clamped to an end).
  void LocateAt(std::size_t index, float d, int& segment, float& u) const;
  void LocateAt(std::size_t index, float d, int& segment, float& u, float& fraction) const;
  glm::vec3 TangentOf(int segment, float u) const;
  // Table entry of a cursor lookup (see SampleAtDistance) and the wrapped distance.
  std::size_t Seek(float distance, Cursor& cursor, float& wrapped) const;

  std::vector<glm::vec3> points_;
  bool closed_ = false;
  std::vector<Segment> segments_;
  std::vector<Sample> table_;
  float length_ = 0.0f;
};

}  // namespace engine

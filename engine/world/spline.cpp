/*
 * Turns a list of points into cubic segments and answers queries by distance along the curve.
 * Build makes the segments and a table that maps travelled distance to a segment and its local u;
 * the queries clamp or wrap their distance, find its table entry, interpolate u and evaluate the
 * cubic there. Stateless queries find the entry by binary search, cursor queries by a short walk
 * from the last hit. Fewer than two points leave segments and table empty, so queries test for
 * that before any lookup.
 */
#include "engine/world/spline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr int kSamplesPerSegment = 48;
constexpr float kAlpha = 0.5f;  // centripetal: no cusps or loops between close points

float Knot(const glm::vec3& a, const glm::vec3& b) {
  // The floor keeps the divisions by knot spacing in Build finite when neighbouring points
  // coincide.
  float d = std::pow(glm::length(b - a), kAlpha);
  return d < 1e-4f ? 1e-4f : d;
}

// Three-point Gauss-Legendre over [u0, u1] of |P'(u)|.
template <class Seg>
float ArcLength(const Seg& s, float u0, float u1) {
  constexpr float x = 0.7745966692414834f;  // sqrt(3/5)
  constexpr float w0 = 8.0f / 9.0f, w1 = 5.0f / 9.0f;
  // The rule is stated for [-1, 1]; h and m scale and shift its three nodes into [u0, u1].
  float h = (u1 - u0) * 0.5f, m = (u0 + u1) * 0.5f;
  return h * (w0 * glm::length(s.Derivative(m)) + w1 * glm::length(s.Derivative(m - h * x)) +
              w1 * glm::length(s.Derivative(m + h * x)));
}

}  // namespace

Spline::Spline(std::vector<glm::vec3> points, bool closed) { SetPoints(std::move(points), closed); }

void Spline::SetPoints(std::vector<glm::vec3> points, bool closed) {
  points_ = std::move(points);
  closed_ = closed;
  Build();
}

void Spline::Build() {
  segments_.clear();
  table_.clear();
  length_ = 0.0f;
  const int n = static_cast<int>(points_.size());
  if (n < 2) return;

  auto point = [&](int i) -> glm::vec3 {
    // The double modulo keeps negative indices in range: with n = 4, i = -1 gives (-1 + 4) % 4 =
    // 3, the last point.
    if (closed_) return points_[static_cast<size_t>(((i % n) + n) % n)];
    if (i < 0) return points_[0] * 2.0f - points_[1];  // mirrored ends keep the end tangents natural
    if (i >= n) return points_[static_cast<size_t>(n - 1)] * 2.0f - points_[static_cast<size_t>(n - 2)];
    return points_[static_cast<size_t>(i)];
  };

  // A closed curve has one more segment, from the last point back to the first.
  const int count = closed_ ? n : n - 1;
  segments_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    glm::vec3 p0 = point(i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
    float d01 = Knot(p0, p1), d12 = Knot(p1, p2), d23 = Knot(p2, p3);
    // Non-uniform Catmull-Rom written as a cubic Hermite segment on u in [0, 1].
    glm::vec3 m1 = ((p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12) * d12;
    // The trailing d12 rescales the tangent from knot spacing to u in [0, 1]. For points at x = 0,
    // 4, 8, 12 each knot is 2 and m1 = m2 = (2 - 2 + 2) * 2 = 4, so a and b vanish and the middle
    // segment is a straight line at constant speed.
    glm::vec3 m2 = ((p2 - p1) / d12 - (p3 - p1) / (d12 + d23) + (p3 - p2) / d23) * d12;
    Segment s;
    s.a = p1 * 2.0f - p2 * 2.0f + m1 + m2;
    s.b = p1 * -3.0f + p2 * 3.0f - m1 * 2.0f - m2;
    s.c = m1;
    s.d = p1;
    segments_.push_back(s);
  }

  table_.reserve(static_cast<size_t>(count * kSamplesPerSegment + 1));
  // This zero entry gives every later entry a predecessor to interpolate from. An open spline of 4
  // points gets 3 * 48 + 1 = 145 entries.
  table_.push_back({0.0f, 0, 0.0f});
  // Summed in double so that rounding does not build up over many small pieces.
  double total = 0.0;
  for (int i = 0; i < count; ++i) {
    const Segment& s = segments_[static_cast<size_t>(i)];
    for (int k = 1; k <= kSamplesPerSegment; ++k) {
      float u0 = static_cast<float>(k - 1) / kSamplesPerSegment;
      float u1 = static_cast<float>(k) / kSamplesPerSegment;
      total += ArcLength(s, u0, u1);
      table_.push_back({static_cast<float>(total), i, u1});
    }
  }
  // The same rounded value as the last entry's distance, so a distance clamped to length_ still
  // finds an entry.
  length_ = static_cast<float>(total);
}

inline float Spline::WrapDistance(float distance) const {
  if (!(distance == distance)) return 0.0f;  // NaN
  if (closed_ && length_ > 0.0f) return Repeat(distance, length_);
  return std::clamp(distance, 0.0f, length_);
}

// Needs a built table: with no segments it would still answer segment 0, which does not exist.
void Spline::Locate(float distance, int& segment, float& u) const {
  float d = WrapDistance(distance);
  auto it = std::lower_bound(table_.begin(), table_.end(), d, [](const Sample& s, float v) { return s.distance < v; });
  LocateAt(static_cast<std::size_t>(it - table_.begin()), d, segment, u);
}

// Inline: followers reach these through SamplePositionAtDistance for every item every frame.
inline void Spline::LocateAt(std::size_t index, float d, int& segment, float& u, float& fraction) const {
  if (index == 0) {
    segment = 0;
    u = 0.0f;
    fraction = 1.0f;
    return;
  }
  if (index == table_.size()) {
    segment = static_cast<int>(segments_.size()) - 1;
    u = 1.0f;
    fraction = 0.0f;
    return;
  }
  const Sample& hi = table_[index];
  const Sample& lo = table_[index - 1];
  // Without the reset, the first interval of a segment would run from u = 1 back to 1/48. With it,
  // fraction 0.5 there gives u = 1/96.
  float loU = lo.segment == hi.segment ? lo.u : 0.0f;  // the end of one segment is the start of the next
  float span = hi.distance - lo.distance;
  // Treats speed as constant within one interval: entries at 2.0 and 2.5 with d = 2.1 give
  // fraction 0.2.
  fraction = span > 0.0f ? (d - lo.distance) / span : 0.0f;
  segment = hi.segment;
  u = loU + (hi.u - loU) * fraction;
}

void Spline::LocateAt(std::size_t index, float d, int& segment, float& u) const {
  float fraction;
  LocateAt(index, d, segment, u, fraction);
}

glm::vec3 Spline::TangentOf(int segment, float u) const {
  const Segment& s = segments_[static_cast<size_t>(segment)];
  glm::vec3 t = SafeNormalize(s.Derivative(u));
  // The derivative can vanish, for example between coinciding points; the chord is tried next,
  // then a fixed direction.
  if (t == glm::vec3(0.0f)) t = SafeNormalize(s.Position(1.0f) - s.Position(0.0f));
  return t == glm::vec3(0.0f) ? kVecForward : t;
}

inline std::size_t Spline::Seek(float distance, Cursor& cursor, float& wrapped) const {
  const float d = WrapDistance(distance);
  wrapped = d;
  // The first entry not below d, as the binary search finds it: a short walk from the cursor,
  // or the search itself after a jump. A walk that stopped before its limit ends on that entry.
  const std::size_t n = table_.size();
  // A cursor holds just an index, so one left from a longer table is cut back to this one.
  std::size_t i = std::min(cursor.sample, n);
  constexpr int kWalk = 8;
  int steps = 0;
  while (i < n && table_[i].distance < d && steps++ < kWalk) ++i;
  while (i > 0 && table_[i - 1].distance >= d && steps++ < kWalk) --i;
  // Both walks share the step count. It passes kWalk only when a walk was cut short; one that
  // arrives in exactly 8 steps leaves it at 8 and needs no search.
  if (steps > kWalk) {
    auto it =
        std::lower_bound(table_.begin(), table_.end(), d, [](const Sample& s, float v) { return s.distance < v; });
    i = static_cast<std::size_t>(it - table_.begin());
  }
  cursor.sample = i;
  return i;
}

void Spline::SampleAtDistance(float distance, Cursor& cursor, glm::vec3& position, glm::vec3& tangent) const {
  if (segments_.empty()) {
    position = points_.empty() ? glm::vec3(0.0f) : points_.front();
    tangent = kVecForward;
    return;
  }
  float d;
  const std::size_t i = Seek(distance, cursor, d);
  int seg;
  float u;
  LocateAt(i, d, seg, u);
  position = segments_[static_cast<size_t>(seg)].Position(u);
  tangent = TangentOf(seg, u);
}

void Spline::SampleDirectionAtDistance(float distance, Cursor& cursor, glm::vec3& position,
                                       glm::vec3& direction) const {
  if (segments_.empty()) {
    position = points_.empty() ? glm::vec3(0.0f) : points_.front();
    direction = glm::vec3(0.0f);
    return;
  }
  float d;
  const std::size_t i = Seek(distance, cursor, d);
  int seg;
  float u;
  LocateAt(i, d, seg, u);
  const Segment& s = segments_[static_cast<size_t>(seg)];
  position = s.Position(u);
  direction = s.Derivative(u);
}

void Spline::SamplePositionAtDistance(float distance, Cursor& cursor, glm::vec3& position, std::size_t& entry,
                                      float& fraction) const {
  if (segments_.empty()) {
    position = points_.empty() ? glm::vec3(0.0f) : points_.front();
    // The table is empty here, so this entry must not be passed to EntryDistance.
    entry = 0;
    fraction = 1.0f;
    return;
  }
  float d;
  entry = Seek(distance, cursor, d);
  int seg;
  float u;
  LocateAt(entry, d, seg, u, fraction);
  position = segments_[static_cast<size_t>(seg)].Position(u);
}

glm::vec3 Spline::PositionAtDistance(float distance) const {
  if (segments_.empty()) return points_.empty() ? glm::vec3(0.0f) : points_.front();
  int seg;
  float u;
  Locate(distance, seg, u);
  return segments_[static_cast<size_t>(seg)].Position(u);
}

glm::vec3 Spline::TangentAtDistance(float distance) const {
  if (segments_.empty()) return kVecForward;
  int seg;
  float u;
  Locate(distance, seg, u);
  return TangentOf(seg, u);
}

glm::quat Spline::OrientationAtDistance(float distance, const glm::vec3& up) const {
  return LookRotation(TangentAtDistance(distance), up);
}

float Spline::ParameterAtDistance(float distance) const {
  // Also avoids dividing by zero when the points coincide or there are too few.
  if (length_ <= 0.0f) return 0.0f;
  return std::clamp(WrapDistance(distance) / length_, 0.0f, 1.0f);
}

float Spline::NearestDistance(const glm::vec3& p) const {
  if (segments_.empty()) return 0.0f;
  size_t best = 0;
  float bestSq = std::numeric_limits<float>::infinity();
  // Every table entry is measured, so the cost grows with the number of points. On a tie the
  // earlier entry wins.
  for (size_t i = 0; i < table_.size(); ++i) {
    const Sample& s = table_[i];
    glm::vec3 q = segments_[static_cast<size_t>(s.segment)].Position(s.u);
    float sq = glm::dot(q - p, q - p);
    if (sq < bestSq) {
      bestSq = sq;
      best = i;
    }
  }
  // Refine between the neighbouring samples (golden-section search on distance).
  float lo = table_[best > 0 ? best - 1 : 0].distance;
  float hi = table_[std::min(best + 1, table_.size() - 1)].distance;
  // The seam is no end on a closed curve, so the bracket reaches across it and PositionAtDistance
  // wraps. With length 10 and a second-last entry at 9.9, lo becomes -0.1.
  if (closed_) {
    if (best == 0) lo = -(length_ - table_[table_.size() - 2].distance);
    if (best == table_.size() - 1) hi = length_ + table_[1].distance;
  }
  auto f = [&](float d) {
    glm::vec3 q = PositionAtDistance(d);
    return glm::dot(q - p, q - p);
  };
  // Since g * g = 1 - g, one inner point can be reused at each step and f runs just once. From [0,
  // 1] with c = 0.382 and d = 0.618, keeping [0, 0.618] makes the old c the new d.
  constexpr float g = 0.6180339887f;
  float a = lo, b = hi;
  float c = b - (b - a) * g, d = a + (b - a) * g;
  float fc = f(c), fd = f(d);
  for (int i = 0; i < 40 && (b - a) > 1e-6f * std::max(1.0f, length_); ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - (b - a) * g;
      fc = f(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + (b - a) * g;
      fd = f(d);
    }
  }
  float result = (a + b) * 0.5f;
  // The sample itself may beat the refined point at a clamped end.
  if (f(table_[best].distance) < f(result)) result = table_[best].distance;
  // A result across the seam may be negative or beyond length_; wrapping brings it back into
  // range.
  return WrapDistance(result);
}

float Spline::NearestParameter(const glm::vec3& p) const { return ParameterAtDistance(NearestDistance(p)); }

}  // namespace engine

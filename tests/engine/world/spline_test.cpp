#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/world/spline.h"

namespace engine {
namespace {

constexpr float kPiF = 3.14159265f;

// Unevenly spaced points on one straight line: the curve is the line and distances are exact.
TEST(Spline, StraightLineMatchesTheLine) {
  glm::vec3 a(1, 2, 3), dir = glm::normalize(glm::vec3(3, 0, 4));
  Spline s({a, a + dir * 1.0f, a + dir * 4.0f, a + dir * 10.0f});
  EXPECT_NEAR(s.Length(), 10.0f, 1e-3f);
  for (float d : {0.0f, 0.5f, 2.5f, 7.0f, 10.0f}) {
    SCOPED_TRACE(d);
    glm::vec3 p = s.PositionAtDistance(d);
    EXPECT_NEAR(glm::length(p - (a + dir * d)), 0.0f, 2e-3f);
    EXPECT_NEAR(glm::dot(s.TangentAtDistance(d), dir), 1.0f, 1e-4f);
  }
  // The curve parameter is the fraction of the arc length.
  EXPECT_NEAR(glm::length(s.PositionAtParameter(0.25f) - (a + dir * 2.5f)), 0.0f, 2e-3f);
  EXPECT_FLOAT_EQ(s.DistanceAtParameter(0.4f), s.Length() * 0.4f);
}

TEST(Spline, ParametersAndDistancesAreClampedOnAnOpenSpline) {
  Spline s({{0, 0, 0}, {0, 0, 5}});
  EXPECT_EQ(s.DistanceAtParameter(-0.5f), 0.0f);
  EXPECT_FLOAT_EQ(s.DistanceAtParameter(1.5f), s.Length());
  EXPECT_FLOAT_EQ(s.ParameterAtDistance(99.0f), 1.0f);
  EXPECT_NEAR(s.PositionAtDistance(-3.0f).z, 0.0f, 1e-5f);
  EXPECT_NEAR(s.PositionAtDistance(30.0f).z, 5.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(s.TangentAtParameter(0.5f), kVecForward), 1.0f, 1e-5f);
}

class CircleSpline : public ::testing::Test {
 protected:
  static constexpr float R = 10.0f;
  static constexpr int N = 16;
  CircleSpline() {
    std::vector<glm::vec3> pts;
    for (int i = 0; i < N; ++i) {
      float a = 2.0f * kPiF * i / N;
      pts.emplace_back(R * std::cos(a), 0.0f, R * std::sin(a));
    }
    spline.SetPoints(pts, true);
  }
  Spline spline;
};

TEST_F(CircleSpline, LengthAndPositionsFollowTheCircle) {
  EXPECT_NEAR(spline.Length(), 2.0f * kPiF * R, 2.0f * kPiF * R * 2e-3f);
  for (int k = 0; k <= 20; ++k) {
    float d = spline.Length() * k / 20.0f;
    glm::vec3 p = spline.PositionAtDistance(d);
    SCOPED_TRACE(d);
    EXPECT_NEAR(glm::length(p), R, R * 2e-3f);
    float angle = std::atan2(p.z, p.x);
    if (angle < -1e-3f) angle += 2.0f * kPiF;
    if (k == 20) angle = angle < 1.0f ? angle + 2.0f * kPiF : angle;
    EXPECT_NEAR(angle * R, d, 0.05f);
    // The tangent is perpendicular to the radius.
    EXPECT_NEAR(glm::dot(spline.TangentAtDistance(d), p / R), 0.0f, 5e-3f);
  }
  // Distances wrap on a closed spline.
  EXPECT_NEAR(glm::length(spline.PositionAtDistance(spline.Length() + 1.0f) - spline.PositionAtDistance(1.0f)), 0.0f,
              1e-3f);
}

TEST_F(CircleSpline, NearestPointRoundTrip) {
  for (float t : {0.05f, 0.2f, 0.37f, 0.5f, 0.81f, 0.95f}) {
    SCOPED_TRACE(t);
    glm::vec3 on = spline.PositionAtParameter(t);
    // Off the curve along its own normal (outward and above), so the nearest point stays the same.
    glm::vec3 normal = glm::cross(spline.TangentAtParameter(t), kVecUp);
    glm::vec3 off = on + normal * 3.0f + glm::vec3(0, 2, 0);
    EXPECT_NEAR(spline.NearestParameter(off), t, 1e-4f);
    EXPECT_NEAR(spline.NearestParameter(on), t, 1e-4f);
  }
}

TEST(Spline, NearestPointOnAnOpenCurveClampsToItsEnds) {
  Spline s({{0, 0, 0}, {5, 0, 5}, {10, 0, 0}});
  EXPECT_EQ(s.NearestParameter({-5, 0, -5}), 0.0f);
  EXPECT_EQ(s.NearestParameter({15, 0, -5}), 1.0f);
  float t = s.NearestParameter({5, 0, 9});
  EXPECT_NEAR(t, 0.5f, 1e-3f);
}

TEST(Spline, DegenerateSplinesAnswerSafely) {
  Spline none;
  EXPECT_EQ(none.Length(), 0.0f);
  EXPECT_EQ(none.PositionAtParameter(0.5f), glm::vec3(0.0f));
  Spline one({{1, 2, 3}});
  EXPECT_EQ(one.PositionAtDistance(4.0f), glm::vec3(1, 2, 3));
  EXPECT_EQ(one.NearestParameter({9, 9, 9}), 0.0f);
  Spline same({{1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(same.Length(), 0.0f);
  EXPECT_EQ(same.TangentAtDistance(0.0f), kVecForward);
}

// A follower's cursor lookup gives exactly what the plain queries give, whether it creeps on,
// turns back, jumps, wraps around a closed curve or sits on a repeated point.
TEST(Spline, CursorSamplesMatchThePlainQueriesBitForBit) {
  const Spline open({{0, 0, 0}, {2, 0, 1}, {2, 0, 1}, {5, 0, -3}, {9, 1, 0}});
  const Spline closed({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, true);
  for (const Spline* s : {&open, &closed}) {
    Spline::Cursor cursor;
    std::vector<float> distances;
    for (float d = -1.0f; d < s->Length() + 1.0f; d += 0.013f) distances.push_back(d);
    for (float d = s->Length(); d > 0.0f; d -= 0.37f) distances.push_back(d);
    for (float d : {7.5f, 0.0f, 100.0f, -3.0f, 2.0f * s->Length() + 0.5f, s->Length(), 0.001f}) distances.push_back(d);
    for (float d : distances) {
      glm::vec3 p, t;
      s->SampleAtDistance(d, cursor, p, t);
      ASSERT_EQ(p, s->PositionAtDistance(d)) << d;
      ASSERT_EQ(t, s->TangentAtDistance(d)) << d;
    }
  }
}

}  // namespace
}  // namespace engine

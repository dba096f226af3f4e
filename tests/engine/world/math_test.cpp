/*
 * Pins down the conventions of the world maths: axis directions, the order of Euler turns, angle
 * wrapping, and how rays and boxes behave. Rotations are mostly checked by what they do to a
 * vector or by the angle between them, because a quaternion and its negative are the same
 * rotation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/math.h"

namespace engine {
namespace {

void ExpectVec(glm::vec3 a, glm::vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Y up, forward +Z, right +X; positive yaw turns forward towards right, positive pitch looks down.
TEST(WorldMath, EulerAxesFollowTheWorldConventions) {
  struct Case {
    glm::vec3 euler, input, expected;
  } cases[] = {
      {{0, 90, 0}, kVecForward, kVecRight},
      {{90, 0, 0}, kVecForward, kVecDown},
      {{0, 0, 90}, kVecRight, kVecUp},
      {{0, 180, 0}, kVecRight, kVecLeft},
  };
  for (const auto& c : cases) ExpectVec(Euler(c.euler) * c.input, c.expected);
}

TEST(WorldMath, EulerAppliesZThenXThenY) {
  glm::vec3 e(30, 50, 70);
  // The rightmost factor acts on a vector first, so this product turns about Z, then X, then Y.
  glm::quat expected = AngleAxis(e.y, kVecUp) * AngleAxis(e.x, kVecRight) * AngleAxis(e.z, kVecForward);
  EXPECT_LT(Angle(Euler(e), expected), 1e-3f);
}

TEST(WorldMath, EulerRoundTripNormalisesIntoZeroTo360) {
  struct Case {
    glm::vec3 in, out;
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{0, 400, 0}, {0, 40, 0}},
      {{45, 0, 0}, {45, 0, 0}},
  };
  // Going to a quaternion and back loses some precision, hence the looser tolerance in degrees.
  for (const auto& c : cases) ExpectVec(ToEuler(Euler(c.in)), c.out, 2e-3f);
}

TEST(WorldMath, LookRotationPointsForwardAlongTheDirection) {
  glm::vec3 dir = glm::normalize(glm::vec3(1, -1, 2));
  glm::quat q = LookRotation(dir, kVecUp);
  ExpectVec(Forward(q), dir);
  EXPECT_NEAR(Right(q).y, 0.0f, 1e-5f);  // no roll
  EXPECT_GT(Up(q).y, 0.0f);
}

TEST(WorldMath, SlerpTakesTheShortWayAndClamps) {
  glm::quat a = Euler(0, 10, 0), b = Euler(0, 350, 0);
  // From 10 to 350 the short way is 20 degrees through 0, so halfway is 0; the long way would give
  // 180.
  ExpectVec(ToEuler(Slerp(a, b, 0.5f)), {0, 0, 0}, 2e-3f);
  EXPECT_LT(Angle(Slerp(a, b, 2.0f), b), 1e-3f);
  // Without clamping, t = 2 goes twice the 20 degrees, so the result lies 40 from the start.
  EXPECT_NEAR(Angle(a, SlerpUnclamped(a, b, 2.0f)), 40.0f, 1e-2f);
}

TEST(WorldMath, AngleHelpers) {
  struct Case {
    float current, target, delta;
  } cases[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {720, 30, 30}};
  for (const auto& c : cases) EXPECT_NEAR(DeltaAngle(c.current, c.target), c.delta, 1e-4f);
  EXPECT_NEAR(SignedAngle(kVecForward, kVecRight, kVecUp), 90.0f, 1e-3f);
  EXPECT_NEAR(Repeat(-0.5f, 10.0f), 9.5f, 1e-5f);
  // Equal ends would divide by zero, so the answer is set to 0.
  EXPECT_EQ(InverseLerp(3.0f, 3.0f, 5.0f), 0.0f);
}

TEST(WorldMath, GroundPlaneRaycast) {
  float enter = 0;
  Ray down({2, 10, 3}, {0, -1, 1});
  ASSERT_TRUE(GroundPlane(1.0f).Raycast(down, enter));
  // The ray falls 9, from 10 to the plane at 1, and moves as far along Z: 3 + 9 = 12.
  ExpectVec(down.GetPoint(enter), {2, 1, 12});
  EXPECT_FALSE(GroundPlane(20.0f).Raycast(down, enter));                  // behind the origin
  EXPECT_FALSE(GroundPlane().Raycast(Ray({0, 1, 0}, kVecRight), enter));  // parallel
}

TEST(WorldMath, BoundsOfATransformedBox) {
  Bounds b(glm::vec3(0), glm::vec3(2, 2, 2));
  Bounds t = b.Transformed(TRS({10, 0, 0}, Euler(0, 45, 0), {1, 1, 1}));
  ExpectVec(t.center, {10, 0, 0});
  // Extents are half sizes. Turned by 45 degrees, a half width of 1 reaches cos 45 + sin 45 =
  // 1.414 along X, while Y is unchanged.
  EXPECT_NEAR(t.extents.x, std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(t.extents.y, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace engine

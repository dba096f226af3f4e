#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/world/spline_component.h"
#include "engine/world/testing.h"

namespace engine {
namespace {

class FollowerTest : public testing::WorldFixture {
 protected:
  FollowerTest() {
    GameObject* path = GameObject::Create("Path");
    path->transform()->SetPosition({100, 0, 0});  // points are local to the path
    spline = path->AddComponent<SplineComponent>();
    spline->SetPoints({{0, 0, 0}, {0, 0, 10}});
    follower = GameObject::Create("Vehicle")->AddComponent<SplineFollower>();
    follower->SetSpline(spline);
    follower->SetSpeed(5.0f);
  }
  SplineComponent* spline;
  SplineFollower* follower;
};

TEST_F(FollowerTest, DrivesOutAndBackWithOneEndReachedEachWay) {
  int atEnd = 0, atStart = 0;
  follower->SetEndReachedListener([&] { ++atEnd; });
  follower->Play();
  StepSeconds(1.0);
  EXPECT_NEAR(follower->position(), 0.5f, 0.02f);
  EXPECT_NEAR(follower->transform()->position().x, 100.0f, 1e-4f);
  StepSeconds(1.5);
  EXPECT_EQ(atEnd, 1);
  EXPECT_FLOAT_EQ(follower->position(), 1.0f);
  EXPECT_FALSE(follower->isPlaying());
  EXPECT_NEAR(follower->transform()->position().z, 10.0f, 1e-3f);

  follower->SetDirection(FollowDirection::Backward);
  follower->SetEndReachedListener([&] { ++atStart; });  // replaces the first listener
  follower->Play();
  StepSeconds(2.5);
  EXPECT_EQ(atStart, 1);
  EXPECT_EQ(atEnd, 1);
  EXPECT_EQ(follower->position(), 0.0f);
}

TEST_F(FollowerTest, ASavedPositionPlacesTheObjectAtOnce) {
  follower->SetPosition(0.3f);
  EXPECT_NEAR(follower->transform()->position().z, 3.0f, 1e-3f);
  EXPECT_NEAR(follower->transform()->forward().z, 1.0f, 1e-4f);
  follower->SetPosition(7.0f);
  EXPECT_EQ(follower->position(), 1.0f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Placed along the path, the follower sits exactly where the plain queries put it and faces the
// way LookRotation(world tangent, the path's up) does, for paths under turned and scaled parents,
// going either way, through straight-back, steep and bent stretches.
struct PoseCase {
  const char* name;
  glm::vec3 parentEuler;
  glm::vec3 parentScale;
  glm::vec3 pathEuler;
  bool backward;
};

class FollowerPoseTest : public testing::WorldFixture, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(FollowerPoseTest, MatchesThePlainQueries) {
  const PoseCase& c = GetParam();
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition({12, -3, 40});
  parent->transform()->SetLocalEulerAngles(c.parentEuler);
  parent->transform()->SetLocalScale(c.parentScale);
  GameObject* path = GameObject::Create("Path", parent->transform());
  path->transform()->SetLocalEulerAngles(c.pathEuler);
  auto* spline = path->AddComponent<SplineComponent>();
  // Forward, a bend to the side, straight back along -Z, a steep climb and a drop.
  spline->SetPoints({{0, 0, 0}, {0, 0, 8}, {6, 0, 10}, {6, 0, 2}, {6.2f, 9, 0}, {9, 1, -4}, {14, 0.5f, 3}});
  auto* follower = GameObject::Create("Vehicle")->AddComponent<SplineFollower>();
  follower->SetSpline(spline);
  follower->SetFaceTravelDirection(true);
  if (c.backward) follower->SetDirection(FollowDirection::Backward);

  for (int i = 0; i <= 400; ++i) {
    const float t = static_cast<float>(i) / 400.0f;
    follower->SetPosition(t);
    const float d = spline->spline().DistanceAtParameter(t);
    EXPECT_EQ(follower->transform()->position(), spline->WorldPositionAtDistance(d)) << c.name << " at " << t;
    glm::vec3 tangent = spline->WorldTangentAtDistance(d);
    if (c.backward) tangent = -tangent;
    const glm::quat expected = LookRotation(tangent, spline->transform()->up());
    const glm::quat got = follower->transform()->rotation();
    EXPECT_GT(std::fabs(glm::dot(got, expected)), 1.0f - 1e-6f) << c.name << " at " << t;
    // The same sign as LookRotation's, so code comparing or blending rotations sees no flip.
    EXPECT_GT(glm::dot(got, expected), 0.0f) << c.name << " at " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Poses, FollowerPoseTest,
                         ::testing::Values(PoseCase{"plain", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, false},
                                           PoseCase{"backward", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, true},
                                           PoseCase{"quarterTurn", {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, false},
                                           PoseCase{"halfTurnScaled", {0, 180, 0}, {2, 2, 2}, {0, 0, 0}, true},
                                           PoseCase{"tilted", {20, 35, 10}, {1, 1, 1}, {0, -60, 5}, false},
                                           PoseCase{"uneven", {0, 30, 0}, {1, 0.5f, 3}, {15, 0, 0}, true},
                                           PoseCase{"upsideDown", {180, 0, 0}, {1, 1, 1}, {0, 45, 0}, false},
                                           PoseCase{"tiny", {0, 200, 0}, {1e-4f, 1e-4f, 1e-4f}, {0, 0, 0}, false},
                                           PoseCase{"huge", {0, 0, 0}, {1e6f, 1e6f, 1e6f}, {10, 0, 0}, true}),
                         [](const ::testing::TestParamInfo<PoseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Followers riding frame after frame (where the path keeps the rotations of its table entries)
// sit where the plain queries put them and face as LookRotation does, item by item, on a bent
// and on a straight path, both ways, before and after the path's parent moves and turns.
struct RideCase {
  const char* name;
  std::vector<glm::vec3> points;
  bool backward;
};

class FollowerRideTest : public testing::WorldFixture, public ::testing::WithParamInterface<RideCase> {};

TEST_P(FollowerRideTest, MatchesThePlainQueriesFrameAfterFrame) {
  const RideCase& c = GetParam();
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition({300, 0, 120});
  parent->transform()->SetLocalEulerAngles({0, 90, 0});
  GameObject* path = GameObject::Create("Path", parent->transform());
  auto* spline = path->AddComponent<SplineComponent>();
  spline->SetPoints(c.points);
  std::vector<SplineFollower*> followers;
  for (int i = 0; i < 40; ++i) {
    auto* f = GameObject::Create("Item")->AddComponent<SplineFollower>();
    f->SetSpline(spline);
    f->SetSpeed(4.0f);
    f->SetLoop(true);
    f->SetFaceTravelDirection(true);
    if (c.backward) f->SetDirection(FollowDirection::Backward);
    f->SetPosition(static_cast<float>(i) / 40.0f);
    f->Play();
    followers.push_back(f);
  }
  int checked = 0;
  for (int frame = 0; frame < 240; ++frame) {
    // A move and a turn of the parent in the middle of the ride, and one that lasts a single frame.
    if (frame == 100) {
      parent->transform()->SetPosition({-40, 2, 7});
      parent->transform()->SetLocalEulerAngles({10, 200, 0});
    }
    if (frame == 180) parent->transform()->Rotate({0, 15, 0});
    if (frame == 181) parent->transform()->Rotate({0, -15, 0});
    Step();
    for (SplineFollower* f : followers) {
      const float d = spline->spline().DistanceAtParameter(f->position());
      ASSERT_EQ(f->transform()->position(), spline->WorldPositionAtDistance(d)) << c.name << " frame " << frame;
      glm::vec3 tangent = spline->WorldTangentAtDistance(d);
      if (c.backward) tangent = -tangent;
      const glm::quat expected = LookRotation(tangent, spline->transform()->up());
      const glm::quat got = f->transform()->rotation();
      ASSERT_GT(std::fabs(glm::dot(got, expected)), 1.0f - 1e-6f) << c.name << " frame " << frame << " at " << d;
      ASSERT_GT(glm::dot(got, expected), 0.0f) << c.name << " frame " << frame << " at " << d;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 240 * 40);
}

INSTANTIATE_TEST_SUITE_P(
    Rides, FollowerRideTest,
    ::testing::Values(
        // Bends both ways and a climb, as planets lay belts; a hairpin turn and a steep climb.
        RideCase{"bent", {{0, 0, 0}, {8, 0, 0}, {16, 0, 6}, {24, 0, 6}, {32, 0, 0}, {40, 3, 0}, {48, 0, 5}}, false},
        RideCase{
            "bentBackward", {{0, 0, 0}, {8, 0, 0}, {16, 0, 6}, {24, 0, 6}, {32, 0, 0}, {40, 3, 0}, {48, 0, 5}}, true},
        RideCase{"hairpinAndSteep",
                 {{0, 0, 0}, {0, 0, 8}, {1, 0, 9}, {2, 0, 8}, {2, 0, 0}, {2.5f, 5, -2}, {6, 6, -2}},
                 false},
        RideCase{"straight", {{0, 0, 0}, {0, 0, 60}}, false},
        RideCase{"straightBackward", {{0, 0, 0}, {20, 0, 20}, {40, 0, 40}}, true}),
    [](const ::testing::TestParamInfo<RideCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine

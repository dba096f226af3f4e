#include <gtest/gtest.h>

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

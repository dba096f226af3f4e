#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/world/camera.h"
#include "engine/world/renderer.h"
#include "engine/world/testing.h"

namespace engine {
namespace {

class CameraTest : public testing::WorldFixture {
 protected:
  CameraTest() {
    GameObject* go = GameObject::Create("Surface Camera");
    go->transform()->SetPosition({0, 30, -30});
    go->transform()->SetEulerAngles({45, 0, 0});  // looking down at the ground ahead
    cam = go->AddComponent<Camera>();
    cam->SetPixelSize(1600, 900);
  }
  Camera* cam;
};

TEST_F(CameraTest, TheScreenCentreRayMeetsTheGroundStraightAhead) {
  Ray r = cam->ScreenPointToRay({800, 450, 0});
  float enter = 0;
  ASSERT_TRUE(GroundPlane().Raycast(r, enter));
  glm::vec3 p = r.GetPoint(enter);
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  // Points below the centre of the screen lie nearer to the camera.
  Ray low = cam->ScreenPointToRay({800, 100, 0});
  ASSERT_TRUE(GroundPlane().Raycast(low, enter));
  EXPECT_LT(low.GetPoint(enter).z, 0.0f);
  // Right on screen is right in the world.
  Ray right = cam->ScreenPointToRay({1500, 450, 0});
  ASSERT_TRUE(GroundPlane().Raycast(right, enter));
  EXPECT_GT(right.GetPoint(enter).x, 0.0f);
}

TEST_F(CameraTest, WorldToScreenAndBackRoundTrip) {
  for (glm::vec3 w : {glm::vec3(0, 0, 0), glm::vec3(5, 2, 3), glm::vec3(-8, 0, 10)}) {
    glm::vec3 s = cam->WorldToScreenPoint(w);
    EXPECT_GT(s.z, 0.0f);
    glm::vec3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(glm::length(back - w), 0.0f, 1e-3f);
  }
  glm::vec3 centre = cam->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 800.0f, 1e-2f);
  EXPECT_NEAR(centre.y, 450.0f, 1e-2f);
  EXPECT_NEAR(centre.z, 30.0f * std::sqrt(2.0f), 1e-3f);
}

TEST_F(CameraTest, RenderersHearWhenTheyComeIntoView) {
  GameObject* rock = GameObject::Create("Rock");
  auto* r = rock->AddComponent<Renderer>();
  int seen = 0, lost = 0;
  Subscription a = r->becameVisible().Subscribe([&] { ++seen; });
  Subscription b = r->becameInvisible().Subscribe([&] { ++lost; });
  Step();
  EXPECT_TRUE(r->isVisible());
  rock->transform()->SetPosition({0, 0, -200});  // behind the camera
  Step();
  EXPECT_FALSE(r->isVisible());
  rock->transform()->SetPosition({2, 0, 2});
  StepFrames(2);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(Camera::main(), cam);
}

// Sets whether frames are drawn for one test and puts it back after.
struct FramesDrawn {
  explicit FramesDrawn(bool drawn) { Renderer::SetFramesDrawn(drawn); }
  ~FramesDrawn() { Renderer::SetFramesDrawn(true); }
};

// A renderer keeps its last answer until something the test reads changes; each change below must
// reach isVisible by the end of the next frame. Without drawing nobody listens to this renderer,
// so its answer is worked out when asked: the same answers must come out.
class VisibilityChangesTest : public CameraTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VisibilityChangesTest, EveryChangeTheVisibilityTestReadsIsSeenByTheNextFrame) {
  FramesDrawn drawn(GetParam());
  GameObject* holder = GameObject::Create("Holder");
  GameObject* rock = GameObject::Create("Rock", holder->transform());
  auto* r = rock->AddComponent<Renderer>();
  GameObject* second = GameObject::Create("Second Camera");
  second->SetActive(false);
  Camera* other = second->AddComponent<Camera>();
  other->SetPixelSize(1600, 900);
  second->transform()->SetPosition({0, 0, -500});
  Step();
  ASSERT_TRUE(r->isVisible());
  struct Case {
    const char* what;
    std::function<void()> change;
    bool visible;
  };
  const std::vector<Case> cases = {
      {"own move",
       [&] {
         rock->transform()->SetPosition({0, 0, -200});
       },
       false},
      {"parent move",
       [&] {
         holder->transform()->SetPosition({0, 0, 200});
       },
       true},
      {"bounds",
       [&] {
         r->SetLocalBounds(Bounds({0, 0, -400}, {1, 1, 1}));
       },
       false},
      {"second camera on", [&] { second->SetActive(true); }, true},
      {"second camera off", [&] { other->SetEnabled(false); }, false},
      {"camera moved",
       [&] {
         cam->transform()->SetPosition({0, 30, -430});
       },
       true},
      {"camera near plane", [&] { cam->SetClipPlanes(400, 1000); }, false},
      {"camera far plane", [&] { cam->SetClipPlanes(0.3f, 1000); }, true},
      {"camera turned",
       [&] {
         cam->transform()->SetEulerAngles({0, 0, 0});
       },
       false},
      {"camera turned back",
       [&] {
         cam->transform()->SetEulerAngles({45, 0, 0});
       },
       true},
      {"renderer off and on",
       [&] {
         r->SetEnabled(false);
         Step();
         r->SetEnabled(true);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    Step();
    EXPECT_EQ(r->isVisible(), c.visible);
    Step();
    EXPECT_EQ(r->isVisible(), c.visible) << "a quiet frame keeps the answer";
  }
}

INSTANTIATE_TEST_SUITE_P(DrawnOrNot, VisibilityChangesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Drawn" : "NotDrawn"; });

class VisibilityCounter : public Component, public IVisibilityHandler {
 public:
  void OnBecameVisible() override { ++seen; }
  void OnBecameInvisible() override { ++lost; }
  int seen = 0, lost = 0;
};

// Without drawing, the end-of-frame pass still tells those who listen, by event or handler; a
// renderer nobody listens to answers when asked, and one that gains a listener starts from where it
// stands without a change being told.
TEST_F(CameraTest, WithoutDrawingListenersStillHearAndOthersAnswerWhenAsked) {
  FramesDrawn drawn(false);
  GameObject* heard = GameObject::Create("Heard");
  auto* byEvent = heard->AddComponent<Renderer>();
  int seen = 0, lost = 0;
  Subscription a = byEvent->becameVisible().Subscribe([&] { ++seen; });
  Subscription b = byEvent->becameInvisible().Subscribe([&] { ++lost; });
  GameObject* handled = GameObject::Create("Handled");
  auto* byHandler = handled->AddComponent<Renderer>();
  auto* counter = handled->AddComponent<VisibilityCounter>();
  GameObject* quiet = GameObject::Create("Quiet");
  auto* unheard = quiet->AddComponent<Renderer>();
  Step();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(counter->seen, 1);
  EXPECT_TRUE(byEvent->isVisible());
  EXPECT_TRUE(byHandler->isVisible());
  EXPECT_TRUE(unheard->isVisible());

  for (GameObject* go : {heard, handled, quiet}) go->transform()->SetPosition({0, 0, -200});
  Step();
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(counter->lost, 1);
  EXPECT_FALSE(byEvent->isVisible());
  EXPECT_FALSE(byHandler->isVisible());
  // Moved and asked between frames: the move is seen without a pass testing it.
  quiet->transform()->SetPosition({1, 0, 1});
  EXPECT_TRUE(unheard->isVisible());
  quiet->transform()->SetPosition({0, 0, -200});
  EXPECT_FALSE(unheard->isVisible());
  quiet->SetActive(false);
  quiet->transform()->SetPosition({1, 0, 1});
  EXPECT_FALSE(unheard->isVisible()) << "an inactive renderer is never seen";
  quiet->SetActive(true);
  EXPECT_TRUE(unheard->isVisible());

  // A listener joins while the renderer is in view: nothing is told until it changes.
  int joinedSeen = 0, joinedLost = 0;
  Subscription c = unheard->becameVisible().Subscribe([&] { ++joinedSeen; });
  Subscription d = unheard->becameInvisible().Subscribe([&] { ++joinedLost; });
  quiet->transform()->SetPosition({2, 0, 2});
  Step();
  EXPECT_EQ(joinedSeen, 0);
  EXPECT_EQ(joinedLost, 0);
  quiet->transform()->SetPosition({0, 0, -200});
  Step();
  EXPECT_EQ(joinedLost, 1);
  EXPECT_FALSE(unheard->isVisible());

  // A handler taken away leaves the renderer answering when asked.
  Destroy(counter);
  Step();
  handled->transform()->SetPosition({1, 0, 1});
  EXPECT_TRUE(byHandler->isVisible());

  // Listeners that come frames after the renderer was last looked at: through an event asked for
  // earlier and kept, and through a handler added beside a renderer nobody listened to.
  GameObject* kept = GameObject::Create("Kept");
  Event<>& keptLost = kept->AddComponent<Renderer>()->becameInvisible();
  GameObject* plain = GameObject::Create("Plain");
  plain->AddComponent<Renderer>();
  Step();
  Step();
  int keptLosses = 0;
  Subscription e = keptLost.Subscribe([&] { ++keptLosses; });
  Step();
  kept->transform()->SetPosition({0, 0, -200});
  Step();
  EXPECT_EQ(keptLosses, 1);
  auto* added = plain->AddComponent<VisibilityCounter>();
  Step();
  plain->transform()->SetPosition({0, 0, -200});
  Step();
  EXPECT_EQ(added->lost, 1);
  EXPECT_EQ(added->seen, 0) << "it joined in view: nothing told until it changed";
}

// Boxes against each plane of the view: out only when wholly beyond one plane, in when they reach
// across it or touch it; the same from a camera moved and turned.
TEST_F(CameraTest, BoxesAreOutOfViewOnlyWhenWhollyBeyondOnePlane) {
  cam->SetClipPlanes(1.0f, 100.0f);  // 60 degrees high, 16:9: edges at x = 1.0264 z, y = 0.5774 z
  struct Case {
    const char* what;
    glm::vec3 center;
    float half;
    bool visible;
  };
  const std::vector<Case> cases = {
      {"ahead", {0, 0, 50}, 1, true},
      {"past the right edge", {56, 0, 50}, 1, false},
      {"across the right edge", {52, 0, 50}, 1, true},
      {"past the left edge", {-56, 0, 50}, 1, false},
      {"across the left edge", {-52, 0, 50}, 1, true},
      {"past the top", {0, 31, 50}, 1, false},
      {"across the top", {0, 29, 50}, 1, true},
      {"past the bottom", {0, -31, 50}, 1, false},
      {"before the near plane", {0, 0, 0.5f}, 0.25f, false},
      {"touching the near plane", {0, 0, 0.5f}, 0.5f, true},
      {"past the far plane", {0, 0, 102}, 1, false},
      {"touching the far plane", {0, 0, 101}, 1, true},
      {"behind", {0, 0, -50}, 1, false},
      {"around the eye", {0, 0, 0}, 5, true},
      {"beside the eye", {56, 0, 0}, 1, false},
  };
  const glm::vec3 eye{10, 5, -3};
  for (float yaw : {0.0f, 90.0f, 217.0f}) {
    cam->transform()->SetPosition(eye);
    cam->transform()->SetEulerAngles({0, yaw, 0});
    const glm::quat turn = cam->transform()->rotation();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at yaw " + std::to_string(yaw));
      const Bounds box(eye + turn * c.center, glm::vec3(2 * c.half));
      EXPECT_EQ(cam->CanSee(box), c.visible);
    }
  }
}

}  // namespace
}  // namespace engine

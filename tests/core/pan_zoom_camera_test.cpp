// The touch camera on a bound planet, driven by synthetic touches through the engine's gesture
// detector (and by its handlers where a gesture's exact numbers matter): pan and zoom held by the
// bounds, glide, spring-back, focus and follow, the input lock, and focus ends that were cut off.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "core/testing/central_fixture.h"
#include "engine/core/time.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/screen.h"

namespace korvel {
namespace {

using testing::CentralFixture;

class PanZoomCameraTest : public CentralFixture {
 protected:
  void SetUp() override {
    // The pixel coordinates in these tests assume this size: {640, 360} is the middle of the
    // screen.
    engine::Screen::SetSize(1280, 720);
    CentralFixture::SetUp();
    ui_ = &engine::UiSystems::Install(runtime());
    // Looking down at 55 degrees, as the main scene's surface camera does.
    system->InitialCamRotation = glm::quat(glm::radians(glm::vec3(55.0f, 0.0f, 0.0f)));
    touchCam->useLayerGroundMask = false;
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {}, {0, 0}, {400, 400}}});
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    // Square bounds of 0 to 400 for the tests to count on. ResetCameraBoundaries has to follow the
    // two assignments so that the limits and the start position are worked out from them.
    touchCam->BoundaryMin = {0, 0};
    touchCam->BoundaryMax = {400, 400};
    touchCam->ResetCameraBoundaries();
    StepFrames(2);
  }

  glm::vec3 Pos() const { return touchCam->transform()->position(); }
  // Where the middle of a screen edge meets the ground (viewport x, y).
  glm::vec3 EdgeGround(float vx, float vy) const {
    // Solves origin.y + t * direction.y = plane height for t. From height 50 over a plane at 0
    // with direction.y = -0.5, t is -50 / -0.5 = 100. The ray must not run level, or the division
    // is by zero.
    const engine::Ray ray = touchCam->GetComponent<engine::Camera>()->ViewportPointToRay({vx, vy, 0});
    const float t = (touchCam->ZoomPlaneHeight() - ray.origin.y) / ray.direction.y;
    return ray.GetPoint(t);
  }
  // Sends one move per frame at even spacing: 700 to 600 in 10 steps gives 690, 680 and so on. The
  // extra Step() before the finger lifts lets a frame pass at the end point.
  void Drag(glm::vec2 from, glm::vec2 to, int steps = 10) {
    engine::GestureDetector& g = ui_->gestures();
    const double t0 = engine::Time::realtimeSinceStartup();
    g.FingerDown(0, from, t0);
    for (int i = 1; i <= steps; ++i) {
      Step();
      g.FingerMove(0, from + (to - from) * (static_cast<float>(i) / steps), engine::Time::realtimeSinceStartup());
    }
    Step();
    g.FingerUp(0, to, engine::Time::realtimeSinceStartup());
  }
  engine::PinchGesture Pinch(float start, float now) const {
    engine::PinchGesture p;
    p.startDistance = start;
    p.distance = now;
    return p;
  }

  engine::UiSystems* ui_ = nullptr;
};

TEST_F(PanZoomCameraTest, ResetPutsTheCameraAtTheStartZoom) {
  EXPECT_NEAR(touchCam->CamZoom(), 45.0f, 0.01f);
  EXPECT_NEAR(Pos().x, 150.0f, 0.01f);
  // Setting the zoom it already has moves nothing.
  const glm::vec3 before = Pos();
  touchCam->SetCamZoom(45);
  EXPECT_EQ(Pos(), before);
}

TEST_F(PanZoomCameraTest, ADragPansTheGroundUnderTheFingerAndGlidesOn) {
  const float x0 = Pos().x;
  Drag({700, 360}, {600, 360});  // the finger moves left: the view moves right
  EXPECT_FALSE(touchCam->IsDragging());
  const float afterDrag = Pos().x;
  EXPECT_GT(afterDrag, x0 + 1.0f);
  // The finger is up, yet speed is left over: the glide starts from it. One second later it must
  // be exactly zero, not merely small.
  EXPECT_GT(glm::length(touchCam->ScrollVelocity()), 0.0f);
  StepSeconds(1.0);
  EXPECT_GT(Pos().x, afterDrag) << "a released drag glides on";
  EXPECT_EQ(touchCam->ScrollVelocity(), glm::vec3(0.0f)) << "and stops";
}

TEST_F(PanZoomCameraTest, ADragWithinOneFrameStillPansTheGroundUnderTheFinger) {
  const glm::vec3 before = Pos();
  engine::GestureDetector& g = ui_->gestures();
  // One timestamp serves the whole gesture and no Step() comes between, so the pan has to happen
  // in the touch handlers; a camera that moved only in its frame update would miss a drag this
  // quick.
  const double t = engine::Time::realtimeSinceStartup();
  g.FingerDown(0, {700, 360}, t);
  g.FingerMove(0, {650, 360}, t);
  g.FingerMove(0, {600, 360}, t);
  g.FingerUp(0, {600, 360}, t);
  EXPECT_GT(Pos().x, before.x + 1.0f);
  EXPECT_NEAR(Pos().z, before.z, 0.01f);
  EXPECT_FALSE(touchCam->IsDragging());
}

TEST_F(PanZoomCameraTest, PanIsHeldByTheBoundsSoNoEdgeShowsGroundOutsideThem) {
  // Each drag covers 1150 pixels, and six of them push far beyond the bound. The 2 s afterwards
  // leave time for the glide and the pull back.
  for (int i = 0; i < 6; ++i) Drag({1200, 360}, {50, 360});  // far to the right
  StepSeconds(2.0);
  // CamPosMax includes the overdrag margin, which a drag may use for a while. At rest the camera
  // must be back inside it, so the margin is taken off.
  EXPECT_NEAR(Pos().x, touchCam->CamPosMax().x - touchCam->camOverdragMargin2d.x, 0.5f);
  EXPECT_LE(EdgeGround(1.0f, 0.5f).x, 400.0f + 0.5f);
  for (int i = 0; i < 6; ++i) Drag({50, 360}, {1200, 360});  // and far to the left
  StepSeconds(2.0);
  EXPECT_GE(EdgeGround(0.0f, 0.5f).x, -0.5f);
  EXPECT_GE(Pos().x, touchCam->CamPosMin().x);
}

TEST_F(PanZoomCameraTest, PinchZoomsWithinTheOverzoomMarginAndSpringsBack) {
  touchCam->customZoomSensitivity = 1.0f;
  touchCam->OnPinchStart(Pinch(100, 100));
  touchCam->OnPinchUpdate(Pinch(100, 150));
  Step();
  EXPECT_NEAR(touchCam->CamZoom(), 30.0f, 0.05f);  // 45 * 100 / 150
  // Unlimited, this would be 45 * 100 / 1000 = 4.5. While the fingers are down the zoom stops one
  // overzoom margin below camZoomMin, and the release lets it spring back to camZoomMin.
  touchCam->OnPinchUpdate(Pinch(100, 1000));
  Step();
  EXPECT_NEAR(touchCam->CamZoom(), touchCam->camZoomMin - touchCam->camOverzoomMargin, 0.05f);
  touchCam->OnPinchStop(Pinch(100, 1000));
  StepSeconds(1.0);
  EXPECT_NEAR(touchCam->CamZoom(), touchCam->camZoomMin, 0.05f);
}

TEST_F(PanZoomCameraTest, APinchWithinOneFrameStillZooms) {
  touchCam->customZoomSensitivity = 1.0f;
  engine::GestureDetector& g = ui_->gestures();
  const double t = engine::Time::realtimeSinceStartup();
  g.FingerDown(0, {590, 360}, t);
  g.FingerDown(1, {690, 360}, t);
  // The distance goes 100, 125, 150 as the fingers move in turn. The zoom is reckoned from the
  // pinch's start, not from the last move: 36 after the first and 30 after the second, where
  // compounding 36 * 100 / 150 would give 24.
  g.FingerMove(0, {565, 360}, t);
  g.FingerMove(1, {715, 360}, t);
  g.FingerUp(0, {565, 360}, t);
  g.FingerUp(1, {715, 360}, t);
  EXPECT_NEAR(touchCam->CamZoom(), 30.0f, 0.05f);  // 45 * 100 / 150
  EXPECT_FALSE(touchCam->IsPinching());
}

TEST_F(PanZoomCameraTest, TheMouseWheelZoomsThroughTheGestureDetector) {
  touchCam->customZoomSensitivity = 1.0f;
  ui_->gestures().Wheel({640, 360}, 3, engine::Time::realtimeSinceStartup());
  Step();
  // A wheel turn has no release event, so it runs as a pinch that ends by itself; within half a
  // second it must be over.
  EXPECT_TRUE(touchCam->IsPinching());
  EXPECT_LT(touchCam->CamZoom(), 44.0f);
  StepSeconds(0.5);
  EXPECT_FALSE(touchCam->IsPinching());
}

// The wheel zooms about the pointer (the ground under it stays there) and reaches both limits.
TEST_F(PanZoomCameraTest, TheWheelZoomsAboutThePointerOverTheWholeZoomRange) {
  touchCam->customZoomSensitivity = 1.0f;
  // Off the middle on both axes, so a zoom about the screen centre would shift the ground here and
  // fail the check.
  const glm::vec2 pointer{1000, 500};
  auto groundUnder = [&] {
    const engine::Ray ray = touchCam->GetComponent<engine::Camera>()->ScreenPointToRay({pointer.x, pointer.y, 0});
    const float t = (touchCam->ZoomPlaneHeight() - ray.origin.y) / ray.direction.y;
    return ray.GetPoint(t);
  };
  const glm::vec3 before = groundUnder();
  ui_->gestures().Wheel(pointer, 3, engine::Time::realtimeSinceStartup());
  Step();
  EXPECT_LT(touchCam->CamZoom(), 40.0f);
  EXPECT_NEAR(groundUnder().x, before.x, 0.25f);
  EXPECT_NEAR(groundUnder().z, before.z, 0.25f);
  StepSeconds(0.5);

  struct Case {
    float notches;
    float limit;
  };
  // Positive notches zoom in and negative ones out. The 30 are sent as three turns of 10 in
  // successive frames, and the second case starts from the near limit, so it crosses the whole
  // range.
  for (const Case& c : {Case{30, touchCam->camZoomMin}, Case{-30, touchCam->camZoomMax}}) {
    for (int i = 0; i < 3; ++i) {
      ui_->gestures().Wheel(pointer, c.notches / 3, engine::Time::realtimeSinceStartup());
      Step();
    }
    StepSeconds(1.0);
    EXPECT_NEAR(touchCam->CamZoom(), c.limit, 0.1f) << c.notches << " notches";
  }
}

struct BlockCase {
  const char* name;
  bool popup;
  MenuType menu;
  bool locked;
  bool dragAllowed;
  bool pinchAllowed;
};

class GestureBlockTest : public PanZoomCameraTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(GestureBlockTest, DragAndPinchStartOnlyWhenAllowed) {
  const BlockCase& c = GetParam();
  popups->showing = c.popup;
  menus->activeMenu = c.menu;
  if (c.locked) touchCam->LockInput();
  engine::DragGesture d;
  d.startScreenPosition = d.screenPosition = {640, 360};
  touchCam->OnDragStart(d);
  EXPECT_EQ(touchCam->IsDragging(), c.dragAllowed);
  touchCam->OnDragStop(d);
  touchCam->OnPinchStart(Pinch(100, 100));
  EXPECT_EQ(touchCam->IsPinching(), c.pinchAllowed);
}

// An open popup or menu stops drags but leaves pinching possible; the input lock stops both.
INSTANTIATE_TEST_SUITE_P(States, GestureBlockTest,
                         ::testing::Values(BlockCase{"Free", false, MenuType::None, false, true, true},
                                           BlockCase{"PopupOpen", true, MenuType::None, false, false, true},
                                           BlockCase{"MenuOpen", false, MenuType::BuildingT1Menu, false, false, true},
                                           BlockCase{"Locked", false, MenuType::None, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanZoomCameraTest, FocusMovesToThePointWithItsZoomThenGivesTheCameraBack) {
  const glm::vec3 target{200, 0, 220};
  touchCam->FocusOnObject(target, 0.3f, false, 30, false, nullptr);
  EXPECT_TRUE(touchCam->IsFocusing());
  engine::DragGesture d;
  touchCam->OnDragStart(d);
  EXPECT_FALSE(touchCam->IsDragging()) << "no drag while focusing";
  StepSeconds(0.35);
  EXPECT_FALSE(touchCam->IsFocusing());
  EXPECT_NEAR(touchCam->CamZoom(), 30.0f, 0.1f);
  const glm::vec3 seen = touchCam->ZoomPoint();
  EXPECT_NEAR(seen.x, target.x + 3.0f, 0.1f);  // the shift of targetZoom * 0.1
  EXPECT_NEAR(seen.z, target.z - 3.0f, 0.1f);
}

TEST_F(PanZoomCameraTest, FocusWithMinusOneKeepsTheZoomAndUnfocusZoomsBackOut) {
  // -1 means keep the current zoom, here the start value of 45. With stickToIt the focus lasts
  // past its 0.3 s move, until UnfocusObject.
  touchCam->FocusOnObject({200, 0, 200}, 0.3f, true, -1, false, nullptr);
  StepSeconds(0.35);
  EXPECT_TRUE(touchCam->IsFocusing()) << "stickToIt holds the focus";
  EXPECT_NEAR(touchCam->CamZoom(), 45.0f, 0.1f);

  touchCam->FocusOnObject({200, 0, 200}, 0.3f, true, 25, false, nullptr);
  StepSeconds(0.35);
  EXPECT_NEAR(touchCam->CamZoom(), 25.0f, 0.1f);
  const glm::vec3 focused = touchCam->ZoomPoint();
  touchCam->UnfocusObject(false);
  StepSeconds(0.35);
  EXPECT_FALSE(touchCam->IsFocusing());
  EXPECT_NEAR(touchCam->CamZoom(), 45.0f, 0.2f);
  EXPECT_NEAR(glm::length(touchCam->ZoomPoint() - focused), 0.0f, 0.2f) << "it only backs out";
}

TEST_F(PanZoomCameraTest, UnfocusWithoutZoomOutLeavesTheCameraWhereTheFocusPutIt) {
  touchCam->FocusOnObject({200, 0, 200}, 0.3f, true, 25, false, nullptr);
  StepSeconds(0.35);
  const glm::vec3 at = Pos();
  // With true the call gives up the pull back out but does not end the focus; the later call with
  // false does that.
  touchCam->UnfocusObject(true);
  StepSeconds(1.0);
  EXPECT_EQ(Pos(), at) << "no pull back inside the limits";
  EXPECT_TRUE(touchCam->IsFocusing()) << "the focus stays until the next unfocus";
  touchCam->UnfocusObject(false);
  StepSeconds(0.35);
  EXPECT_FALSE(touchCam->IsFocusing());
}

TEST_F(PanZoomCameraTest, FollowKeepsTheOffsetToAMovingTargetUntilUnfollowed) {
  engine::GameObject* mover = engine::GameObject::Create("Mover");
  mover->transform()->SetPosition({200, 0, 200});
  touchCam->FocusOnObject({200, 0, 200}, 0.3f, true, 25, false, mover->transform());
  StepSeconds(0.35);
  ASSERT_TRUE(touchCam->IsFollowingTarget());
  const glm::vec3 offset = Pos() - mover->transform()->position();
  // The mover jumps 10 along x after following began, and the camera gets a second to regain the
  // offset. Once unfollowed it stays at 210 plus the offset although the mover goes on to 240.
  mover->transform()->SetPosition({210, 0, 200});
  StepSeconds(1.0);
  EXPECT_NEAR(glm::length(Pos() - mover->transform()->position() - offset), 0.0f, 0.1f);
  touchCam->UnfollowTarget();
  mover->transform()->SetPosition({240, 0, 200});
  StepSeconds(0.5);
  EXPECT_NEAR(Pos().x, 210 + offset.x, 0.1f);
}

TEST_F(PanZoomCameraTest, TheInputLockFreezesTheCameraAndItsZoomReading) {
  touchCam->LockInput();
  const float zoom = touchCam->CamZoom();
  // Raised by hand, the camera would read a larger zoom. Under the lock CamZoom() keeps its former
  // value, and the higher one appears only after UnlockInput().
  touchCam->transform()->SetPosition(Pos() + glm::vec3(0, 20, 0));
  EXPECT_FLOAT_EQ(touchCam->CamZoom(), zoom);
  const glm::vec3 at = Pos();
  Drag({700, 360}, {100, 360});
  StepSeconds(0.5);
  EXPECT_EQ(Pos(), at);
  touchCam->UnlockInput();
  EXPECT_GT(touchCam->CamZoom(), zoom);
}

struct CutOffCase {
  const char* name;
  bool planetChange;  // else: the delayed-event queue is emptied
};

class FocusCutOffTest : public PanZoomCameraTest, public ::testing::WithParamInterface<CutOffCase> {};

TEST_P(FocusCutOffTest, AFocusWhoseEndWasDroppedEndsCleanly) {
  engine::GameObject* mover = engine::GameObject::Create("Mover");
  // The focus would end after 2 s and then follow the mover. That end is a queued event, so both
  // causes can lose it, and without another way out IsFocusing() would stay true and block drags.
  touchCam->FocusOnObject({200, 0, 200}, 2.0f, false, 30, false, mover->transform());
  ASSERT_TRUE(touchCam->IsFocusing());
  if (GetParam().planetChange) {
    touchCam->LockInput();  // the launch locks the camera
    system->RemovePlanet(nullptr);
  } else {
    system->GetComponent<DelayedEventHandler>()->CancelAll();
  }
  Step();
  EXPECT_FALSE(touchCam->IsFocusing());
  EXPECT_FALSE(touchCam->IsFollowingTarget());
  // 3 s is past the time the focus was due to end, so an end event that survived would have
  // started the follow by now.
  StepSeconds(3.0);
  EXPECT_FALSE(touchCam->IsFollowingTarget()) << "a dropped end starts no follow later";
}

INSTANTIATE_TEST_SUITE_P(Causes, FocusCutOffTest,
                         ::testing::Values(CutOffCase{"QueueEmptied", false}, CutOffCase{"PlanetChange", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel

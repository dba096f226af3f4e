// Gesture recognition from scripted pointer sequences.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/object.h"
#include "engine/ui/gestures.h"
#include "engine/ui/input.h"
#include "engine/world/camera.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::DragGesture;
using engine::GestureDetector;
using engine::PinchGesture;
using engine::TapGesture;

// Records every gesture of a detector.
struct Log {
  // The lambdas capture this, so a Log has to stay at the address where it was built: copying or
  // moving it would leave the callbacks writing to the old object. The recording handlers copy the
  // gesture they are handed, so entries stay readable after the event is over.
  explicit Log(GestureDetector& g) {
    subs += g.OnTap.Subscribe([this](const TapGesture& t) { taps.push_back(t); });
    subs += g.OnDoubleTap.Subscribe([this](const TapGesture& t) { doubleTaps.push_back(t); });
    subs += g.OnLongTap.Subscribe([this](const TapGesture& t) { longTaps.push_back(t); });
    subs += g.OnDragStart.Subscribe([this](const DragGesture& d) { dragStarts.push_back(d); });
    subs += g.OnDragUpdate.Subscribe([this](const DragGesture& d) { dragUpdates.push_back(d); });
    subs += g.OnDragStop.Subscribe([this](const DragGesture& d) { dragStops.push_back(d); });
    subs += g.OnPinchStart.Subscribe([this](const PinchGesture& p) { pinchStarts.push_back(p); });
    subs += g.OnPinchUpdate.Subscribe([this](const PinchGesture& p) { pinchUpdates.push_back(p); });
    subs += g.OnPinchStop.Subscribe([this](const PinchGesture& p) { pinchStops.push_back(p); });
    subs += g.OnFingerDown.Subscribe([this](const engine::FingerGesture&) { ++fingersDown; });
    subs += g.OnFingerUp.Subscribe([this](const engine::FingerGesture&) { ++fingersUp; });
  }
  std::vector<TapGesture> taps, doubleTaps, longTaps;
  std::vector<DragGesture> dragStarts, dragUpdates, dragStops;
  std::vector<PinchGesture> pinchStarts, pinchUpdates, pinchStops;
  int fingersDown = 0, fingersUp = 0;
  // Declared last, so it is destroyed first, while the vectors and counters that the callbacks
  // write to still exist.
  engine::SubscriptionBag subs;
};

// The threshold is 10 pixels and counts as crossed once it is reached: 9.9 is still a tap, exactly
// 10 is already a drag. One sequence gives a tap or a drag, not both.
TEST(GesturesTest, ATapStaysWithinTheDragThreshold) {
  const struct {
    float move;
    bool tap;
  } cases[] = {{0, true}, {5, true}, {9.9f, true}, {10, false}, {30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.move);
    // A new detector per case keeps one case's tap from pairing with the next, which starts at the
    // same point and again at time 0.
    GestureDetector g;
    Log log(g);
    g.FingerDown(0, {100, 100}, 0.0);
    g.FingerMove(0, {100 + c.move, 100}, 0.05);
    g.FingerUp(0, {100 + c.move, 100}, 0.1);
    EXPECT_EQ(log.taps.size(), c.tap ? 1u : 0u);
    EXPECT_EQ(log.dragStarts.size(), c.tap ? 0u : 1u);
    // Holds for the tap cases too, where both lists are empty: there is no stop without a start.
    EXPECT_EQ(log.dragStops.size(), log.dragStarts.size());
    EXPECT_EQ(log.fingersDown, 1);
    EXPECT_EQ(log.fingersUp, 1);
    if (!c.tap) {
      EXPECT_EQ(log.dragStarts[0].startScreenPosition, glm::vec2(100, 100))
          << "the drag starts where the finger went down";
      EXPECT_EQ(log.dragStops[0].screenPosition, glm::vec2(100 + c.move, 100));
    }
  }
}

TEST(GesturesTest, HoldingStillMakesOneLongTapAndNoTap) {
  GestureDetector g;
  Log log(g);
  // The finger goes down at 1.0, so the ticks fall 0.5, 0.8 and 1.5 seconds into the hold. The
  // first is too early for a long tap; after the last there is exactly one, so holding on doesn't
  // repeat it. Finger 3 rather than 0 shows that the id is carried along.
  g.FingerDown(3, {50, 60}, 1.0);
  g.Tick(1.5);
  EXPECT_TRUE(log.longTaps.empty());
  g.Tick(1.8);
  g.Tick(2.5);
  ASSERT_EQ(log.longTaps.size(), 1u);
  EXPECT_EQ(log.longTaps[0].fingerId, 3);
  g.FingerUp(3, {50, 60}, 2.6);
  EXPECT_TRUE(log.taps.empty());
}

TEST(GesturesTest, TwoQuickTapsMakeADoubleTap) {
  GestureDetector g;
  Log log(g);
  auto tap = [&](glm::vec2 p, double t) {
    g.FingerDown(0, p, t);
    g.FingerUp(0, p, t + 0.05);
  };
  // The second tap comes down 0.15 seconds after the first is released and about 11 pixels away,
  // close enough to pair. The third is just as close to the second, yet its count goes back to 1
  // instead of on to 3.
  tap({100, 100}, 0.0);
  tap({110, 105}, 0.2);
  tap({110, 105}, 0.35);  // a third starts a new series
  tap({300, 300}, 0.5);   // too far away to pair with the third
  ASSERT_EQ(log.taps.size(), 4u);
  EXPECT_EQ(log.taps[1].tapCount, 2);
  EXPECT_EQ(log.taps[2].tapCount, 1);
  EXPECT_EQ(log.taps[3].tapCount, 1);
  EXPECT_EQ(log.doubleTaps.size(), 1u);
}

TEST(GesturesTest, TwoFingersPinchWithDistanceAngleAndCentre) {
  GestureDetector g;
  Log log(g);
  g.FingerDown(0, {100, 100}, 0.0);
  g.FingerMove(0, {100, 130}, 0.1);  // a drag is under way...
  ASSERT_EQ(log.dragStarts.size(), 1u);
  g.FingerDown(1, {200, 130}, 0.2);  // ...and ends when the second finger comes down
  EXPECT_EQ(log.dragStops.size(), 1u);
  ASSERT_EQ(log.pinchStarts.size(), 1u);
  // Measured from finger 0 at (100, 130), where its drag left it, to finger 1 at (200, 130); the
  // centre is the midpoint of the two.
  EXPECT_FLOAT_EQ(log.pinchStarts[0].distance, 100.0f);
  EXPECT_FLOAT_EQ(log.pinchStarts[0].angle, 0.0f);
  EXPECT_EQ(log.pinchStarts[0].centre, glm::vec2(150, 130));

  g.FingerMove(1, {300, 130}, 0.3);
  ASSERT_EQ(log.pinchUpdates.size(), 1u);
  EXPECT_FLOAT_EQ(log.pinchUpdates[0].distance, 200.0f);
  EXPECT_FLOAT_EQ(log.pinchUpdates[0].deltaDistance, 100.0f);
  EXPECT_FLOAT_EQ(log.pinchUpdates[0].scale(), 2.0f);

  // Finger 1 now lies (0, 100) from finger 0. The deltas compare with the previous update, so the
  // angle goes from 0 to 90.
  g.FingerMove(1, {100, 230}, 0.4);  // straight above the first finger
  EXPECT_FLOAT_EQ(log.pinchUpdates[1].angle, 90.0f);
  EXPECT_FLOAT_EQ(log.pinchUpdates[1].deltaAngle, 90.0f);
  EXPECT_FLOAT_EQ(log.pinchUpdates[1].distance, 100.0f);

  g.FingerUp(1, {100, 230}, 0.5);
  EXPECT_EQ(log.pinchStops.size(), 1u);
  EXPECT_FALSE(g.isPinching());
  // The finger left over drags only once it moves past the threshold from where it is now.
  g.FingerMove(0, {105, 130}, 0.6);
  EXPECT_EQ(log.dragStarts.size(), 1u);
  g.FingerMove(0, {120, 130}, 0.7);
  EXPECT_EQ(log.dragStarts.size(), 2u);
  g.FingerUp(0, {120, 130}, 0.8);
  EXPECT_TRUE(log.taps.empty()) << "fingers that took part in a pinch make no tap";
}

TEST(GesturesTest, TheWheelPinchesAboutThePointer) {
  GestureDetector g;
  Log log(g);
  // The first notch both starts the pinch and updates it, so two notches give one start and two
  // updates. The scale builds up from the start: 1.1 x 1.1 = 1.21.
  g.Wheel({400, 300}, 1.0f, 0.0);
  g.Wheel({400, 300}, 1.0f, 0.1);
  ASSERT_EQ(log.pinchStarts.size(), 1u);
  ASSERT_EQ(log.pinchUpdates.size(), 2u);
  EXPECT_FLOAT_EQ(log.pinchUpdates[1].scale(), 1.1f * 1.1f);
  EXPECT_TRUE(log.pinchUpdates[1].fromWheel);
  // No finger goes up to end a wheel pinch, so time has to: 0.1 seconds after the last notch it is
  // still open, 0.3 seconds after it has stopped.
  g.Tick(0.2);
  EXPECT_TRUE(log.pinchStops.empty());
  g.Tick(0.4);
  EXPECT_EQ(log.pinchStops.size(), 1u);
}

class GroundGesturesTest : public engine::testing::UiFixture {};

TEST_F(GroundGesturesTest, GesturesCarryGroundPositionsAndArriveThroughInput) {
  engine::GameObject* cam = engine::GameObject::Create("SurfaceCamera");
  cam->transform()->SetPosition({10, 20, 5});
  // The camera looks straight down, parallel to the y axis, so z has to serve as the up direction.
  // The screen centre then shows the ground point (10, 0, 5).
  cam->transform()->LookAt(glm::vec3(10, 0, 5), glm::vec3(0, 0, 1));
  cam->AddComponent<engine::Camera>();
  Log log(gestures());

  engine::Input::PushPointerDown(0, {400, 300});
  Step();
  engine::Input::PushPointerMove(0, {400, 380});
  Step();
  engine::Input::PushPointerUp(0, {400, 380});
  Step();
  ASSERT_EQ(log.dragStarts.size(), 1u);
  ASSERT_EQ(log.dragStops.size(), 1u);
  EXPECT_TRUE(log.dragStarts[0].hasGround);
  EXPECT_NEAR(log.dragStarts[0].startGroundPosition.x, 10.0f, 1e-3f);
  EXPECT_NEAR(log.dragStarts[0].startGroundPosition.z, 5.0f, 1e-3f);
  glm::vec3 moved = log.dragStops[0].totalGroundMovement();
  EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
  EXPECT_GT(glm::length(moved), 1.0f) << "80 pixels are several units on the ground 20 units below";

  // Raises the plane that screen points are projected onto. The press and release are queued
  // together and still make a tap within one frame.
  gestures().groundHeight = 2.0f;
  engine::Input::PushPointerDown(0, {400, 300});
  engine::Input::PushPointerUp(0, {400, 300});
  Step();
  ASSERT_EQ(log.taps.size(), 1u);
  EXPECT_NEAR(log.taps[0].groundPosition.y, 2.0f, 1e-4f);
}

}  // namespace

/*
 * Drives the tween system frame by frame and checks what comes out: transform values, handle state
 * and the order of completion callbacks. A test creates a tween through a fluent call, steps the
 * clock, then reads the results. The start value is taken in the first stepped frame, not at
 * creation, so tests that measure time closely spend one Step before counting seconds. The time
 * scale is shared by the whole process, and the fixture puts it back after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/world/testing.h"
#include "engine/world/tween.h"

namespace engine {
namespace {

class TweenTest : public testing::WorldFixture {
 protected:
  TweenTest() : go(GameObject::Create("Mover")), tf(go->transform()) {}
  // Restores the scale even when a test returns early with it at 0; otherwise the next test's
  // game-time tweens could stand still.
  ~TweenTest() override { Time::SetTimeScale(1.0f); }

  // Must stay declared before tf: members are initialised in declaration order, and tf is read
  // from go.
  GameObject* go;
  Transform* tf;
};

TEST_F(TweenTest, EveryEaseStartsFromTheCurrentValueAndEndsExactlyOnTheTarget) {
  for (Ease e : {Ease::Linear, Ease::SineInOut, Ease::QuartIn, Ease::ElasticOut, Ease::BounceOut, Ease::CircIn}) {
    SCOPED_TRACE(std::string(EnumName(e)));
    // The previous ease left the transform on the target, so without this reset the next one would
    // have no distance to cover.
    tf->SetLocalPosition({1, 2, 3});
    bool done = false;
    TweenHandle h = Tween::MoveLocal(tf, {5, 2, -3}, 0.5f).SetEase(e).OnComplete([&] { done = true; });
    Step();  // the creating frame only reads the start value
    EXPECT_EQ(tf->localPosition(), glm::vec3(1, 2, 3));
    StepSeconds(0.5);
    EXPECT_TRUE(done);
    EXPECT_FALSE(h.isActive());
    // Compared exactly, not with a tolerance: the last update has to write the target itself,
    // because evaluating a curve at its end could leave a rounding error.
    EXPECT_EQ(tf->localPosition(), glm::vec3(5, 2, -3));
  }
}

TEST_F(TweenTest, GameTimeTweensWaitAtTimeScaleZeroWhileRealTimeOnesRun) {
  std::vector<std::string> order;
  auto* other = GameObject::Create("Other")->transform();
  Tween::MoveLocal(tf, {1, 0, 0}, 0.5f).OnComplete([&] { order.push_back("game"); });
  Tween::MoveLocal(other, {1, 0, 0}, 1.0f).SetRealTime().OnComplete([&] { order.push_back("real"); });
  Time::SetTimeScale(0.0f);
  // Two real seconds outlast the 1 s real-time tween, while the game-time tween receives no time
  // at all and keeps its full 0.5 s for later.
  StepSeconds(2.0);
  EXPECT_EQ(order, std::vector<std::string>{"real"});
  EXPECT_EQ(tf->localPosition(), glm::vec3(0));
  EXPECT_EQ(other->localPosition(), glm::vec3(1, 0, 0));
  Time::SetTimeScale(1.0f);
  StepSeconds(0.6);
  // The extra parentheses keep the preprocessor from splitting the list at its comma.
  EXPECT_EQ(order, (std::vector<std::string>{"real", "game"}));
}

TEST_F(TweenTest, CompletionsComeInTimeOrderThenCreationOrder) {
  std::vector<int> order;
  auto make = [&](int id, float duration) {
    auto* t = GameObject::Create("T" + std::to_string(id))->transform();
    // id is captured by value because it is a parameter of make, which has returned long before
    // the callback runs.
    Tween::Scale(t, {2, 2, 2}, duration).OnComplete([&order, id] { order.push_back(id); });
  };
  make(1, 0.3f);
  make(2, 0.1f);
  make(3, 0.2f);
  make(4, 0.1f);
  StepSeconds(0.5);
  // Tweens 2 and 4 both last 0.1 s, so their creation order decides; 3 follows at 0.2 s and 1 at
  // 0.3 s.
  EXPECT_EQ(order, (std::vector<int>{2, 4, 3, 1}));
}

TEST_F(TweenTest, PerTweenTimeScaleDelayAndLoops) {
  struct Case {
    const char* name;
    float timeScale, delay;
    int loops;
    LoopType type;
    // Delay plus loops times the 1 s duration over the time scale, where a PingPong loop counts as
    // there and back: two round trips take 2 x 2 x 1 = 4 s and end at the start, x = 0.
    double expectedSeconds;  // until completion
    float endX;
  } cases[] = {
      {"plain", 1, 0, 1, LoopType::Restart, 1.0, 4},
      {"double speed", 2, 0, 1, LoopType::Restart, 0.5, 4},
      {"delayed", 1, 0.5f, 1, LoopType::Restart, 1.5, 4},
      {"three restarts", 1, 0, 3, LoopType::Restart, 3.0, 4},
      {"two round trips", 1, 0, 2, LoopType::PingPong, 4.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tf->SetLocalPosition({0, 0, 0});
    bool done = false;
    Tween::MoveLocal(tf, {4, 0, 0}, 1.0f)
        .SetLoops(c.loops, c.type)
        .SetTimeScale(c.timeScale)
        .SetDelay(c.delay)
        .OnComplete([&] { done = true; });
    Step();
    // The two waits bracket the expected moment: the plain case must still run at 0.95 s and be
    // done at 1.05 s.
    StepSeconds(c.expectedSeconds - 0.05);
    EXPECT_FALSE(done);
    StepSeconds(0.1);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(tf->localPosition().x, c.endX);
  }
}

TEST_F(TweenTest, PingPongReachesTheTargetHalfWayThroughARoundTrip) {
  Tween::MoveLocalAxis(tf, 2, 2.0f, 1.0f).SetLoops(-1, LoopType::PingPong).SetEase(Ease::SineInOut);
  Step();
  StepSeconds(1.0);
  // SineInOut is flat at both ends, so being a fraction of a frame off the turning point hardly
  // moves z; a linear curve would need a wider tolerance.
  EXPECT_NEAR(tf->localPosition().z, 2.0f, 1e-3f);
  StepSeconds(1.0);
  EXPECT_NEAR(tf->localPosition().z, 0.0f, 1e-3f);
}

TEST_F(TweenTest, PauseResumeAndStop) {
  int completions = 0;
  TweenHandle h = Tween::MoveLocal(tf, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  Step();
  StepSeconds(0.5);
  h.Pause();
  float held = tf->localPosition().x;
  StepSeconds(1.0);
  EXPECT_EQ(tf->localPosition().x, held);
  EXPECT_TRUE(h.isPaused());
  h.Resume();
  StepSeconds(0.2);
  EXPECT_GT(tf->localPosition().x, held);

  h.Stop();  // where it is, no completion
  float stopped = tf->localPosition().x;
  StepSeconds(1.0);
  EXPECT_EQ(tf->localPosition().x, stopped);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(h.isActive());

  // Starts from wherever the stopped tween left x. At 5 s long it cannot finish by itself here, so
  // the completion must come from Stop(true).
  TweenHandle k = Tween::MoveLocal(tf, {-3, 0, 0}, 5.0f).OnComplete([&] { ++completions; });
  Step();
  k.Stop(true);  // jumps to the end and completes
  EXPECT_EQ(tf->localPosition().x, -3.0f);
  EXPECT_EQ(completions, 1);
  k.Stop(true);  // once only
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ATweenOfADestroyedObjectEndsQuietly) {
  bool done = false;
  TweenHandle h = Tween::MoveLocal(tf, {1, 1, 1}, 1.0f).OnComplete([&] { done = true; });
  // A few frames let the tween get going, so the destruction hits one that has already read its
  // start value.
  StepFrames(3);
  Destroy(go);
  StepSeconds(2.0);
  EXPECT_FALSE(done);
  EXPECT_FALSE(h.isActive());
  h.Stop(true);  // harmless on an ended tween
  EXPECT_FALSE(done);
}

TEST_F(TweenTest, PausedAndGroupTweensEndWhenATargetIsDestroyed) {
  // A paused tween of a destroyed object must not linger until someone resumes it.
  TweenHandle paused = Tween::MoveLocal(tf, {5, 0, 0}, 1.0f);
  Step();
  paused.Pause();
  Destroy(go);
  // Two frames are needed: the object goes at the end of the first, so the tween can notice the
  // loss in the second at the earliest.
  Step();
  Step();
  EXPECT_FALSE(paused.isActive());
  // Looks past the handle: the system itself must have dropped the paused tween.
  EXPECT_EQ(world().tweens().activeCount(), 0u);
  paused.Resume();  // nothing to resume
  Step();
  EXPECT_EQ(world().tweens().activeCount(), 0u);

  // A group ends as a whole, without completion, when one of its targets goes mid-way.
  GameObject* keep = GameObject::Create("Keep");
  GameObject* lost = GameObject::Create("Lost");
  bool done = false;
  TweenHandle group = Tween::Group(1.0f, {TweenChannel::MoveLocal(keep->transform(), {4, 0, 0}),
                                          TweenChannel::MoveLocal(lost->transform(), {4, 0, 0})})
                          .SetEase(Ease::Linear)
                          .OnComplete([&] { done = true; });
  Step();
  StepSeconds(0.5);
  Destroy(lost);
  Step();  // the object goes at the end of this frame
  float heldX = keep->transform()->localPosition().x;
  // At 4 units a second, 0.5 s gives x = 2; the tolerance of 0.2 leaves 0.05 s for the extra
  // frame.
  EXPECT_NEAR(heldX, 2.0f, 0.2f);
  StepSeconds(1.0);
  EXPECT_FALSE(group.isActive());
  EXPECT_FALSE(done);
  EXPECT_EQ(keep->transform()->localPosition().x, heldX);
}

// If an id came back, a stale handle could pause or stop a tween that belongs to someone else.
TEST_F(TweenTest, HandlesAreNeverReused) {
  TweenHandle a = Tween::Scale(tf, {2, 2, 2}, 0.1f);
  StepSeconds(0.3);
  ASSERT_FALSE(a.isActive());
  TweenHandle b = Tween::Scale(tf, {3, 3, 3}, 1.0f);
  EXPECT_NE(a.id(), b.id());
  EXPECT_FALSE(a.isActive());
  a.Pause();  // acts on nothing, and certainly not on b
  Step();
  EXPECT_FALSE(b.isPaused());
  EXPECT_TRUE(b.isActive());
}

TEST_F(TweenTest, GroupRunsSeveralValuesWithOneCompletion) {
  int completions = 0;
  tf->SetLocalPosition({0, 0, 0});
  TweenHandle g = Tween::Group(2.0f, {TweenChannel::MoveLocal(tf, {0, 5, 0}),
                                      TweenChannel::RotateEuler(tf, {0, 120, 0}), TweenChannel::Scale(tf, {2, 2, 2})})
                      .SetEase(Ease::SineInOut)
                      .OnComplete([&] { ++completions; });
  Step();
  StepSeconds(1.0);
  // SineInOut passes 0.5 at half time, so after 1 of 2 seconds the height is 2.5 of 5 and the turn
  // 60 of 120 degrees.
  EXPECT_NEAR(tf->localPosition().y, 2.5f, 1e-3f);
  EXPECT_NEAR(tf->eulerAngles().y, 60.0f, 0.05f);
  StepSeconds(1.1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tf->localPosition(), glm::vec3(0, 5, 0));
  EXPECT_NEAR(tf->localScale().x, 2.0f, 1e-6f);
  EXPECT_FALSE(g.isActive());
}

TEST_F(TweenTest, EulerTargetsTakeTheShortestTurn) {
  Tween::RotateEuler(tf, {0, 400, 0}, 1.0f).SetEase(Ease::Linear);
  Step();
  StepSeconds(0.5);
  // 400 degrees is the same orientation as 40, so half way is 20; interpolating the raw angle
  // would give 200.
  EXPECT_NEAR(tf->eulerAngles().y, 20.0f, 0.05f);
}

TEST_F(TweenTest, ACompletionHandlerMayStartTheNextTween) {
  int legs = 0;
  // A std::function rather than auto, because the lambda has to name itself. Legs 1 and 2 each
  // start another tween from inside a completion and leg 3 starts none, so x ends at 3.
  std::function<void()> next = [&] {
    if (++legs < 3) Tween::MoveLocal(tf, tf->localPosition() + glm::vec3(1, 0, 0), 0.25f).OnComplete(next);
  };
  Tween::MoveLocal(tf, {1, 0, 0}, 0.25f).OnComplete(next);
  StepSeconds(1.0);
  EXPECT_EQ(legs, 3);
  EXPECT_NEAR(tf->localPosition().x, 3.0f, 1e-5f);
}

class Fader final : public Component, public IAlphaTarget {
 public:
  float GetAlpha() const override { return alpha; }
  void SetAlpha(float a) override { alpha = a; }
  float alpha = 1.0f;
};

TEST_F(TweenTest, AlphaAndValueTweens) {
  auto* fader = go->AddComponent<Fader>();
  // Lies outside 10 to 20, so a setter that was not called cannot pass for a tweened value.
  float value = -1;
  Tween::Alpha(fader, 0.0f, 1.0f).SetEase(Ease::Linear);
  Tween::Value(10.0f, 20.0f, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear);
  Step();
  StepSeconds(0.5);
  EXPECT_NEAR(fader->alpha, 0.5f, 0.02f);
  EXPECT_NEAR(value, 15.0f, 0.2f);
  StepSeconds(0.6);
  EXPECT_EQ(fader->alpha, 0.0f);
  EXPECT_EQ(value, 20.0f);
  // A component without an alpha cannot be faded.
  EXPECT_FALSE(Tween::Alpha(tf, 0.0f, 1.0f).valid());
}

TEST_F(TweenTest, EasedValueIsSampledFromGameTime) {
  EasedValue<glm::vec3> v(glm::vec3(0), glm::vec3(0, -2, 0), 1.0f, Ease::CircIn);
  EXPECT_EQ(v.value(), glm::vec3(0));
  StepSeconds(0.6);
  // Uses the object's own progress instead of 0.6, so the check does not depend on how the frames
  // add up to that time.
  EXPECT_NEAR(v.value().y, -2.0f * Evaluate(Ease::CircIn, v.progress()), 1e-5f);
  Time::SetTimeScale(0.0f);
  Step();
  glm::vec3 paused = v.value();
  StepSeconds(1.0);
  EXPECT_EQ(v.value(), paused);
  Time::SetTimeScale(1.0f);
  StepSeconds(1.0);
  EXPECT_EQ(v.value(), glm::vec3(0, -2, 0));
  // A zero duration gives the end value at once, without a frame being stepped.
  EasedValue<float> instant(0.0f, 3.0f, 0.0f);
  EXPECT_EQ(instant.value(), 3.0f);
}

// A plain TEST without the world fixture, since the case needs no tween system to exist. Calls on
// the invalid handle, chained ones included, must simply do nothing.
TEST(TweenWithoutSystem, CreationFailsSafely) {
  ASSERT_FALSE(Tween::Exists());
  TweenHandle h = Tween::Value(0.0f, 1.0f, 1.0f, [](float) {});
  EXPECT_FALSE(h.valid());
  h.Stop(true);
  h.SetEase(Ease::Linear).Pause();
}

}  // namespace
}  // namespace engine

/*
 * Checks the order of phases within a frame, the clock values the runtime publishes, and how the
 * data root is chosen. In the frame test, hooks, component methods and a routine append to one
 * shared list, which is then compared as a whole. Time scale, data root and environment are
 * reached through static or global calls, not through objects the tests own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/paths.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "engine/core/testing.h"
#include "engine/core/time.h"

namespace {

using engine::FramePhase;
using engine::GameObject;
using ::testing::ElementsAre;

class RuntimeTest : public engine::testing::RuntimeFixture {
 protected:
  void TearDown() override { DestroyRuntime(); }
  std::vector<std::string> order;
};

struct Recorder : engine::Component {
  std::vector<std::string>* order = nullptr;
  void Update() override { order->push_back("Update"); }
  void LateUpdate() override { order->push_back("LateUpdate"); }
  void OnDestroy() override { order->push_back("OnDestroy"); }
};

// Started between frames, it passes both waits within one frame and so marks two places in the
// order.
engine::Routine EveryFrame(std::vector<std::string>* order) {
  for (;;) {
    co_await engine::NextFrame{};
    order->push_back("routine");
    co_await engine::EndOfFrame{};
    order->push_back("end-of-frame routine");
  }
}

TEST_F(RuntimeTest, OneFrameRunsItsPhasesInOrder) {
  engine::SubscriptionBag hooks;
  // Listed in a different order from the one they run in (Render is first here but last in a
  // frame), so running hooks by registration would fail.
  const std::pair<FramePhase, const char*> phases[] = {
      {FramePhase::Render, "Render"},
      {FramePhase::Input, "Input"},
      {FramePhase::Tweens, "Tweens"},
      {FramePhase::PreUpdate, "PreUpdate"},
      {FramePhase::Update, "Update hook"},
      {FramePhase::Routines, "Routines hook"},
      {FramePhase::LateUpdate, "LateUpdate hook"},
      {FramePhase::EndOfFrame, "EndOfFrame hook"},
  };
  for (const auto& [phase, name] : phases) {
    hooks += runtime().AddFrameHook(phase, [this, n = std::string(name)] { order.push_back(n); });
  }
  GameObject* go = GameObject::Create("R");
  auto* rec = go->AddComponent<Recorder>();
  rec->order = &order;
  rec->StartRoutine(EveryFrame(&order));
  // Destroyed during this frame's Update hook: goes after the end-of-frame routines.
  engine::Ref<GameObject> target(go);
  // Not part of the bag, so it still fires in the second frame; the handle is dead by then and
  // get() gives null.
  engine::Subscription killer = runtime().AddFrameHook(FramePhase::Update, [&] { engine::Destroy(target.get()); });

  Step();
  EXPECT_THAT(order, ElementsAre("Input", "PreUpdate", "Update", "Update hook", "routine", "Routines hook", "Tweens",
                                 "LateUpdate", "LateUpdate hook", "end-of-frame routine", "EndOfFrame hook",
                                 "OnDestroy", "Render"));
  order.clear();
  hooks.Clear();
  Step();
  EXPECT_TRUE(order.empty()) << "removed hooks and the destroyed object's routine are gone";
}

// Forty frames of 0.02 s make 0.8 s of real time. Game time gets 30 * 0.02 = 0.6 at full scale and
// 10 * 0.01 = 0.1 at half.
TEST_F(RuntimeTest, TimeFollowsScaleAndCountsFrames) {
  StepFrames(30, 0.02f);
  engine::Time::SetTimeScale(0.5f);
  StepFrames(10, 0.02f);
  EXPECT_EQ(engine::Time::frameCount(), 40);
  EXPECT_NEAR(engine::Time::timeAsDouble(), 0.6 + 0.1, 1e-5);
  EXPECT_NEAR(engine::Time::realtimeSinceStartup(), 0.8, 1e-5);
  EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.01f);
  EXPECT_FLOAT_EQ(engine::Time::unscaledDeltaTime(), 0.02f);

  // Tick steps by what the clock moved; a capped delta protects against long stalls.
  runtime().SetMaximumDeltaTime(0.1f);
  engine::Time::SetTimeScale(1);
  engine::ManualClock clock(100);
  // Gives the next Tick a reading to measure from: 105 - 100 = 5. The cap cuts only the scaled
  // delta, and the unscaled one keeps the full 5.
  runtime().Tick(clock);
  clock.Advance(5);
  runtime().Tick(clock);
  EXPECT_FLOAT_EQ(engine::Time::unscaledDeltaTime(), 5.0f);
  EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.1f);
}

// The first check holds only if no data root was set earlier in this process, since a set root
// wins over the environment.
TEST(PathsTest, FlagOverridesEnvironmentOverridesBuildDefault) {
  const char* saved = std::getenv("KORVEL_DATA");
  // Copied because the pointer from getenv may not survive a change to the variable; later it only
  // tells whether there was a value to restore.
  const std::string savedValue = saved ? saved : "";
  unsetenv("KORVEL_DATA");
  EXPECT_EQ(engine::DataRoot(), KORVEL_DEFAULT_DATA_DIR);
  setenv("KORVEL_DATA", "/tmp/korvel-env-data", 1);
  EXPECT_EQ(engine::DataRoot(), "/tmp/korvel-env-data");
  EXPECT_EQ(engine::DataPath("scenes"), "/tmp/korvel-env-data/scenes");
  engine::SetDataRoot("/tmp/korvel-flag-data");
  EXPECT_EQ(engine::DataRoot(), "/tmp/korvel-flag-data");
  engine::SetDataRoot("");
  if (saved) {
    setenv("KORVEL_DATA", savedValue.c_str(), 1);
  } else {
    unsetenv("KORVEL_DATA");
  }
}

}  // namespace

/*
 * Checks a queue that runs delayed actions, and the component that feeds it real time. The queue
 * tests pass the time into each call themselves, so they need no clock and can jump ahead freely.
 * Actions append names to a shared list, which shows both what ran and in which order. The
 * component test at the end drives a whole runtime with a manual clock and game time stopped.
 */
#include "core/delayed_event_handler.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace korvel {
namespace {

// Drives the queue with explicit real-time readings, one Step per frame.
class DelayedEventQueueTest : public ::testing::Test {
 protected:
  std::function<void()> Record(std::string name) {
    // The name is captured by value because the action runs after this function has returned; the
    // list is reached through the fixture.
    return [this, name] { ran.push_back(name); };
  }

  DelayedEventQueue queue;
  std::vector<std::string> ran;
};

TEST_F(DelayedEventQueueTest, OneDueActionPerFrameEarliestFirst) {
  queue.EnqueueEntry(0, 2.0f, Record("late"));
  queue.EnqueueEntry(0, 1.0f, Record("early"));
  queue.EnqueueEntry(0, 1.0f, Record("early, queued second"));
  // The earliest entry is due at 0 + 1 = 1, so nothing runs at 0.5. At 5 all three are due, yet
  // each step runs just one; the two due at 1 keep the order in which they were queued.
  EXPECT_FALSE(queue.Step(0.5));
  EXPECT_TRUE(queue.Step(5));
  EXPECT_EQ(ran, (std::vector<std::string>{"early"}));
  EXPECT_TRUE(queue.Step(5));
  EXPECT_TRUE(queue.Step(5));
  EXPECT_FALSE(queue.Step(5));
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "early, queued second", "late"}));
  EXPECT_EQ(queue.size(), 0u);
  // An empty queue reports -1 as its next time.
  EXPECT_EQ(queue.nextActionTime(), -1);
}

TEST_F(DelayedEventQueueTest, ZeroDelayRunsOnALaterStepNeverInsideEnqueue) {
  queue.EnqueueEntry(10, 0.0f, Record("now"));
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(queue.Step(10));
  EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
}

TEST_F(DelayedEventQueueTest, ZeroDelayEntryQueuedByAnActionWaitsForTheNextStep) {
  queue.EnqueueEntry(0, 1.0f, [this] {
    ran.push_back("first");
    // Due at 1 + 0 = 1, the very time of the step that is running, and still left for the next
    // step.
    queue.EnqueueEntry(1, 0.0f, Record("chained"));
  });
  EXPECT_TRUE(queue.Step(1));
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(queue.Step(1));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "chained"}));
}

TEST_F(DelayedEventQueueTest, CancelMovesToTheFollowingEntry) {
  const std::string a = queue.EnqueueEntry(0, 1.0f, Record("a"));
  const std::string b = queue.EnqueueEntry(0, 3.0f, Record("b"));
  // The earliest entry is the next one. Cancelling it must promote b, due at 3, or the queue would
  // go on waiting for an entry that is gone.
  EXPECT_EQ(queue.nextActionKey(), a);
  queue.CancelHandler(a);
  EXPECT_EQ(queue.nextActionKey(), b);
  EXPECT_EQ(queue.nextActionTime(), 3.0f);
  EXPECT_FALSE(queue.Step(2));
  queue.CancelHandler(b);
  EXPECT_EQ(queue.nextActionTime(), -1);
  EXPECT_FALSE(queue.Step(100));
  EXPECT_TRUE(ran.empty());
}

TEST_F(DelayedEventQueueTest, CancellingUnknownHandlesChangesNothing) {
  const std::string done = queue.EnqueueEntry(0, 0.0f, Record("done"));
  ASSERT_TRUE(queue.Step(0));
  const std::string pending = queue.EnqueueEntry(0, 1.0f, Record("pending"));
  // An empty handle, a text that was not issued, and the handle of an action that has already run:
  // none may disturb the pending entry.
  for (const std::string& h : {std::string(), std::string("not-a-handle"), done}) {
    queue.CancelHandler(h);
  }
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.nextActionKey(), pending);
  EXPECT_TRUE(queue.Step(1));
  EXPECT_EQ(ran, (std::vector<std::string>{"done", "pending"}));
}

TEST_F(DelayedEventQueueTest, CancelAllThenEnqueueWorksAsOnAnEmptyQueue) {
  queue.EnqueueEntry(0, 1.0f, Record("old 1"));
  queue.EnqueueEntry(0, 2.0f, Record("old 2"));
  queue.CancelAll();
  EXPECT_EQ(queue.nextActionTime(), -1);
  queue.EnqueueEntry(0, 4.0f, Record("new"));
  EXPECT_FALSE(queue.Step(3));
  EXPECT_TRUE(queue.Step(4));
  EXPECT_FALSE(queue.Step(10));
  EXPECT_EQ(ran, (std::vector<std::string>{"new"}));
}

TEST_F(DelayedEventQueueTest, ActionsMayCancelWhileRunning) {
  std::string other;
  // Captures by reference, since the second handle is assigned only after this action has been
  // queued. The action then cancels that entry and clears the queue while its own entry is being
  // run.
  queue.EnqueueEntry(0, 1.0f, [&] {
    ran.push_back("canceller");
    queue.CancelHandler(other);
    queue.CancelAll();
  });
  other = queue.EnqueueEntry(0, 2.0f, Record("cancelled"));
  EXPECT_TRUE(queue.Step(1));
  EXPECT_FALSE(queue.Step(5));
  EXPECT_EQ(ran, (std::vector<std::string>{"canceller"}));
  EXPECT_EQ(queue.size(), 0u);
}

TEST_F(DelayedEventQueueTest, AThrowingActionIsDroppedAndTheQueueMovesOn) {
  queue.EnqueueEntry(0, 1.0f, [] { throw std::runtime_error("boom"); });
  queue.EnqueueEntry(0, 2.0f, Record("after"));
  // Both entries are due at 5. The exception does not leave Step, which counts the failed action
  // as run, and the size drops from 2 to 1.
  EXPECT_TRUE(queue.Step(5));
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_TRUE(queue.Step(5));
  EXPECT_EQ(ran, (std::vector<std::string>{"after"}));
}

TEST_F(DelayedEventQueueTest, EntryDueAtMinusOneStillRuns) {
  // Due at 1 - 2 = -1, the same number an empty queue reports as its next time. The entry must
  // still be seen as present.
  queue.EnqueueEntry(1, -2.0f, Record("negative delay"));
  EXPECT_TRUE(queue.Step(1));
  EXPECT_EQ(ran, (std::vector<std::string>{"negative delay"}));
}

TEST_F(DelayedEventQueueTest, HandlesAreDistinctGuidTexts) {
  const std::regex guid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  std::set<std::string> handles;
  for (int i = 0; i < 200; ++i) {
    const std::string h = queue.EnqueueEntry(0, 1.0f, [] {});
    EXPECT_TRUE(std::regex_match(h, guid)) << h;
    handles.insert(h);
  }
  EXPECT_EQ(handles.size(), 200u);
}

// The component reads real time, so its entries run while the game is paused.
TEST(DelayedEventHandlerTest, RunsOnRealTimeWhilePaused) {
  engine::Runtime runtime;
  engine::ManualClock clock;
  auto* handler = engine::GameObject::Create("Central")->AddComponent<DelayedEventHandler>();
  // Scales game time to zero, so only a real-time reading can make the entries due.
  engine::Time::SetTimeScale(0);
  runtime.Tick(clock);

  std::vector<std::string> ran;
  handler->EnqueueEntry(1.0f, [&] { ran.push_back("a"); });
  // The same call with its arguments swapped; both overloads feed one queue.
  handler->EnqueueEntry([&] { ran.push_back("b"); }, 1.0f);
  // Nine frames of 0.1 s make 0.9 s, short of the 1 s delay. The next 0.2 s makes both entries
  // due, but a runs in that frame and b in the one after.
  for (int frame = 0; frame < 9; ++frame) {
    clock.Advance(0.1);
    runtime.Tick(clock);
  }
  EXPECT_TRUE(ran.empty());
  clock.Advance(0.2);
  runtime.Tick(clock);
  EXPECT_EQ(engine::Time::time(), 0.0f);
  EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
  clock.Advance(0.1);
  runtime.Tick(clock);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));

  const std::string cancelled = handler->EnqueueEntry(0.5f, [&] { ran.push_back("cancelled"); });
  handler->CancelHandler(cancelled);
  clock.Advance(1.0);
  runtime.Tick(clock);
  EXPECT_EQ(ran.size(), 2u);
  // The scale is set through a static call, so it is put back for tests that run later in the same
  // process.
  engine::Time::SetTimeScale(1);
}

}  // namespace
}  // namespace korvel

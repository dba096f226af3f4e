/*
 * Runs coroutines on a stepped runtime and checks when they resume, what ends them and whether
 * their frames are released. A Host component owns most of them; its hooks and several coroutines
 * write to one shared trace, so the order of entries shows in which phase a resume fell.
 * Coroutines meant to be cut short hold an Alive guard, and its count shows that their locals were
 * destroyed. The coroutines keep raw pointers to traces and counters, so those must stay in place
 * for as long as a routine can still run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/testing.h"
#include "engine/core/time.h"

namespace {

using engine::GameObject;
using engine::Routine;
using ::testing::ElementsAre;

class RoutineTest : public engine::testing::RuntimeFixture {
 protected:
  // Routines still alive are released with the runtime: before the counters they write to go.
  void TearDown() override { DestroyRuntime(); }
  std::vector<std::string> trace;
  int released = 0;
  int ticks = 0;
};

// Owner for the routines under test. Set trace before the first frame, because both hooks write
// through it without a null check.
struct Host : engine::Component {
  std::vector<std::string>* trace = nullptr;
  std::function<void(Host*)> onFirstUpdate;
  void Update() override {
    trace->push_back("Update");
    // The member is emptied before the call, so the callable runs in one Update only and lives in
    // a temporary until it returns.
    if (onFirstUpdate) std::exchange(onFirstUpdate, nullptr)(this);
  }
  void LateUpdate() override { trace->push_back("LateUpdate"); }
};

// Counts destructions of the routine frame's locals: proves the frame was released.
struct Alive {
  explicit Alive(int* counter) : counter(counter) {}
  ~Alive() { ++*counter; }
  int* counter;
};

// Leaves one trace entry per stage: at the start, after the next-frame wait and after the
// end-of-frame wait. The pointer is a coroutine parameter and is used again after each wait.
Routine Steps(std::vector<std::string>* trace) {
  trace->push_back("begin");
  co_await engine::NextFrame{};
  trace->push_back("after NextFrame");
  co_await engine::EndOfFrame{};
  trace->push_back("after EndOfFrame");
}

TEST_F(RoutineTest, RunsToItsFirstWaitThenResumesByPhase) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  host->trace = &trace;
  host->onFirstUpdate = [this](Host* h) { h->StartRoutine(Steps(&trace)); };
  Step();
  EXPECT_THAT(trace, ElementsAre("Update", "begin", "LateUpdate")) << "started in Update: not resumed in that frame";
  Step();
  // The wait ends after the next frame's Update; the end-of-frame wait after its LateUpdate.
  EXPECT_THAT(trace, ElementsAre("Update", "begin", "LateUpdate", "Update", "after NextFrame", "LateUpdate",
                                 "after EndOfFrame"));

  // Started between frames, the next frame is the coming one.
  trace.clear();
  // The body runs up to its first wait inside this call, so "begin" is traced before the frame's
  // Update.
  host->StartRoutine(Steps(&trace));
  Step();
  EXPECT_THAT(trace, ElementsAre("begin", "Update", "after NextFrame", "LateUpdate", "after EndOfFrame"));
}

Routine WaitGame(int* done) {
  co_await engine::Seconds{1.0f};
  ++*done;
}
Routine WaitReal(int* done) {
  co_await engine::RealSeconds{1.0f};
  ++*done;
}

// Both waits ask for one second. Two seconds at scale 0 finish the real-time wait but add nothing
// to the game-time one, which then has its full second left when the scale becomes 2.
TEST_F(RoutineTest, GameSecondsStandStillAtTimeScaleZeroRealSecondsDoNot) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  host->trace = &trace;
  int game = 0;
  int real = 0;
  host->StartRoutine(WaitGame(&game));
  host->StartRoutine(WaitReal(&real));
  engine::Time::SetTimeScale(0);
  StepSeconds(2.0);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.0f);

  engine::Time::SetTimeScale(2);
  // The counts fit a step of 1/60 s: 29 * 2/60 is about 0.967, still short of 1, and the 30th
  // frame reaches it.
  StepFrames(29);
  EXPECT_EQ(game, 0) << "29 frames at double speed are just under a second";
  StepFrames(1);
  EXPECT_EQ(game, 1);
}

// Counts each wait that is passed, so done tells whether the second, already true condition cost a
// frame.
Routine WaitUntilFlag(bool* flag, int* done) {
  co_await engine::Until{[flag] { return *flag; }};
  ++*done;
  co_await engine::Until{[] { return true; }};  // already true: no wait
  ++*done;
}

TEST_F(RoutineTest, UntilChecksEveryFrameAndPassesAtOnceWhenTrue) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  host->trace = &trace;
  bool flag = false;
  int done = 0;
  host->StartRoutine(WaitUntilFlag(&flag, &done));
  StepFrames(3);
  EXPECT_EQ(done, 0);
  flag = true;
  // One frame takes done from 0 to 2: the first wait sees the flag, and the second passes in the
  // same resume.
  Step();
  EXPECT_EQ(done, 2);
}

// With frames at 0 there is no wait at all, so the routine begins and ends within the step that
// awaits it.
Routine Inner(std::vector<std::string>* trace, int frames) {
  trace->push_back("inner begin");
  for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
  trace->push_back("inner end");
}

Routine Outer(std::vector<std::string>* trace) {
  trace->push_back("outer begin");
  co_await Inner(trace, 2);
  trace->push_back("outer after inner");
  co_await Inner(trace, 0);
  trace->push_back("outer end");
}

// The first frame ends only the first of Inner's two waits, which leaves no trace entry. The
// second frame ends the other one, and Outer then runs to its end in that same resume, since its
// second Inner never waits.
TEST_F(RoutineTest, AwaitingAnotherRoutineContinuesWhenItEnds) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  host->trace = &trace;
  engine::RoutineHandle h = host->StartRoutine(Outer(&trace));
  EXPECT_TRUE(h.running());
  Step();
  EXPECT_THAT(trace, ElementsAre("outer begin", "inner begin", "Update", "LateUpdate"));
  trace.clear();
  Step();
  EXPECT_THAT(trace, ElementsAre("Update", "inner end", "outer after inner", "inner begin", "inner end", "outer end",
                                 "LateUpdate"));
  EXPECT_FALSE(h.running());
}

// Ticks after each wait, so starting it adds nothing and each resumed frame adds one. It never
// returns: the guard can only be destroyed by something outside releasing the frame.
Routine Forever(int* released, int* ticks) {
  Alive guard(released);
  for (;;) {
    co_await engine::NextFrame{};
    ++*ticks;
  }
}

// Adds a second guard around the awaited routine, so a full release counts 2.
Routine NestedForever(int* released, int* ticks) {
  Alive guard(released);
  co_await Forever(released, ticks);
}

// Tries each way an owner can end its routines, with a new object and zeroed counters per round.
// The value traced on failure is the enum's position, so 0 is DestroyObject and 3 is StopAll.
TEST_F(RoutineTest, RoutinesEndWithTheirOwner) {
  enum class End { DestroyObject, DeactivateObject, DestroyComponent, StopAll };
  for (End end : {End::DestroyObject, End::DeactivateObject, End::DestroyComponent, End::StopAll}) {
    SCOPED_TRACE(static_cast<int>(end));
    GameObject* go = GameObject::Create("H");
    auto* host = go->AddComponent<Host>();
    host->trace = &trace;
    released = 0;
    ticks = 0;
    host->StartRoutine(NestedForever(&released, &ticks));
    Step();
    ASSERT_EQ(ticks, 1);
    switch (end) {
      case End::DestroyObject:
        engine::Destroy(go);
        break;
      case End::DeactivateObject:
        go->SetActive(false);
        break;
      case End::DestroyComponent:
        engine::Destroy(host);
        break;
      case End::StopAll:
        host->StopAllRoutines();
        break;
    }
    StepFrames(3);
    // A destroyed owner stays until the end of the coming frame, so one tick may follow the first;
    // after that the count must stand still.
    EXPECT_LE(ticks, 2);
    EXPECT_EQ(released, 2) << "both nested frames were released";
    EXPECT_EQ(runtime().routineCount(), 0u);
  }
}

TEST_F(RoutineTest, DisablingOnlyTheComponentKeepsItsRoutines) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  host->trace = &trace;
  host->StartRoutine(Forever(&released, &ticks));
  host->SetEnabled(false);
  StepFrames(3);
  EXPECT_EQ(ticks, 3);
}

// The refused start is not remembered: activating the object later does not bring the routine to
// life.
TEST_F(RoutineTest, NotStartedOnAnInactiveObject) {
  GameObject* go = GameObject::Create("H");
  auto* host = go->AddComponent<Host>();
  host->trace = &trace;
  go->SetActive(false);
  engine::RoutineHandle h = host->StartRoutine(Forever(&released, &ticks));
  EXPECT_FALSE(h.running());
  go->SetActive(true);
  StepFrames(2);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(runtime().routineCount(), 0u);
}

// Asks for its own end while it is running. The body goes on to its next wait and is released
// there, so the increment after the wait is not reached.
Routine StopsItself(engine::Component* owner, int* released, int* after) {
  Alive guard(released);
  owner->StopAllRoutines();
  co_await engine::NextFrame{};
  ++*after;
}

Routine DeactivatesOwnObject(GameObject* go, int* released, int* after) {
  Alive guard(released);
  co_await engine::NextFrame{};
  go->SetActive(false);
  ++*after;  // the current step finishes; the routine ends at its next wait
  co_await engine::NextFrame{};
  ++*after;
}

TEST_F(RoutineTest, StoppingFromInsideEndsAtTheNextWait) {
  GameObject* go = GameObject::Create("H");
  auto* host = go->AddComponent<Host>();
  host->trace = &trace;
  int after = 0;
  host->StartRoutine(StopsItself(host, &released, &after));
  // Already released when StartRoutine returns, because the stop and the wait both happen in the
  // first, immediate step.
  EXPECT_EQ(released, 1);
  host->StartRoutine(DeactivatesOwnObject(go, &released, &after));
  StepFrames(3);
  EXPECT_EQ(released, 2);
  // The single count comes from DeactivatesOwnObject, between its SetActive call and its next
  // wait; StopsItself adds none.
  EXPECT_EQ(after, 1);
}

Routine Throws() {
  co_await engine::NextFrame{};
  throw std::runtime_error("boom");
}

// The throw comes in the first frame. Forever shares the same host and still ticks in all three
// frames, and it is the one routine left.
TEST_F(RoutineTest, AnErrorEndsOnlyThatRoutine) {
  engine::LogCapture log;
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  host->trace = &trace;
  host->StartRoutine(Throws());
  host->StartRoutine(Forever(&released, &ticks));
  StepFrames(3);
  EXPECT_TRUE(log.Contains("#### Routine ended by an error: boom"));
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(runtime().routineCount(), 1u);
}

}  // namespace

namespace {

// Ticks before each wait, unlike Forever, so the count is already 1 when StartRoutine returns.
Routine Counting(int* ticks) {
  for (;;) {
    ++*ticks;
    co_await engine::NextFrame{};
  }
}

// Handles keep naming their own routine while others end and the list closes up between frames.
TEST_F(RoutineTest, HandlesFindTheirRoutineAfterOthersEnd) {
  auto* a = GameObject::Create("A")->AddComponent<Host>();
  auto* b = GameObject::Create("B")->AddComponent<Host>();
  a->trace = b->trace = &trace;
  // Sized once and not resized afterwards, because the routines hold pointers to its elements.
  std::vector<int> counts(8, 0);
  std::vector<engine::RoutineHandle> handles;
  // Even indexes belong to a and odd ones to b, so the later stops and the destruction hit entries
  // spread through the list.
  for (int i = 0; i < 8; ++i) handles.push_back((i % 2 ? b : a)->StartRoutine(Counting(&counts[i])));
  // Started on the runtime itself, with no owning component, so it outlasts the destruction of b.
  engine::RoutineHandle loose = runtime().StartRoutine(Counting(&ticks));
  ASSERT_EQ(runtime().routineCount(), 9u);

  a->StopRoutine(handles[0]);
  Step();  // the emptied slot is closed up here
  b->StopRoutine(handles[5]);
  b->StopRoutine(handles[5]);  // a second stop of an ended routine does nothing
  a->StopRoutine(handles[6]);
  Step();
  engine::Destroy(b->gameObject());  // ends 1, 3 and 7 only
  StepFrames(2);

  const std::vector<bool> running = {false, false, true, false, true, false, false, false};
  // Each count starts at 1 and grows by one per frame run. Routine 0 stops before any frame: 1.
  // Routines 5 and 6 stop after one: 2. Routines 1, 3 and 7 run two frames and then the one b is
  // destroyed in: 4. Routines 2 and 4 run all four: 5.
  const std::vector<int> expected = {1, 4, 5, 4, 5, 2, 2, 4};  // B ran through the frame it was destroyed in
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(handles[static_cast<size_t>(i)].running(), running[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(counts[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << i;
  }
  EXPECT_TRUE(loose.running());
  // Routines 2 and 4 and the loose one.
  EXPECT_EQ(runtime().routineCount(), 3u);
  runtime().StopRoutine(loose);
  EXPECT_FALSE(loose.running());
}

}  // namespace

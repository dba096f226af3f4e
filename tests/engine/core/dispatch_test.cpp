// Frame dispatch: only the phases a component's type overrides are called, in enable order, and
// time is read from the running runtime.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/detail/world.h"
#include "engine/core/object.h"
#include "engine/core/testing.h"
#include "engine/core/time.h"

namespace {

using engine::GameObject;
using ::testing::ElementsAre;

// The log of the running test. Components have no link to the fixture, so they reach its vector
// through this pointer, which is null between tests.
std::vector<std::string>* g_calls = nullptr;

void Record(const std::string& what) {
  if (g_calls != nullptr) g_calls->push_back(what);
}

struct Named : engine::Component {
  std::string label;
};
struct UpdateOnly : Named {
  void Update() override { Record(label + ".Update"); }
};
struct LateOnly : Named {
  void LateUpdate() override { Record(label + ".Late"); }
};
struct Both : Named {
  void Update() override { Record(label + ".Update"); }
  void LateUpdate() override { Record(label + ".Late"); }
};
struct Neither : Named {
  void Start() override { Record(label + ".Start"); }
};
// Inherits its Update from a base that is not Component.
struct DerivedUpdater : UpdateOnly {};

class DispatchTest : public engine::testing::RuntimeFixture {
 protected:
  void SetUp() override { g_calls = &calls; }
  // The runtime goes first, while the log still exists. After that no component is left to record,
  // and the pointer can be cleared before the vector dies with the fixture.
  void TearDown() override {
    DestroyRuntime();
    g_calls = nullptr;
  }

  template <class T>
  T* Add(const std::string& label) {
    // The object is live, so the component wakes inside AddComponent with an empty label. That
    // does no harm here because these types record from Start onwards, which runs in a later Step.
    auto* c = GameObject::Create(label)->AddComponent<T>();
    c->label = label;
    return c;
  }
  engine::detail::World& world() { return runtime().world(); }

  std::vector<std::string> calls;
};

// Mixes types that override one phase, both or neither, so that a gap in the enable order would
// show if a type landed in the wrong list.
TEST_F(DispatchTest, OnlyOverriddenPhasesRunAndKeepEnableOrder) {
  Add<Neither>("n1");
  Add<UpdateOnly>("u");
  Add<LateOnly>("l");
  Add<Neither>("n2");
  Add<Both>("b");
  Add<DerivedUpdater>("d");

  Step();
  // Both Start calls come before the first Update, and the whole Update pass ends before
  // LateUpdate begins. That is why "b" appears twice, once in each pass.
  EXPECT_THAT(calls, ElementsAre("n1.Start", "n2.Start", "u.Update", "b.Update", "d.Update", "l.Late", "b.Late"));
  calls.clear();
  Step();
  // From the second frame on the lists hold only what overrides the phase.
  EXPECT_THAT(calls, ElementsAre("u.Update", "b.Update", "d.Update", "l.Late", "b.Late"));
  // Three entries are u, b and d, the last through its inherited Update; the two late ones are l
  // and b.
  EXPECT_EQ(world().updateListSize(), 3u);
  EXPECT_EQ(world().lateUpdateListSize(), 2u);
}

TEST_F(DispatchTest, ATypeSeenWithoutAPhaseIsNotListedAgain) {
  Add<Neither>("first");
  Add<UpdateOnly>("u");
  Step();
  Step();
  // After two frames "first" has had its Start and holds no place in the update list, which leaves
  // "u" alone.
  ASSERT_EQ(world().updateListSize(), 1u);

  // Later instances of the same types, and a re-enabled one, go straight to the right lists.
  Neither* later = Add<Neither>("later");
  Add<UpdateOnly>("u2");
  later->SetEnabled(false);
  later->SetEnabled(true);
  // Checked before the next Step: "later" is enabled twice and still waits for its Start, yet only
  // u and u2 are listed.
  EXPECT_EQ(world().updateListSize(), 2u);
  EXPECT_EQ(world().lateUpdateListSize(), 0u);
  calls.clear();
  Step();
  EXPECT_THAT(calls, ElementsAre("later.Start", "u.Update", "u2.Update"));
}

TEST_F(DispatchTest, DisablingAndEnablingMovesToTheEndOfItsPhases) {
  Add<Both>("a");
  auto* b = Add<Both>("b");
  Add<UpdateOnly>("c");
  Step();
  // A frame runs while b is off, so its entries are gone before it is enabled again and it must
  // rejoin behind c.
  b->SetEnabled(false);
  Step();
  b->SetEnabled(true);
  calls.clear();
  Step();
  EXPECT_THAT(calls, ElementsAre("a.Update", "c.Update", "b.Update", "a.Late", "b.Late"));
  // Switching off the object, not the component, has to take b out of both phases as well.
  b->gameObject()->SetActive(false);
  calls.clear();
  Step();
  EXPECT_THAT(calls, ElementsAre("a.Update", "c.Update", "a.Late"));
}

TEST_F(DispatchTest, TimeReadsTheRunningRuntimeAndZeroWithoutOne) {
  StepFrames(3, 0.05f);
  EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.05f);
  EXPECT_EQ(engine::Time::frameCount(), 3);
  DestroyRuntime();
  // With no runtime the getters fall back to fixed values: no elapsed time, no frames, and a scale
  // of 1 rather than 0.
  EXPECT_EQ(engine::Time::deltaTime(), 0.0f);
  EXPECT_EQ(engine::Time::frameCount(), 0);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  ResetRuntime();
  EXPECT_EQ(engine::Time::frameCount(), 0) << "a new runtime starts its own clock";
  Step(0.25f);
  EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.25f);
}

}  // namespace

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/testing.h"

namespace {

using engine::GameObject;
using ::testing::ElementsAre;

// Appends rather than `"a" + std::to_string(v)`, which g++ 12 misreports under -O2 (-Wrestrict).
std::string Tag(std::string prefix, int v) {
  prefix += std::to_string(v);
  return prefix;
}

class RefTest : public engine::testing::RuntimeFixture {};

struct Marker : engine::Component {
  int value = 7;
};

TEST_F(RefTest, HandlesFailOnceTheTargetIsDestroyed) {
  GameObject* go = GameObject::Create("A");
  Marker* m = go->AddComponent<Marker>();
  engine::Ref<GameObject> obj(go);
  engine::Ref<Marker> comp(m);
  engine::Ref<engine::Component> base = comp;
  engine::Ref<engine::Transform> tr(go->transform());

  engine::Destroy(go);
  EXPECT_TRUE(obj.alive()) << "still there until the end of the frame";
  Step();
  for (bool alive : {obj.alive(), comp.alive(), base.alive(), tr.alive()}) EXPECT_FALSE(alive);
  EXPECT_EQ(comp.get(), nullptr);
  EXPECT_FALSE(comp.empty()) << "set once, now gone";
  EXPECT_TRUE(engine::Ref<Marker>().empty());
}

TEST_F(RefTest, SpawnGenerationCutsOffOldHandles) {
  GameObject* go = GameObject::Create("Pooled");
  Marker* m = go->AddComponent<Marker>();
  engine::Ref<GameObject> before(go);
  engine::Ref<Marker> compBefore(m);

  // What a pool does on despawn; the same object is later handed out again.
  go->BumpSpawnGeneration();
  engine::Ref<GameObject> after(go);
  EXPECT_FALSE(before.alive());
  EXPECT_FALSE(compBefore.alive());
  EXPECT_EQ(before.get(), nullptr);
  EXPECT_TRUE(after.alive());
  EXPECT_EQ(engine::Ref<Marker>(m)->value, 7);
  EXPECT_FALSE(before == after);
}

TEST(EventTest, RaiseCallsHandlersSubscribedWhenItBegan) {
  engine::Event<int> ev;
  std::vector<std::string> calls;
  engine::Subscription a, b, c, late;
  a = ev.Subscribe([&](int v) {
    calls.push_back(Tag("a", v));
    a.Reset();  // removes itself
    late = ev.Subscribe([&](int w) { calls.push_back(Tag("late", w)); });
  });
  b = ev.Subscribe([&](int v) {
    calls.push_back(Tag("b", v));
    c.Reset();  // removes a handler whose turn has not come
  });
  c = ev.Subscribe([&](int v) { calls.push_back(Tag("c", v)); });

  ev.Raise(1);
  EXPECT_THAT(calls, ElementsAre("a1", "b1"));
  calls.clear();
  ev.Raise(2);
  EXPECT_THAT(calls, ElementsAre("b2", "late2"));
  EXPECT_EQ(ev.Count(), 2u);
}

TEST(EventTest, TokensAndEventsMayDieInEitherOrder) {
  int calls = 0;
  engine::Subscription outlives;
  {
    engine::Event<> ev;
    outlives = ev.Subscribe([&] { ++calls; });
    {
      engine::SubscriptionBag bag;
      bag += ev.Subscribe([&] { ++calls; });
      bag += ev.Subscribe([&] { ++calls; });
      ev.Raise();
      EXPECT_EQ(calls, 3);
    }
    ev.Raise();
    EXPECT_EQ(calls, 4) << "the bag unsubscribed its handlers";
    engine::Subscription moved = std::move(outlives);
    outlives = std::move(moved);
    EXPECT_TRUE(outlives.active());
  }
  EXPECT_FALSE(outlives.active());
  outlives.Reset();  // event gone: nothing to do, no crash
}

TEST(EventTest, HandlerMayDestroyTheEventItIsCalledFrom) {
  auto ev = std::make_unique<engine::Event<>>();
  std::vector<int> calls;
  auto s1 = ev->Subscribe([&] {
    calls.push_back(1);
    ev.reset();
  });
  auto s2 = ev->Subscribe([&] { calls.push_back(2); });
  ev->Raise();
  EXPECT_THAT(calls, ElementsAre(1, 2)) << "handlers of a raise in progress still run";
}

// Tokens dropped in any order, between raises and in bulk, leave exactly the others, still in
// subscription order; a dropped handler's captures are released at once outside a raise.
TEST(EventTest, ManyDroppedTokensLeaveTheRestInOrder) {
  engine::Event<> ev;
  std::vector<int> calls;
  std::vector<engine::Subscription> subs;
  std::vector<bool> live;
  for (int i = 0; i < 300; ++i) {
    subs.push_back(ev.Subscribe([&calls, i] { calls.push_back(i); }));
    live.push_back(true);
  }
  uint32_t seed = 7;
  for (int round = 0; round < 6; ++round) {
    for (int k = 0; k < 40; ++k) {
      seed = seed * 1103515245u + 12345u;
      const std::size_t i = (seed >> 8) % subs.size();
      subs[i].Reset();
      live[i] = false;
    }
    calls.clear();
    if (round % 2 == 0) ev.Raise();
    std::vector<int> expected;
    for (std::size_t i = 0; i < live.size(); ++i) {
      if (live[i]) expected.push_back(static_cast<int>(i));
    }
    if (round % 2 == 0) {
      EXPECT_EQ(calls, expected);
    }
    EXPECT_EQ(ev.Count(), expected.size());
  }
  auto held = std::make_shared<int>(1);
  engine::Subscription s = ev.Subscribe([held] {});
  EXPECT_EQ(held.use_count(), 2);
  s.Reset();
  EXPECT_EQ(held.use_count(), 1);
}

// Ids spread very unevenly (an old survivor, a long run of churn, a dense new block): every drop
// still removes its own handler and only it, and the rest are called in order.
TEST(EventTest, DropsFindTheirHandlerHoweverTheIdsAreSpread) {
  engine::Event<> ev;
  std::vector<int> calls;
  std::vector<engine::Subscription> subs;
  std::vector<int> tags;
  auto add = [&](int tag) {
    subs.push_back(ev.Subscribe([&calls, tag] { calls.push_back(tag); }));
    tags.push_back(tag);
  };
  add(0);
  // Churn one slot thousands of times, raising now and then so dead entries are compacted away.
  engine::Subscription churn;
  for (int i = 0; i < 5000; ++i) {
    churn = ev.Subscribe([] {});
    if (i % 97 == 0) ev.Raise();
  }
  churn.Reset();
  for (int t = 1; t <= 200; ++t) add(t);
  // Drop from both ends and the middle, the old survivor among them, checking each drop alone.
  const std::size_t order[] = {0, 200, 100, 1, 199, 50, 150, 2, 198, 101};
  std::size_t live = subs.size();
  for (std::size_t i : order) {
    subs[i].Reset();
    subs[i].Reset();  // a second reset does nothing
    tags[i] = -1;
    --live;
    ASSERT_EQ(ev.Count(), live) << "after dropping " << i;
    calls.clear();
    ev.Raise();
    std::vector<int> expected;
    for (int t : tags) {
      if (t >= 0) expected.push_back(t);
    }
    ASSERT_EQ(calls, expected) << "after dropping " << i;
  }
}

// A token whose handler was cleared away stays inert when later subscriptions take its place, and
// after rows have been taken and given back many times: resetting it removes nothing.
TEST(EventTest, ClearedTokensNeverRemoveTheHandlersThatCameAfter) {
  struct Case {
    const char* name;
    std::function<void(engine::Event<>&)> clear;
    int churn;  // subscriptions made and dropped (with raises) before the new ones
  };
  const Case cases[] = {
      {"cleared", [](engine::Event<>& ev) { ev.Clear(); }, 0},
      {"cleared inside a raise",
       [](engine::Event<>& ev) {
         engine::Subscription inner = ev.Subscribe([&ev] { ev.Clear(); });
         ev.Raise();
       },
       0},
      {"cleared, then churned", [](engine::Event<>& ev) { ev.Clear(); }, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Event<> ev;
    std::vector<int> calls;
    std::vector<engine::Subscription> old;
    for (int i = 0; i < 40; ++i) old.push_back(ev.Subscribe([&calls] { calls.push_back(-1); }));
    c.clear(ev);
    for (int i = 0; i < c.churn; ++i) {
      engine::Subscription s = ev.Subscribe([] {});
      if (i % 7 == 0) ev.Raise();
    }
    std::vector<engine::Subscription> fresh;
    for (int i = 0; i < 60; ++i) fresh.push_back(ev.Subscribe([&calls, i] { calls.push_back(i); }));
    for (auto& s : old) s.Reset();
    calls.clear();
    ev.Raise();
    std::vector<int> expected;
    for (int i = 0; i < 60; ++i) expected.push_back(i);
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(ev.Count(), 60u);
  }
}

TEST(EventTest, NestedRaiseAndClearInsideAHandler) {
  engine::Event<int> ev;
  std::vector<std::string> calls;
  engine::Subscription a, b, c;
  a = ev.Subscribe([&](int v) {
    calls.push_back(Tag("a", v));
    if (v == 1) ev.Raise(2);  // nested: sees every live handler, including c
  });
  b = ev.Subscribe([&](int v) {
    calls.push_back(Tag("b", v));
    if (v == 1) {
      ev.Clear();
      c = ev.Subscribe([&](int w) { calls.push_back(Tag("c", w)); });
    }
  });
  ev.Raise(1);
  EXPECT_THAT(calls, ElementsAre("a1", "a2", "b2", "b1"));
  EXPECT_EQ(ev.Count(), 1u);
  calls.clear();
  a.Reset();  // inert after Clear: must not remove c
  ev.Raise(3);
  EXPECT_THAT(calls, ElementsAre("c3"));
}

TEST(LogTest, SinksReceiveEveryLine) {
  engine::LogCapture capture;
  engine::Log::Milestone("milestone");
  engine::Log::Error("broken");
  engine::Log::Error("#### typed mark");
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0].first, engine::LogLevel::Info);
  EXPECT_EQ(capture.lines()[0].second, "#### milestone");
  EXPECT_EQ(capture.lines()[1].first, engine::LogLevel::Error);
  EXPECT_EQ(capture.lines()[1].second, "#### broken");
  EXPECT_EQ(capture.lines()[2].second, "#### typed mark");  // one mark, never two
}

}  // namespace

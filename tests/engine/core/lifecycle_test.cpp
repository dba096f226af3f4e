/*
 * Checks when the engine calls a component's hooks as objects are activated, disabled, reparented
 * and destroyed, and what application messages reach. The probes write "label:hook" entries to one
 * shared log, which Calls() gives whole and CallsOf() gives for a single label with the prefix
 * removed. Most tests build their objects inactive, label the probes, then activate and step
 * frames, because a probe on a live object wakes before its label can be set. Waking, enabling and
 * disabling show in the log at once, while Start and the updates need a Step, and so does a
 * destroy unless the runtime itself is shut down.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/testing.h"
#include "probe.h"

namespace coretest {
namespace {

using engine::GameObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LifecycleTest : public engine::testing::RuntimeFixture {
 protected:
  // The log is shared by the tests and outlives each fixture, so it is emptied here, before the
  // test body adds anything.
  LifecycleTest() { Calls().clear(); }

  // On an inactive object the label is in place before any hook runs.
  static Probe* AddProbe(GameObject* go, const std::string& label) {
    auto* p = go->AddComponent<Probe>();
    p->Label = label;
    return p;
  }
  // A new object starts out active, so it is switched off here, before the caller adds components.
  // Its own flag stays off until SetActive(true), even when its parent becomes active.
  static GameObject* Inactive(const std::string& name, engine::Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->SetActive(false);
    return go;
  }
};

TEST_F(LifecycleTest, HooksRunInOrderAcrossFrames) {
  GameObject* go = Inactive("A");
  AddProbe(go, "a");
  EXPECT_THAT(Calls(), IsEmpty()) << "an inactive object never wakes";

  go->SetActive(true);
  EXPECT_THAT(CallsOf("a"), ElementsAre("Awake", "OnEnable")) << "Awake and OnEnable run inside SetActive";

  // Two frames show that Start runs once, ahead of the first Update, and is not repeated in the
  // second frame.
  Step();
  Step();
  EXPECT_THAT(CallsOf("a"), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate", "Update", "LateUpdate"));

  engine::Destroy(go);
  EXPECT_EQ(CallsOf("a").back(), "LateUpdate") << "destroy waits for the end of the frame";
  Step();
  // The frame after the Destroy call still runs Update and LateUpdate in full; OnDisable and
  // OnDestroy follow at its end.
  EXPECT_THAT(CallsOf("a"), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate", "Update", "LateUpdate",
                                        "Update", "LateUpdate", "OnDisable", "OnDestroy"));
}

TEST_F(LifecycleTest, InactiveAuthoredChildWakesOnlyWhenActivated) {
  GameObject* parent = Inactive("Parent");
  GameObject* child = Inactive("Child", parent->transform());
  AddProbe(parent, "parent");
  AddProbe(child, "child");

  parent->SetActive(true);
  StepFrames(2);
  EXPECT_THAT(CallsOf("child"), IsEmpty());
  EXPECT_TRUE(parent->activeInHierarchy());
  EXPECT_FALSE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());

  child->SetActive(true);
  EXPECT_THAT(CallsOf("child"), ElementsAre("Awake", "OnEnable"));

  // Deactivating the parent disables the child too; reactivating re-enables without a second Awake.
  parent->SetActive(false);
  // activeSelf is the object's own flag and keeps its value; activeInHierarchy also depends on the
  // parents, so it alone turns false here.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  // The child was switched off and on before any frame ran with it active, so its Start was still
  // owed and comes after the second OnEnable.
  Step();
  EXPECT_THAT(CallsOf("child"),
              ElementsAre("Awake", "OnEnable", "OnDisable", "OnEnable", "Start", "Update", "LateUpdate"));
}

TEST_F(LifecycleTest, ComponentAddedAtRuntimeWakesAtOnceAndStartsNextFrame) {
  GameObject* go = GameObject::Create("Live");
  // Adds one probe in its first Update and copies the log right after, which separates what ran
  // inside AddComponent from what the rest of the frame did.
  struct Adder : engine::Component {
    void Update() override {
      if (added == nullptr) {
        added = gameObject()->AddComponent<Probe>();
        seenAfterAdd = Calls();
      }
    }
    Probe* added = nullptr;
    std::vector<std::string> seenAfterAdd;
  };
  auto* adder = go->AddComponent<Adder>();
  Step();
  ASSERT_NE(adder->added, nullptr);
  // Label is empty: the probe woke inside AddComponent, before the caller could set anything.
  EXPECT_THAT(adder->seenAfterAdd, ElementsAre(":Awake", ":OnEnable"));
  EXPECT_THAT(CallsOf(""), ElementsAre("Awake", "OnEnable")) << "no Update in the frame it was added";
  Step();
  EXPECT_THAT(CallsOf(""), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate"));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButStartsOnlyOnceEnabled) {
  GameObject* go = Inactive("A");
  Probe* p = AddProbe(go, "p");
  p->SetEnabled(false);
  go->SetActive(true);
  // Awake follows the object's activation and ignores the component's own flag; OnEnable, Start
  // and the updates wait for that flag, however many frames pass.
  StepFrames(2);
  EXPECT_THAT(CallsOf("p"), ElementsAre("Awake"));
  EXPECT_FALSE(p->isActiveAndEnabled());

  p->SetEnabled(true);
  Step();
  // Toggling between two frames runs OnDisable and OnEnable at once, but Start is not repeated
  // because it already ran in the frame before.
  p->SetEnabled(false);
  p->SetEnabled(true);
  Step();
  EXPECT_THAT(CallsOf("p"), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate", "OnDisable", "OnEnable",
                                        "Update", "LateUpdate"));
}

TEST_F(LifecycleTest, DestroyIsDeferredAndChildrenGoToo) {
  GameObject* parent = Inactive("P");
  GameObject* child = Inactive("C", parent->transform());
  // The child's own flag is on, yet it stays asleep under the inactive parent. Both probes can be
  // labelled first and then wake together when the parent is activated.
  child->SetActive(true);
  AddProbe(parent, "parent");
  AddProbe(child, "child");
  parent->SetActive(true);
  // This frame gets Awake, OnEnable and Start out of the way, so that the cleared log holds just
  // the frame in which the destroy happens.
  Step();
  Calls().clear();

  // Destroyed in Update of another object: it still gets its LateUpdate this frame.
  struct Killer : engine::Component {
    GameObject* victim = nullptr;
    void Update() override { engine::Destroy(victim); }
  };
  GameObject::Create("K")->AddComponent<Killer>()->victim = parent;
  // These references do not keep their targets alive; they are there to be asked afterwards, when
  // the raw pointers must no longer be used.
  engine::Ref<GameObject> parentRef(parent);
  engine::Ref<Probe> childProbe(child->GetComponent<Probe>());

  Step();
  EXPECT_THAT(CallsOf("parent"), ElementsAre("Update", "LateUpdate", "OnDisable", "OnDestroy"));
  EXPECT_THAT(CallsOf("child"), ElementsAre("Update", "LateUpdate", "OnDisable", "OnDestroy"));
  // Every OnDisable of the subtree comes before any OnDestroy.
  EXPECT_THAT(Calls(), ElementsAre("parent:Update", "child:Update", "parent:LateUpdate", "child:LateUpdate",
                                   "parent:OnDisable", "child:OnDisable", "parent:OnDestroy", "child:OnDestroy"));
  EXPECT_FALSE(parentRef.alive());
  EXPECT_FALSE(childProbe.alive());
  EXPECT_EQ(engine::SceneManager::GetActiveScene().rootCount(), 1) << "only the killer is left";
}

// OnDestroy is paired with Awake: a component that was destroyed before its object was ever
// activated gets neither, and no OnDisable either.
TEST_F(LifecycleTest, ObjectThatNeverWokeGetsNoOnDestroy) {
  GameObject* go = Inactive("Sleeper");
  AddProbe(go, "sleeper");
  engine::Destroy(go);
  Step();
  EXPECT_THAT(Calls(), IsEmpty());
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObject) {
  GameObject* go = Inactive("A");
  Probe* p = AddProbe(go, "p");
  AddProbe(go, "q");
  go->SetActive(true);
  // Destroying a component leaves its object and the other probe in place. Until the end of the
  // frame p is still found by lookups, hence the count of 2, and it even gets its first Start.
  engine::Destroy(p);
  EXPECT_EQ(go->GetComponents<Probe>().size(), 2u);
  Step();
  EXPECT_EQ(go->GetComponents<Probe>().size(), 1u);
  EXPECT_EQ(go->GetComponent<Probe>()->Label, "q");
  EXPECT_THAT(CallsOf("p"),
              ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate", "OnDisable", "OnDestroy"));
}

TEST_F(LifecycleTest, AwakeSeesActiveChildren) {
  GameObject* parent = Inactive("P");
  AddProbe(parent, "parent");
  // C1 is active itself but sleeps under the inactive parent, so its probe can still be labelled
  // before it wakes.
  AddProbe(GameObject::Create("C1", parent->transform()), "c1");
  Inactive("C2", parent->transform());
  AddProbe(parent->transform()->Find("C2")->gameObject(), "c2");
  parent->SetActive(true);
  // The parent's Awake already finds C1's probe, though the whole subtree is only now being
  // activated. C2 is switched off itself and is not counted: 1 + 1 = 2.
  EXPECT_EQ(parent->GetComponent<Probe>()->childProbesSeenInAwake, 2) << "itself and the active child";
}

TEST_F(LifecycleTest, ShutdownDisablesAndDestroysEverything) {
  GameObject* go = Inactive("A");
  AddProbe(go, "a");
  go->SetActive(true);
  // No frame has run, so there is no Start in the list, but a component that woke still gets its
  // OnDisable and OnDestroy when the runtime ends.
  DestroyRuntime();
  EXPECT_THAT(CallsOf("a"), ElementsAre("Awake", "OnEnable", "OnDisable", "OnDestroy"));
}

TEST_F(LifecycleTest, ReparentingUnderInactiveParentDisables) {
  GameObject* off = Inactive("Off");
  GameObject* go = Inactive("A");
  AddProbe(go, "a");
  go->SetActive(true);
  // Reparenting changes the active state at once, without a Step. The object's own flag stays on,
  // so moving it back to the root enables it again with no second Awake.
  go->transform()->SetParent(off->transform());
  EXPECT_FALSE(go->activeInHierarchy());
  go->transform()->SetParent(nullptr);
  EXPECT_TRUE(go->activeInHierarchy());
  EXPECT_THAT(CallsOf("a"), ElementsAre("Awake", "OnEnable", "OnDisable", "OnEnable"));
}

TEST_F(LifecycleTest, DelayedDestroyUsesGameTime) {
  GameObject* go = GameObject::Create("A");
  engine::Ref<GameObject> ref(go);
  engine::Destroy(go, 0.5f);
  // At the default step, 29 frames fall short of the half second and 31 go past it. The 30th lands
  // close to the due time and is left unchecked, so rounding cannot decide the result.
  StepFrames(29);
  EXPECT_TRUE(ref.alive());
  StepFrames(2);
  EXPECT_FALSE(ref.alive());
}

// Destroys that fall due in the same frame run in the order they were asked for, whatever their
// delays, and a far-off one keeps waiting among many.
TEST_F(LifecycleTest, DueDestroysRunInTheOrderAskedAndLaterOnesWait) {
  // These objects are live, so Awake and OnEnable are logged under an empty label. The test reads
  // just the OnDestroy entries, which come after the label is set.
  auto make = [](const std::string& label) {
    GameObject* go = GameObject::Create(label);
    AddProbe(go, label);
    return go;
  };
  GameObject* far = make("far");
  engine::Destroy(far, 100.0f);
  // The fillers fall due from 50 to 99 seconds, between the near destroys and the far one. They
  // carry no probe, so they add nothing to the log.
  for (int i = 0; i < 50; ++i) engine::Destroy(GameObject::Create("filler"), 50.0f + static_cast<float>(i));
  engine::Destroy(make("b"), 0.2f);
  engine::Destroy(make("a"), 0.1f);
  engine::Destroy(make("c"), 0.2f);
  engine::Destroy(make("d"));  // asked last; one long frame makes all four due together
  Calls().clear();
  // Half a second covers the delays of 0.2, 0.1 and 0.2 and the destroy without one. Sorting by
  // due time would put "a" before "b"; the order asked for keeps "b" first.
  Step(0.5f);
  std::vector<std::string> order;
  for (const auto& call : Calls()) {
    // Cuts an entry such as "b:OnDestroy" at the colon, leaving the label "b".
    if (call.find(":OnDestroy") != std::string::npos) order.push_back(call.substr(0, call.find(':')));
  }
  EXPECT_THAT(order, ElementsAre("b", "a", "c", "d"));
  engine::Ref<GameObject> farRef(far);
  // Together with the long frame this makes 99.5 seconds, just short of the 100 asked for; the
  // next 1.1 bring it to 100.6 and past the due time.
  StepSeconds(99.0);
  EXPECT_TRUE(farRef.alive());
  StepSeconds(1.1);
  EXPECT_FALSE(farRef.alive());
}

TEST_F(LifecycleTest, ApplicationMessagesReachActiveEnabledComponents) {
  // Keeps its own list instead of using the shared log, so the three instances can be compared
  // without labels.
  struct Listener : engine::Component {
    std::vector<std::string> got;
    void OnApplicationPause(bool p) override { got.push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { got.push_back(f ? "focus" : "blur"); }
    void OnApplicationQuit() override { got.push_back("quit"); }
  };
  auto* on = GameObject::Create("On")->AddComponent<Listener>();
  GameObject* offObject = GameObject::Create("Off");
  auto* off = offObject->AddComponent<Listener>();
  offObject->SetActive(false);
  auto* disabled = GameObject::Create("Disabled")->AddComponent<Listener>();
  disabled->SetEnabled(false);

  // The messages arrive inside these calls, with no Step in between. An inactive object and a
  // disabled component are both passed over, even for quit.
  runtime().SendApplicationPause(true);
  runtime().SendApplicationFocus(false);
  runtime().SendApplicationQuit();
  EXPECT_THAT(on->got, ElementsAre("pause", "blur", "quit"));
  EXPECT_THAT(off->got, IsEmpty());
  EXPECT_THAT(disabled->got, IsEmpty());
}

}  // namespace
}  // namespace coretest

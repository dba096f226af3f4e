/*
 * Checks ray casts, trigger events and kept world shapes against distances and event lists worked
 * out by hand or, with many colliders, by testing each one for overlap. The fixture's Box helper
 * builds a scene, a test then reads it through Physics::Raycast or bounds(), or runs steps, and
 * compares the results. TriggerLog sits on an object and turns the calls it hears into strings, so
 * both the set of events and their order are compared. Several tables run on one scene that
 * carries over from row to row, so their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/world/physics.h"
#include "engine/world/testing.h"

namespace engine {
namespace {

class PhysicsTest : public testing::WorldFixture {
 protected:
  // The time scale is set through a static call and one test turns it to 0. Putting it back here,
  // and not only at the end of that test, also covers a test that stops early.
  ~PhysicsTest() override { Time::SetTimeScale(1.0f); }

  // The new object has no parent and no scale set, so the box spans pos plus and minus size / 2 in
  // world units. The order of the Box calls in a test is part of its expected result, because
  // events are compared in creation order.
  BoxCollider* Box(const char* name, const char* layer, glm::vec3 pos, glm::vec3 size, bool trigger = false) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(pos);
    auto* c = go->AddComponent<BoxCollider>();
    c->SetSize(size);
    c->SetTrigger(trigger);
    return c;
  }
};

TEST_F(PhysicsTest, RayCastsHitTheNearestBoxOnTheMaskedLayers) {
  // The ray starts at y = 20 and the tops lie at 0 (ground), 3 (crate), 6 (far) and 10 (zone),
  // which gives the distances 20, 17, 14 and 10. Despite its name, Far is met before the crate.
  BoxCollider* ground = Box("Ground", "Ground", {0, -0.5f, 0}, {100, 1, 100});
  BoxCollider* crate = Box("Crate", "Default", {0, 2, 0}, {2, 2, 2});
  BoxCollider* far = Box("Far", "Buildings", {0, 5, 0}, {2, 2, 2});
  Box("Zone", "Default", {0, 8, 0}, {4, 4, 4}, /*trigger*/ true);

  Ray down({0, 20, 0}, kVecDown);
  // A negative distance means that no hit is expected, and a null collider means that its identity
  // is not checked. The row asking for triggers uses the null because the zone's pointer is not
  // kept; its distance of 10 already tells the zone from the others.
  struct Case {
    const char* name;
    LayerMask mask;
    float maxDistance;
    QueryTriggers triggers;
    Collider* expected;
    float distance;
  } cases[] = {
      {"all layers, triggers ignored", LayerMask::All(), 100, QueryTriggers::Ignore, far, 14},
      {"ground only", LayerMask::GetMask({"Ground"}), 100, QueryTriggers::Ignore, ground, 20},
      {"default only", LayerMask::GetMask({"Default"}), 100, QueryTriggers::Ignore, crate, 17},
      {"triggers asked for", LayerMask::All(), 100, QueryTriggers::Collide, nullptr, 10},
      {"too short", LayerMask::GetMask({"Ground"}), 19.5f, QueryTriggers::Ignore, nullptr, -1},
      {"two layers", LayerMask::GetMask({"Ground", "Default"}), 100, QueryTriggers::Ignore, crate, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    bool found = Physics::Raycast(down, hit, c.maxDistance, c.mask, c.triggers);
    EXPECT_EQ(found, c.distance >= 0);
    if (!found) continue;
    if (c.expected) {
      EXPECT_EQ(hit.collider, c.expected);
    }
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_NEAR(hit.point.y, 20.0f - c.distance, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
  }
  // With the trigger argument left out the zone is passed over, so three of the four boxes come
  // back, nearest first.
  auto all = Physics::RaycastAll(down, 100, LayerMask::All());
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider, far);
  EXPECT_EQ(all[2].collider, ground);
}

TEST_F(PhysicsTest, RotatedScaledBoxesAndSpheresGiveWorldDistances) {
  BoxCollider* box = Box("Rotated", "Default", {10, 0, 0}, {1, 1, 1});
  // The box becomes 4 x 2 x 2, and after the turn 2 wide along x and 4 along z. Its near faces are
  // then z = -2, which is 18 from z = -20, and x = 10 - 1 = 9.
  box->transform()->SetLocalScale({4, 2, 2});
  box->transform()->SetEulerAngles({0, 90, 0});  // its 4-unit x now runs along world z
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({10, 0, -20}, kVecForward, hit));
  EXPECT_NEAR(hit.distance, 18.0f, 1e-4f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, kVecRight, hit));
  EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);

  GameObject* ball = GameObject::Create("Ball");
  ball->transform()->SetPosition({0, 0, 30});
  ball->transform()->SetLocalScale({2, 2, 2});
  // The radius is scaled with the object: 1.5 * 2 = 3, so the ball begins at z = 27, 7 away from
  // the ray's start at z = 20.
  ball->AddComponent<SphereCollider>()->SetRadius(1.5f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 20}, kVecForward, hit));
  EXPECT_NEAR(hit.distance, 7.0f, 1e-4f);
  // A ray that starts inside a collider does not hit it.
  EXPECT_FALSE(Physics::Raycast({0, 0, 30}, kVecForward, hit, 5.0f));
}

TEST_F(PhysicsTest, RayCastEdgeCasesAgainstABox) {
  BoxCollider* box = Box("Box", "Default", {0, 0, 0}, {2, 2, 2});  // spans -1 .. 1 on each axis
  // Directions need not have unit length, but distances are in world units. In the diagonal row z
  // reaches the box's slab after 3.5 times the direction and x only after 4, so the ray enters
  // through the x face at (-1, 0, -0.5), 4 * sqrt(2) away.
  struct Case {
    const char* name;
    glm::vec3 origin, direction;
    float maxDistance;
    float distance;  // < 0: no hit
    glm::vec3 normal;
  } cases[] = {
      {"straight at a face", {0, 0, -5}, kVecForward, 100, 4, {0, 0, -1}},
      {"parallel to two faces, inside their slab", {0.5f, -0.5f, -5}, kVecForward, 100, 4, {0, 0, -1}},
      {"parallel to a face, just outside it", {1.01f, 0, -5}, kVecForward, 100, -1, {}},
      {"pointing away", {0, 0, -5}, kVecBack, 100, -1, {}},
      {"exactly as long as needed", {0, 0, -5}, kVecForward, 4, 4, {0, 0, -1}},
      {"a little too short", {0, 0, -5}, kVecForward, 3.99f, -1, {}},
      {"diagonal, entering through a side face",
       {-5, 0, -4.5f},
       glm::vec3(1, 0, 1),
       100,
       4 * std::sqrt(2.0f),
       {-1, 0, 0}},
      {"starting inside", {0, 0, 0}, kVecForward, 100, -1, {}},
      {"starting inside, pointing out through a face", {0, 0.9f, 0}, kVecUp, 100, -1, {}},
      {"zero direction outside", {0, 0, -5}, {0, 0, 0}, 100, -1, {}},
      {"zero direction inside", {0, 0, 0}, {0, 0, 0}, 100, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    bool found = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance);
    // The Ray form must agree with the origin-and-direction form.
    RaycastHit viaRay;
    EXPECT_EQ(Physics::Raycast(Ray(c.origin, c.direction), viaRay, c.maxDistance), found);
    // A mismatch ends the test here, because the checks below read the hit and normalize the
    // direction, which is zero in two of the no-hit rows.
    ASSERT_EQ(found, c.distance >= 0);
    if (!found) continue;
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.direction) * c.distance)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(hit.normal - c.normal), 0.0f, 1e-5f);
  }
  // The ground plane: a ray parallel to it never meets it.
  float enter = -1;
  EXPECT_FALSE(GroundPlane().Raycast(Ray({0, 1, 0}, kVecForward), enter));
  // Falling 1 in y while moving 1 in z, the ray meets the plane at (0, 0, 1). The result is the
  // length sqrt(2), not the factor 1 on the direction as given.
  EXPECT_TRUE(GroundPlane().Raycast(Ray({0, 1, 0}, glm::vec3(0, -1, 1)), enter));
  EXPECT_NEAR(enter, std::sqrt(2.0f), 1e-5f);
}

TEST_F(PhysicsTest, CollidersOfInactiveObjectsTakeNoPart) {
  BoxCollider* box = Box("Box", "Default", {0, 0, 5}, {1, 1, 1});
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, kVecForward, hit));
  box->gameObject()->SetActive(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, kVecForward, hit));
  // The object is activated again first, so that the miss below can come only from the disabled
  // collider.
  box->gameObject()->SetActive(true);
  box->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, kVecForward, hit));
}

// Records what a trigger's object hears.
class TriggerLog final : public Component, public ITriggerHandler {
 public:
  void OnTriggerEnter(Collider& o) override { events.push_back("enter " + o.gameObject()->name()); }
  void OnTriggerStay(Collider& o) override {
    events.push_back("stay " + o.gameObject()->name());
    // Runs after the event is stored, so the "stay" is in the list even when the handler
    // deactivates or moves the collider. The check is needed because calling an empty
    // std::function throws.
    if (onStay) onStay(o);
  }
  void OnTriggerExit(Collider& o) override { events.push_back("exit " + o.gameObject()->name()); }
  std::vector<std::string> events;
  std::function<void(Collider&)> onStay;
};

// Enter and the first stay come in the same step, so two steps inside give one enter and two
// stays. The step that finds the item gone gives the exit without a stay, and the one after it
// gives nothing.
TEST_F(PhysicsTest, TriggersReportEnterStayExitPerPhysicsStep) {
  BoxCollider* zone = Box("Zone", "Default", {0, 0, 0}, {2, 2, 2}, true);
  auto* log = zone->gameObject()->AddComponent<TriggerLog>();
  BoxCollider* item = Box("Item", "Default", {5, 0, 0}, {0.5f, 0.5f, 0.5f});

  Physics::Step(0.02f);
  EXPECT_TRUE(log->events.empty());
  item->transform()->SetPosition({0.5f, 0, 0});
  Physics::Step(0.02f);
  Physics::Step(0.02f);
  item->transform()->SetPosition({5, 0, 0});
  Physics::Step(0.02f);
  Physics::Step(0.02f);
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter Item", "stay Item", "stay Item", "exit Item"}));

  // Leaving by deactivation (a despawn) drops out without an exit.
  log->events.clear();
  item->transform()->SetPosition({0, 0, 0});
  Physics::Step(0.02f);
  item->gameObject()->SetActive(false);
  Physics::Step(0.02f);
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter Item", "stay Item"}));
}

TEST_F(PhysicsTest, AHandlerMayDeactivateWhatItFindsAndStepsFollowGameTime) {
  BoxCollider* zone = Box("Storage", "Default", {0, 0, 0}, {4, 4, 4}, true);
  auto* log = zone->gameObject()->AddComponent<TriggerLog>();
  // Each collider is switched off during its own first stay. The others must still get theirs in
  // that step, and as deactivation gives no exit, the list stays at one enter and one stay each
  // however many steps follow.
  log->onStay = [](Collider& o) { o.gameObject()->SetActive(false); };
  Box("A", "Default", {0, 0, 0}, {1, 1, 1});
  Box("B", "Default", {1, 0, 0}, {1, 1, 1});
  // The radius is left at its default of 0.5. With its centre at y = 1.9, just under the zone's
  // top at 2, the sphere overlaps the zone.
  SphereCollider* c = GameObject::Create("C")->AddComponent<SphereCollider>();
  c->transform()->SetPosition({0, 1.9f, 0});

  Time::SetTimeScale(0.0f);
  StepSeconds(1.0);
  EXPECT_TRUE(log->events.empty());  // no physics steps at time scale 0
  Time::SetTimeScale(1.0f);
  Step();
  StepSeconds(0.1);
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter A", "enter B", "enter C", "stay A", "stay B", "stay C"}));
}

// Among many colliders of mixed sizes (one much larger), each trigger hears exactly the
// colliders that overlap it, in creation order; a handler that moves a collider into the next
// trigger is seen by that trigger in the same step.
TEST_F(PhysicsTest, TriggersAmongManyCollidersHearExactlyTheirOverlaps) {
  std::vector<TriggerLog*> logs;
  for (int t = 0; t < 6; ++t) {
    BoxCollider* zone = Box(("Z" + std::to_string(t)).c_str(), "Default", {t * 20.0f, 0, 0}, {3, 3, 3}, true);
    logs.push_back(zone->gameObject()->AddComponent<TriggerLog>());
  }
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("B" + std::to_string(i));
    // Lays out five rows of 60: x runs from -1 to 117 by 2, z from -3 to 3 by 1.5, and the widths
    // cycle through 0.5, 1.5 and 2.5. For i = 130, x is 19, z is 0 and the width 1.5, so the box
    // spans 18.25 to 19.75 and overlaps Z1, which spans 18.5 to 21.5.
    const float x = static_cast<float>(i % 60) * 2.0f - 1.0f, z = static_cast<float>(i / 60) * 1.5f - 3.0f;
    Box(names.back().c_str(), "Default", {x, 0, z}, {0.5f + static_cast<float>(i % 3), 1, 0.5f});
  }
  // Spans x from -2 to 22 and y from -1.7 to -0.7, while the zones reach down to -1.5, so both Z0
  // and Z1 overlap it. Its stay in Z0 is what sends the mover to Z1.
  Box("Floor", "Default", {10, -1.2f, 0}, {24, 1, 6});
  BoxCollider* mover = Box("Mover", "Default", {500, 0, 0}, {0.5f, 0.5f, 0.5f});
  logs[0]->onStay = [mover](Collider& o) {
    if (o.gameObject()->name() == "Floor") mover->transform()->SetPosition({20, 0, 0});
  };
  Physics::Step(0.02f);
  for (std::size_t t = 0; t < logs.size(); ++t) {
    SCOPED_TRACE(t);
    std::vector<std::string> expected;
    const auto* zone = logs[t]->GetComponent<BoxCollider>();
    // The expected list is built after the step, from where the colliders ended up. That is valid
    // although the mover moved during the step: it overlaps Z0 neither before nor after, and it
    // arrives before Z1 has its turn.
    for (Collider* c : Physics::colliders()) {
      if (c->isTrigger() || !Physics::Overlaps(*zone, *c)) continue;
      expected.push_back("enter " + c->gameObject()->name());
    }
    if (t == 1) {
      EXPECT_NE(std::find(expected.begin(), expected.end(), "enter Mover"), expected.end());
    }
    std::vector<std::string> entered;
    // The log holds stays too, so only entries that begin with "enter " are compared.
    for (const auto& e : logs[t]->events) {
      if (e.rfind("enter ", 0) == 0) entered.push_back(e);
    }
    EXPECT_EQ(entered, expected);
  }
}

// World shapes are kept between reads: every way of moving or reshaping a collider is seen by the
// next read, whether it moves the collider's own transform, an ancestor, or the shape itself.
TEST_F(PhysicsTest, KeptWorldShapesFollowEveryMoveAndShapeChange) {
  GameObject* parent = GameObject::Create("Parent");
  GameObject* other = GameObject::Create("Other");
  other->transform()->SetPosition({0, 0, 50});
  BoxCollider* box = Box("Box", "Default", {0, 0, 0}, {2, 2, 2});
  box->transform()->SetParent(parent->transform());
  SphereCollider* ball = GameObject::Create("Ball", parent->transform())->AddComponent<SphereCollider>();
  struct Case {
    const char* what;
    std::function<void()> act;
    glm::vec3 boxCenter, boxExtents, ballCenter;
    float ballRadius;
  };
  // Each row starts from what the row before left behind. Extents are half sizes. Reparenting with
  // false keeps the local values, so the box's local (5, 0, 0) lands at (5, 0, 50) under Other and
  // loses the doubled scale of its former parent.
  const std::vector<Case> cases = {
      {"own move",
       [&] {
         box->transform()->SetPosition({5, 0, 0});
       },
       {5, 0, 0},
       {1, 1, 1},
       {0, 0, 0},
       0.5f},
      {"parent move",
       [&] {
         parent->transform()->SetPosition({0, 3, 0});
       },
       {5, 3, 0},
       {1, 1, 1},
       {0, 3, 0},
       0.5f},
      {"parent scale",
       [&] {
         parent->transform()->SetLocalScale({2, 2, 2});
       },
       {10, 3, 0},
       {2, 2, 2},
       {0, 3, 0},
       1.0f},
      {"parent turn",
       [&] {
         // A quarter turn about y takes +x to -z. The box's local offset of 5, doubled by the
         // parent's scale, becomes (0, 0, -10) from the parent at (0, 3, 0). The extents do not
         // change because the box is a cube.
         parent->transform()->SetRotation(EulerToQuat({0, 90, 0}));
       },
       {0, 3, -10},
       {2, 2, 2},
       {0, 3, 0},
       1.0f},
      {"reparent",
       [&] { box->transform()->SetParent(other->transform(), false); },
       {5, 0, 50},
       {1, 1, 1},
       {0, 3, 0},
       1.0f},
      {"size and centre",
       [&] {
         box->SetSize({4, 2, 2});
         box->SetCenter({0, 1, 0});
         // The ball is still under the scaled and turned parent: the radius 2 becomes 4, and the
         // centre offset (1, 0, 0) becomes (0, 0, -2), which puts it at (0, 3, -2).
         ball->SetRadius(2.0f);
         ball->SetCenter({1, 0, 0});
       },
       {5, 1, 50},
       {2, 1, 1},
       {0, 3, -2},
       4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)box->bounds();  // read before the change, so a kept shape would be stale
    (void)ball->bounds();
    c.act();
    const Bounds b = box->bounds();
    EXPECT_NEAR(glm::length(b.center - c.boxCenter), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(b.extents - c.boxExtents), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(box->worldBox().center - c.boxCenter), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(ball->worldCenter() - c.ballCenter), 0.0f, 1e-4f);
    EXPECT_NEAR(ball->worldRadius(), c.ballRadius, 1e-5f);
    EXPECT_NEAR(ball->bounds().extents.x, c.ballRadius, 1e-5f);
  }
}

// A ground much wider than everything else stays in every trigger's view without making the
// broad phase look at every collider; a handler that moves a collider, reshapes one or turns a
// trigger into a solid collider is seen by the next trigger of the same step.
TEST_F(PhysicsTest, TriggersSeeTheGroundAndWhatHandlersChangeWithinAStep) {
  Box("Ground", "Default", {0, -0.5f, 0}, {720, 1, 640});
  BoxCollider* first = Box("First", "Default", {0, 0, 0}, {2, 2, 2}, true);
  BoxCollider* second = Box("Second", "Default", {30, 0, 0}, {2, 2, 2}, true);
  BoxCollider* third = Box("Third", "Default", {60, 0, 0}, {2, 2, 2}, true);
  auto* firstLog = first->gameObject()->AddComponent<TriggerLog>();
  auto* secondLog = second->gameObject()->AddComponent<TriggerLog>();
  auto* thirdLog = third->gameObject()->AddComponent<TriggerLog>();
  for (int i = 0; i < 200; ++i)
    Box(("Crate" + std::to_string(i)).c_str(), "Default", {i * 3.0f + 100, 0, 0}, {1, 1, 1});
  BoxCollider* mover = Box("Mover", "Default", {0, 5, 0}, {0.5f, 0.5f, 0.5f});
  // Spans 32.75 to 33.25, clear of Second, which ends at 31. Widened to 6 by the handler it spans
  // 30 to 36 and overlaps without having moved.
  BoxCollider* grower = Box("Grower", "Default", {33, 0, 0}, {0.5f, 0.5f, 0.5f});
  // Lies within Third from the start, but as a trigger it is not reported to it. Once made solid
  // it is heard as an enter.
  BoxCollider* flag = Box("Flag", "Default", {60, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
  int steps = 0;
  firstLog->onStay = [&](Collider& o) {
    // The first step only lets the triggers meet the ground. In the second, waiting for the
    // ground's stay makes the change while First has its turn, ahead of Second and Third.
    if (o.gameObject()->name() != "Ground" || steps != 1) return;
    mover->transform()->SetPosition({30, 0, 0});
    grower->SetSize({6, 1, 1});
    flag->SetTrigger(false);
  };
  Physics::Step(0.02f);
  EXPECT_EQ(firstLog->events, (std::vector<std::string>{"enter Ground", "stay Ground"}));
  EXPECT_EQ(secondLog->events, (std::vector<std::string>{"enter Ground", "stay Ground"}));
  EXPECT_EQ(thirdLog->events, (std::vector<std::string>{"enter Ground", "stay Ground"}));
  ++steps;
  secondLog->events.clear();
  thirdLog->events.clear();
  Physics::Step(0.02f);
  // Enters come before stays, and each group is in creation order. The ground was already inside
  // at the step before, so it has only a stay.
  EXPECT_EQ(secondLog->events,
            (std::vector<std::string>{"enter Mover", "enter Grower", "stay Ground", "stay Mover", "stay Grower"}));
  EXPECT_EQ(thirdLog->events, (std::vector<std::string>{"enter Flag", "stay Ground", "stay Flag"}));
}

// The broad phase is kept from step to step while only other objects move; each way a solid
// collider can come to or leave a trigger between steps is still heard at the next step.
TEST_F(PhysicsTest, TriggersHearWhatChangedBetweenStepsWhileOtherObjectsMove) {
  Box("Ground", "Default", {0, -0.5f, 0}, {720, 1, 640});
  BoxCollider* zone = Box("Zone", "Default", {0, 0, 0}, {2, 2, 2}, true);
  auto* log = zone->gameObject()->AddComponent<TriggerLog>();
  for (int i = 0; i < 50; ++i) Box(("Crate" + std::to_string(i)).c_str(), "Default", {i * 3.0f + 40, 0, 0}, {1, 1, 1});
  GameObject* drifter = GameObject::Create("Drifter");  // moves every step, no collider
  GameObject* cart = GameObject::Create("Cart");
  cart->transform()->SetPosition({-30, 0, 0});
  BoxCollider* load = Box("Load", "Default", {-29, 0, 0}, {0.5f, 0.5f, 0.5f});  // one to the cart's side
  // The world pose is kept here, which gives the load a local offset of (1, 0, 0). The rows rely
  // on it: with the cart at x = -1 the load sits at 0, at scale 10 it sits at 9, and after a half
  // turn at -2, outside the zone's -1 to 1.
  load->transform()->SetParent(cart->transform());
  BoxCollider* loose = Box("Loose", "Default", {0, 0, 30}, {0.5f, 0.5f, 0.5f});
  BoxCollider* late = nullptr;
  float drift = 0.0f;
  // Runs one step and returns what it added to the log. The log is emptied before the change, so a
  // call made by the change itself would show up too. The drifter moves each time, so even the row
  // that changes nothing has a moving object. The ground's stay comes at every step and is
  // dropped.
  auto stepWith = [&](const std::function<void()>& change) {
    log->events.clear();
    change();
    drifter->transform()->SetPosition({drift += 1.0f, 0, 0});
    Physics::Step(0.02f);
    std::vector<std::string> heard;
    for (const auto& e : log->events)
      if (e != "stay Ground") heard.push_back(e);
    return heard;
  };
  using Events = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void()> change;
    Events heard;
  };
  // Rows build on each other, and exits follow the stays. Becoming a trigger gives an exit, while
  // being deactivated or destroyed does not. The destroying row has to stay last, since late
  // points to a dead object after it.
  const std::vector<Case> cases = {
      {"nothing", [] {}, {}},
      {"parent moved in",
       [&] {
         cart->transform()->SetPosition({-1, 0, 0});
       },
       {"enter Load", "stay Load"}},
      {"own move in",
       [&] {
         loose->transform()->SetPosition({0.5f, 0, 0});
       },
       {"enter Loose", "stay Load", "stay Loose"}},
      {"parent scaled out",
       [&] {
         cart->transform()->SetLocalScale({10, 10, 10});
       },
       {"stay Loose", "exit Load"}},
      {"parent scaled back",
       [&] {
         cart->transform()->SetLocalScale({1, 1, 1});
       },
       {"enter Load", "stay Load", "stay Loose"}},
      {"parent turned",
       [&] {
         cart->transform()->SetRotation(EulerToQuat({0, 180, 0}));
       },
       {"stay Loose", "exit Load"}},
      {"joined inside",
       [&] {
         late = Box("Late", "Default", {-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f});
       },
       {"enter Late", "stay Loose", "stay Late"}},
      {"reshaped away",
       [&] {
         loose->SetSize({0.1f, 0.1f, 0.1f});
         loose->SetCenter({0, 0, 20});
       },
       {"stay Late", "exit Loose"}},
      {"made a trigger", [&] { late->SetTrigger(true); }, {"exit Late"}},
      {"made solid again", [&] { late->SetTrigger(false); }, {"enter Late", "stay Late"}},
      {"deactivated", [&] { late->gameObject()->SetActive(false); }, {}},
      {"activated", [&] { late->gameObject()->SetActive(true); }, {"enter Late", "stay Late"}},
      {"destroyed", [&] { DestroyImmediate(late->gameObject()); }, {}},
  };
  // Takes in the ground's enter, which the filter does not drop and which would otherwise appear
  // in the first row.
  stepWith([] {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stepWith(c.change), c.heard);
  }
}

// Far from the origin (where the grid's rounding margins are widest) a collider whose box only
// touches a trigger's, at a cell edge, on either side or at a corner, is heard; one a hair further
// is not. Every width is 1 or 2, so the cells are 2 wide and these faces lie on cell edges.
TEST_F(PhysicsTest, TriggersFarOutHearCollidersTouchingThemAtCellEdges) {
  // Puts the trigger's faces at x = 100000 and 100002 and at z = -50002 and -50000, all multiples
  // of the cell width 2.
  const glm::vec3 at{100001.0f, 0.0f, -50001.0f};
  BoxCollider* zone = Box("Zone", "Default", at, {2, 2, 2}, true);
  auto* log = zone->gameObject()->AddComponent<TriggerLog>();
  for (int i = 0; i < 20; ++i) Box("Filler", "Default", {i * 5.0f, 0, 0}, {1, 1, 1});
  struct Case {
    const char* name;
    glm::vec3 offset;  // of a unit box's centre from the trigger's
    bool heard;
  };
  // At -1.5 the unit box spans x from 99999 to 100000 and shares just a face with the trigger.
  // Floats near 100000 are 1/128 apart, so the gap of 0.016 is about two such steps and survives
  // rounding; a much smaller one could vanish.
  const Case cases[] = {
      {"left face", {-1.5f, 0, 0}, true},
      {"right face", {1.5f, 0, 0}, true},
      {"near face", {0, 0, -1.5f}, true},
      {"far face", {0, 0, 1.5f}, true},
      {"corner", {1.5f, 0, 1.5f}, true},
      {"left, apart", {-1.5f - 0.016f, 0, 0}, false},
      {"right, apart", {1.5f + 0.016f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxCollider* other = Box("Other", "Default", at + c.offset, {1, 1, 1});
    log->events.clear();
    Physics::Step(0.02f);
    EXPECT_EQ(Physics::Overlaps(*zone, *other), c.heard);
    EXPECT_EQ(log->events,
              c.heard ? (std::vector<std::string>{"enter Other", "stay Other"}) : std::vector<std::string>{});
    // Removed before the next row, which would otherwise hear this box as well as its own.
    DestroyImmediate(other->gameObject());
  }
}

// A handler may change a trigger that is looked at later in the same step: that trigger is then
// taken as it stands, so one gone, disabled, deactivated or made solid hears nothing, one that is
// back hears its overlaps, and one that joined meanwhile waits for the next step.
TEST_F(PhysicsTest, TriggersAHandlerChangesWithinAStepAreTakenAsTheyStand) {
  using Events = std::vector<std::string>;
  // Both lists are what the solid item inside Second hears: thisStep in the step in which First's
  // handler makes the change, nextStep in the one after, when nothing more is changed.
  struct Case {
    const char* what;
    std::function<void(BoxCollider* second)> change;
    Events thisStep, nextStep;
  };
  const Events heard = {"enter Second", "stay Second"}, stays = {"stay Second"};
  const Case cases[] = {
      {"nothing", [](BoxCollider*) {}, heard, stays},
      {"disabled", [](BoxCollider* s) { s->SetEnabled(false); }, {}, {}},
      {"deactivated", [](BoxCollider* s) { s->gameObject()->SetActive(false); }, {}, {}},
      {"deactivated and activated again",
       [](BoxCollider* s) {
         s->gameObject()->SetActive(false);
         s->gameObject()->SetActive(true);
       },
       heard, stays},
      {"made solid", [](BoxCollider* s) { s->SetTrigger(false); }, {}, {}},
      {"made solid and a trigger again",
       [](BoxCollider* s) {
         s->SetTrigger(false);
         s->SetTrigger(true);
       },
       heard, stays},
      {"destroyed at once", [](BoxCollider* s) { DestroyImmediate(s->gameObject()); }, {}, {}},
      {"destroyed at once, another in its place",
       [this](BoxCollider* s) {
         // The position is copied first, as the collider may not be read once its object is
         // destroyed.
         const glm::vec3 at = s->transform()->position();
         DestroyImmediate(s->gameObject());
         Box("Second", "Default", at, {2, 2, 2}, true);
       },
       {},
       heard},
  };
  bool armed = true;
  std::vector<TriggerLog*> items;
  float x = 0.0f;
  // Gives each row its own group, 100 apart so that groups do not touch. First is created before
  // Second and so has its turn earlier, and the anchor inside it is there to set off its stay
  // handler. Second lies 10 further on with the item inside it.
  for (const Case& c : cases) {
    BoxCollider* first = Box("First", "Default", {x, 0, 0}, {2, 2, 2}, true);
    Box("Anchor", "Default", {x, 0, 0}, {1, 1, 1});
    BoxCollider* second = Box("Second", "Default", {x + 10, 0, 0}, {2, 2, 2}, true);
    // The log sits on the solid collider's object, which is told of the overlap as well, with the
    // trigger as the other side. Unlike a log on Second, it can still be read after Second is
    // destroyed.
    items.push_back(Box("Item", "Default", {x + 10, 0, 0}, {1, 1, 1})->gameObject()->AddComponent<TriggerLog>());
    auto* firstLog = first->gameObject()->AddComponent<TriggerLog>();
    firstLog->onStay = [&armed, &c, second](Collider&) {
      if (armed) c.change(second);
    };
    x += 100.0f;
  }
  Physics::Step(0.02f);
  // The handlers must not run their change again: some rows have destroyed Second by now, and the
  // captured pointer would be dead.
  armed = false;
  std::vector<Events> thisStep;
  for (TriggerLog* item : items) {
    thisStep.push_back(item->events);
    item->events.clear();
  }
  Physics::Step(0.02f);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(thisStep[i], cases[i].thisStep);
    EXPECT_EQ(items[i]->events, cases[i].nextStep);
  }
}

// A collider walking by small steps stays listed in the grid's cells while it moves within them
// and is moved when it crosses into others: triggers and ray casts follow it at every step.
TEST_F(PhysicsTest, ACollidersWalkBySmallStepsIsFollowedByTriggersAndRayCasts) {
  Box("Ground", "Default", {0, -0.5f, 0}, {720, 1, 640});
  for (int i = 0; i < 40; ++i) Box(("Crate" + std::to_string(i)).c_str(), "Default", {i * 2.0f - 40, 0, 6}, {1, 1, 1});
  BoxCollider* zone = Box("Zone", "Default", {0, 0, 0}, {2, 2, 2}, true);
  auto* log = zone->gameObject()->AddComponent<TriggerLog>();
  // A layer of its own lets the rays below ignore the ground and the crates.
  BoxCollider* bug = Box("Bug", "Bugs", {-6, 0, 0}, {0.5f, 0.5f, 0.5f});
  const LayerMask bugs = LayerMask::GetMask({"Bugs"});
  int entered = 0, exited = 0;
  // Takes 241 positions from x = -6 to 6. The bug is 0.25 to each side of its centre and the zone
  // 1, so they overlap from about -1.25 to 1.25, one unbroken stretch, which is why one enter and
  // one exit are expected in total.
  for (int i = 0; i <= 240; ++i) {
    const float x = -6.0f + static_cast<float>(i) * 0.05f;
    SCOPED_TRACE(x);
    bug->transform()->SetPosition({x, 0, 0});
    log->events.clear();
    Physics::Step(0.02f);
    const bool inside = Physics::Overlaps(*zone, *bug);
    const bool stays = std::find(log->events.begin(), log->events.end(), "stay Bug") != log->events.end();
    ASSERT_EQ(stays, inside);
    entered += static_cast<int>(std::count(log->events.begin(), log->events.end(), "enter Bug"));
    exited += static_cast<int>(std::count(log->events.begin(), log->events.end(), "exit Bug"));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(glm::vec3{x, 10, 0}, glm::vec3{0, -1, 0}, hit, 20.0f, bugs));
    EXPECT_EQ(hit.collider, bug);
    // This ray passes 0.05 to the left of the bug. A bug still listed two steps behind would span
    // x - 0.35 to x + 0.15 and be hit here.
    EXPECT_FALSE(Physics::Raycast(glm::vec3{x - 0.3f, 10, 0}, glm::vec3{0, -1, 0}, hit, 20.0f, bugs));
  }
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(exited, 1);
}

TEST_F(PhysicsTest, KinematicMovesLandAtTheNextStep) {
  GameObject* go = GameObject::Create("Belt");
  auto* body = go->AddComponent<Rigidbody>();
  // Only stores the target; the transform stays where it was until a physics step carries the body
  // there.
  body->MovePosition({0, 0, 1});
  EXPECT_EQ(go->transform()->position(), glm::vec3(0));
  int steps = 0;
  Subscription s = Physics::OnStep().Subscribe([&](float dt) {
    ++steps;
    EXPECT_FLOAT_EQ(dt, Physics::fixedDeltaTime());
  });
  // Three and a half step lengths give three whole steps; the half left over does not run one. The
  // target is reached in the first, so by the third the body is at rest again.
  Physics::Advance(Physics::fixedDeltaTime() * 3.5f);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(go->transform()->position(), glm::vec3(0, 0, 1));
  EXPECT_NEAR(body->velocity().z, 0.0f, 1e-6f);  // only the first step moved it
}

}  // namespace
}  // namespace engine

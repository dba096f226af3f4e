/*
 * Checks how transforms turn local position, rotation and scale into world poses and back, and how
 * they behave when the hierarchy changes. The Euler tests call the conversion functions alone; the
 * others build small hierarchies inside a runtime fixture. Where values may be cached, a test
 * works out the expected result a second way from the local values or the parent's rotation, and
 * compares after each change in a list. Those changes add up, so their order is part of the test.
 * Some comparisons are exact on purpose, others allow for float rounding.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"
#include "engine/core/testing.h"

namespace {

using engine::GameObject;
using engine::Transform;

// An absolute limit for each component, not for the length of the difference. Checks with more
// rounding pass a larger one.
constexpr float kEps = 1e-4f;

::testing::AssertionResult Near(glm::vec3 a, glm::vec3 b, float eps = kEps) {
  if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Same rotation (q and -q are equal rotations).
::testing::AssertionResult SameRotation(glm::quat a, glm::quat b) {
  // For unit quaternions the dot is the cosine of half the angle between the rotations, and the
  // outer fabs folds q and -q together. A limit of 1e-5 lets through a difference of about half a
  // degree, so this is much looser than an exact compare.
  if (std::fabs(std::fabs(glm::dot(a, b)) - 1.0f) < 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ, dot " << glm::dot(a, b);
}

class TransformTest : public engine::testing::RuntimeFixture {};

TEST(EulerTest, AxesFollowTheWorldConventions) {
  struct Case {
    glm::vec3 euler;
    glm::vec3 in;
    glm::vec3 out;
  };
  // The last three rows pin the order Z, then X, then Y. For {90, 90, 0} the pitch leaves +X alone
  // and the yaw takes it to -Z; with the yaw first, +X would go to -Z and the pitch would then
  // lift it to +Y.
  const Case cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // yaw right: forward turns to +X
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // pitch down: forward points down
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},    // roll: right turns up
      {{90, 90, 0}, {1, 0, 0}, {0, 0, -1}},  // X before Y: right only sees the yaw
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},   // Z before Y: right rolls up, then yaw keeps it up
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},   // Z then X: up-pointing right is pitched forward
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    EXPECT_TRUE(Near(engine::EulerToQuat(c.euler) * c.in, c.out));
  }
}

TEST(EulerTest, AnglesReadBackInTheirRange) {
  struct Case {
    glm::vec3 in;
    glm::vec3 expected;
  };
  // Negative angles come back with a full turn added, -10 as 350, and a surplus turn is dropped,
  // 370 as 10.
  const Case cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{0, 370, 0}, {0, 10, 0}},
      {{45, 135, 225}, {45, 135, 225}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "in " << c.in.x << "," << c.in.y << "," << c.in.z);
    // The limit is in degrees and wider than kEps, since angles of up to 350 pass through float
    // trigonometry and back.
    EXPECT_TRUE(Near(engine::QuatToEuler(engine::EulerToQuat(c.in)), c.expected, 2e-3f));
  }
  // Straight down: the angles differ but the rotation must survive the round trip.
  const glm::quat down = engine::EulerToQuat({90, 30, 20});
  // At a pitch of 90, yaw and roll turn about the same line, so only their difference counts: {90,
  // 30, 20} is the same rotation as {90, 10, 0}. Comparing angles would fail on a correct answer.
  EXPECT_TRUE(SameRotation(engine::EulerToQuat(engine::QuatToEuler(down)), down));
}

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
  GameObject* parent = GameObject::Create("P");
  GameObject* child = GameObject::Create("C", parent->transform());
  Transform* p = parent->transform();
  Transform* c = child->transform();
  p->SetLocalPosition({10, 0, 0});
  p->SetLocalEulerAngles({0, 90, 0});
  p->SetLocalScale({2, 2, 2});
  c->SetLocalPosition({0, 0, 1});

  // Scale comes first, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), the yaw of
  // 90 turns it to (2, 0, 0), and the parent's position makes it (12, 0, 0).
  EXPECT_TRUE(Near(c->position(), {12, 0, 0}));
  EXPECT_TRUE(Near(c->forward(), {1, 0, 0}));
  EXPECT_TRUE(Near(c->lossyScale(), {2, 2, 2}));
  EXPECT_TRUE(Near(p->InverseTransformPoint(p->TransformPoint({1, 2, 3})), {1, 2, 3}));

  // A cached world pose must follow later changes of a parent.
  p->SetPosition({0, 5, 0});
  EXPECT_TRUE(Near(c->position(), {2, 5, 0}));
  c->SetPosition({0, 0, 0});
  // The way back divides by the parent's scale: the offset from the parent is (0, -5, 0), the yaw
  // leaves Y alone, and -5 / 2 is -2.5.
  EXPECT_TRUE(Near(c->localPosition(), {0, -2.5f, 0}));
}

// The world matrix holds the very values of the full product of translation, rotation and scale
// matrices down the chain, not values merely close to them.
TEST_F(TransformTest, WorldMatricesEqualTheFullProductDownTheChain) {
  Transform* a = GameObject::Create("A")->transform();
  Transform* b = GameObject::Create("B", a)->transform();
  Transform* c = GameObject::Create("C", b)->transform();
  a->SetLocalPosition({300.25f, -2.5f, 120.125f});
  a->SetLocalEulerAngles({10, 93, -4});
  a->SetLocalScale({1.5f, 0.75f, 2.0f});
  b->SetLocalPosition({-7.3f, 0.1f, 9.9f});
  b->SetLocalEulerAngles({-33, 12.5f, 170});
  b->SetLocalScale({0.3f, 3.0f, 1.0f});
  c->SetLocalPosition({0.001f, 44.0f, -0.5f});
  c->SetLocalEulerAngles({89, -61, 7});
  glm::mat4 expected(1.0f);
  // Root first, so expected holds the parent's product when a child's local matrix is multiplied
  // on from the right. Float products depend on grouping, so a world matrix built in another
  // grouping could miss the exact compare below.
  for (const Transform* t : {a, b, c}) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), t->localPosition());
    local = local * glm::mat4_cast(t->localRotation());
    local = glm::scale(local, t->localScale());
    expected = expected * local;
    const glm::mat4 world = t->localToWorldMatrix();
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row) EXPECT_EQ(world[col][row], expected[col][row]) << col << "," << row;
  }
}

TEST_F(TransformTest, ReparentKeepsWorldPoseUnlessAsked) {
  GameObject* parent = GameObject::Create("P");
  parent->transform()->SetPosition({5, 1, 0});
  parent->transform()->SetEulerAngles({0, 45, 0});
  parent->transform()->SetLocalScale({2, 1, 1});

  GameObject* a = GameObject::Create("A");
  a->transform()->SetPosition({1, 2, 3});
  a->transform()->SetEulerAngles({0, 10, 0});
  const glm::quat rotBefore = a->transform()->rotation();
  // Without a second argument the world pose is kept. Only position and rotation are compared: a
  // child turned against a parent scaled by (2, 1, 1) is sheared, which a local scale can't undo
  // in general.
  ASSERT_TRUE(a->transform()->SetParent(parent->transform()));
  EXPECT_TRUE(Near(a->transform()->position(), {1, 2, 3}));
  EXPECT_TRUE(SameRotation(a->transform()->rotation(), rotBefore));

  GameObject* b = GameObject::Create("B");
  b->transform()->SetLocalPosition({1, 0, 0});
  b->transform()->SetParent(parent->transform(), false);
  EXPECT_TRUE(Near(b->transform()->localPosition(), {1, 0, 0}));
  // With false the local values stay and the world pose moves: (1, 0, 0) is stretched to (2, 0,
  // 0), turned 45 degrees and shifted, to about (6.41, 1, -1.41).
  EXPECT_TRUE(Near(b->transform()->position(), parent->transform()->TransformPoint({1, 0, 0})));
}

// Records the world position its hooks see while a reparent wakes or puts it to sleep.
class PoseProbe : public engine::Component {
 public:
  // One entry for each hook call, in call order, so its size also shows that no extra hook ran.
  std::vector<glm::vec3> seen;

 protected:
  void OnEnable() override { seen.push_back(transform()->position()); }
  void OnDisable() override { seen.push_back(transform()->position()); }
};

TEST_F(TransformTest, HooksOfAReparentSeeTheKeptWorldPose) {
  GameObject* sleeping = GameObject::Create("Sleeping");
  sleeping->SetActive(false);
  GameObject* awake = GameObject::Create("Awake");
  awake->transform()->SetPosition({10, 0, 0});
  awake->transform()->SetEulerAngles({0, 90, 0});

  GameObject* a = GameObject::Create("A", sleeping->transform());
  a->transform()->SetPosition({5, 0, 0});
  // Added under an inactive parent, so OnEnable must not run yet; an early call would make three
  // entries instead of two.
  auto* probe = a->AddComponent<PoseProbe>();
  ASSERT_TRUE(a->transform()->SetParent(awake->transform()));     // wakes: OnEnable
  ASSERT_TRUE(a->transform()->SetParent(sleeping->transform()));  // sleeps: OnDisable
  ASSERT_EQ(probe->seen.size(), 2u);
  // The local position has to be rewritten before the hooks run. The old local (5, 0, 0) under the
  // new parent would read as (10, 0, -5) here.
  EXPECT_TRUE(Near(probe->seen[0], {5, 0, 0}));
  EXPECT_TRUE(Near(probe->seen[1], {5, 0, 0}));
}

TEST_F(TransformTest, ParentInsideOwnSubtreeIsRefused) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B", a->transform());
  // Accepting this would close a loop between the two. A refusal returns false and must leave both
  // parent links as they were.
  EXPECT_FALSE(a->transform()->SetParent(b->transform()));
  EXPECT_EQ(a->transform()->parent(), nullptr);
  EXPECT_EQ(b->transform()->parent(), a->transform());
}

TEST_F(TransformTest, LookAtFacesTheTarget) {
  GameObject* a = GameObject::Create("A");
  a->transform()->SetPosition({1, 1, 1});
  // For the last target the view direction is parallel to world up, so up can't settle the roll;
  // the loop therefore checks only forward.
  const glm::vec3 targets[] = {{1, 1, 10}, {-4, 1, 1}, {3, 5, 2}, {1, 10, 1} /* straight up */};
  for (glm::vec3 t : targets) {
    a->transform()->LookAt(t);
    EXPECT_TRUE(Near(a->transform()->forward(), glm::normalize(t - glm::vec3(1, 1, 1))));
  }
  // Follows the straight-up look, so the level pose must also recover from that one.
  a->transform()->LookAt({4, 1, 1});
  EXPECT_TRUE(Near(a->transform()->up(), {0, 1, 0})) << "a level look keeps up";
}

TEST_F(TransformTest, FindAndSiblingOrder) {
  GameObject* root = GameObject::Create("Root");
  GameObject* a = GameObject::Create("A", root->transform());
  GameObject* b = GameObject::Create("B", root->transform());
  GameObject* leaf = GameObject::Create("Leaf", b->transform());
  leaf->SetActive(false);
  EXPECT_EQ(root->transform()->Find("B/Leaf"), leaf->transform()) << "Find includes inactive objects";
  EXPECT_EQ(root->transform()->Find("B/Missing"), nullptr);
  // The path begins with the root's own name, while Find takes a path that starts below the
  // transform it is called on.
  EXPECT_EQ(leaf->transform()->path(), "Root/B/Leaf");

  b->transform()->SetSiblingIndex(0);
  EXPECT_EQ(root->transform()->GetChild(0), b->transform());
  // Moving B to slot 0 pushes A from 0 to 1 without a call on A.
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
  a->transform()->SetAsFirstSibling();
  EXPECT_EQ(root->transform()->GetChild(0), a->transform());
}

}  // namespace

namespace {

// The plain chain undo InverseTransformPoint stands for, with nothing cached.
glm::vec3 UndoChain(const Transform* t, glm::vec3 p) {
  // The parents are undone first, from the root down, so the point is in the parent's space before
  // this link's translation, rotation and scale come off, in that order.
  const glm::vec3 local = t->parent() ? UndoChain(t->parent(), p) : p;
  glm::vec3 r = glm::inverse(t->localRotation()) * (local - t->localPosition());
  const glm::vec3 s = t->localScale();
  // A flattened axis has no inverse; it gives 0 rather than a division by zero.
  for (int i = 0; i < 3; ++i) r[i] = s[i] != 0.0f ? r[i] / s[i] : 0.0f;
  return r;
}

// Cached inverse rotations give exactly what computing them each time gives, also after any
// link of the chain turned, moved or was reparented.
TEST_F(TransformTest, CachedInversesFollowEveryChange) {
  Transform* top = GameObject::Create("Top")->transform();
  Transform* mid = GameObject::Create("Mid", top)->transform();
  Transform* leaf = GameObject::Create("Leaf", mid)->transform();
  Transform* other = GameObject::Create("Other")->transform();
  other->SetLocalEulerAngles({0, 30, 10});
  const glm::vec3 point{3.5f, -1.25f, 7.0f};
  const glm::quat wanted = engine::EulerToQuat({12, 200, -40});
  // Run in order on the same objects, the first as an untouched baseline. The last one turns mid
  // after leaf has left it, so leaf must no longer depend on it.
  const std::vector<std::function<void()>> changes = {
      [] {},
      [&] {
        top->SetLocalEulerAngles({10, 47, 3});
      },
      [&] {
        mid->SetLocalRotation(engine::EulerToQuat({-20, 5, 90}));
      },
      [&] {
        top->SetLocalScale({2, 0.5f, 3});
      },
      [&] {
        top->SetLocalPosition({4, 5, 6});
      },
      [&] { mid->SetParent(other, true); },
      [&] { leaf->SetParent(top, false); },
      [&] {
        mid->Rotate({0, 15, 0});
      },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    changes[i]();
    SCOPED_TRACE(i);
    EXPECT_EQ(leaf->InverseTransformPoint(point), UndoChain(leaf, point));
    // Directions undo rotation only; neither position nor scale takes part.
    EXPECT_EQ(leaf->InverseTransformDirection(point), glm::inverse(leaf->rotation()) * point);
    // This also changes leaf's own local rotation, so the next pass starts with a leaf turned
    // since its inverse was last used.
    leaf->SetRotation(wanted);
    EXPECT_EQ(leaf->localRotation(), glm::normalize(glm::inverse(leaf->parent()->rotation()) * wanted));
    EXPECT_TRUE(SameRotation(leaf->rotation(), wanted));
  }
}

// SetPosition places through the parent's kept world-to-local map; after every change of the
// chain (a move, turn or scale of any ancestor, a reparent) the object lands where it was asked
// to, and its local position is what undoing the chain gives, a flattened axis included.
TEST_F(TransformTest, PlacingThroughTheKeptInverseFollowsEveryChangeOfTheChain) {
  Transform* top = GameObject::Create("Top")->transform();
  Transform* mid = GameObject::Create("Mid", top)->transform();
  Transform* other = GameObject::Create("Other")->transform();
  other->SetLocalEulerAngles({0, 30, 10});
  other->SetLocalPosition({-3, 2, 8});
  Transform* item = GameObject::Create("Item", mid)->transform();
  // item changes parent twice, and the later steps alter its new ancestors, so a map kept for a
  // former parent or an earlier pose would show up.
  const std::vector<std::function<void()>> changes = {
      [] {},
      [&] {
        top->SetLocalEulerAngles({10, 47, 3});
      },
      [&] {
        mid->SetLocalPosition({1, -2, 0.5f});
      },
      [&] {
        top->SetLocalScale({2, 0.5f, 3});
      },
      [&] { item->SetParent(other, true); },
      [&] {
        other->SetLocalRotation(engine::EulerToQuat({-20, 5, 90}));
      },
      [&] { item->SetParent(mid, false); },
      [&] { mid->SetParent(other, true); },
      [&] {
        other->SetLocalScale({1, 1, 0});
      },
  };
  const glm::vec3 points[] = {{3.5f, -1.25f, 7.0f}, {-40, 2, 0.25f}};
  const glm::quat turn = engine::EulerToQuat({12, 200, -40});
  for (size_t i = 0; i < changes.size(); ++i) {
    changes[i]();
    SCOPED_TRACE(i);
    // The second point is placed with the ancestors unchanged since the first, so a kept map
    // serves again.
    for (const glm::vec3& p : points) {
      item->SetPosition(p);
      EXPECT_TRUE(Near(item->localPosition(), UndoChain(item->parent(), p), 1e-3f));
      // The last change flattens other's Z, and item hangs below it through mid. Points off that
      // plane can't be reached, so only the local position is checked then.
      if (i + 1 < changes.size()) {
        EXPECT_TRUE(Near(item->position(), p, 1e-3f));
      }
      item->SetPositionAndRotation(p, turn);
      EXPECT_TRUE(Near(item->localPosition(), UndoChain(item->parent(), p), 1e-3f));
      // Exact, unlike the positions: the local rotation must come from the parent's inverse
      // rotation followed by one normalisation.
      EXPECT_EQ(item->localRotation(), glm::normalize(glm::inverse(item->parent()->rotation()) * turn));
    }
  }
}

// A local rotation given again is not worked out again, unless something else set the local
// rotation meanwhile (a reparent keeping the world pose).
TEST_F(TransformTest, ALocalRotationGivenAgainAfterAReparentIsTakenAgain) {
  Transform* turned = GameObject::Create("Turned")->transform();
  turned->SetLocalEulerAngles({0, 90, 0});
  Transform* item = GameObject::Create("Item")->transform();
  const glm::quat q = engine::EulerToQuat({10, 20, 30}) * 1.5f;  // not unit: it is normalised
  item->SetLocalRotation(q);
  // The repeat must leave the result of the first call in place.
  item->SetLocalRotation(q);
  EXPECT_EQ(item->localRotation(), glm::normalize(q));
  item->SetParent(turned, true);
  // Guards the point of the test: had the reparent left the local rotation alone, setting q again
  // would prove nothing.
  ASSERT_FALSE(SameRotation(item->localRotation(), glm::normalize(q)));
  // The same value as last given, but no longer the one in force. A skip that compared only with
  // the last argument would leave the rotation set by the reparent.
  item->SetLocalRotation(q);
  EXPECT_EQ(item->localRotation(), glm::normalize(q));
  EXPECT_TRUE(SameRotation(item->rotation(), turned->rotation() * glm::normalize(q)));
  // The inverse rotation must be renewed along with the rotation taken again.
  EXPECT_EQ(item->InverseTransformDirection({1, 2, 3}), glm::inverse(item->rotation()) * glm::vec3(1, 2, 3));
}

}  // namespace

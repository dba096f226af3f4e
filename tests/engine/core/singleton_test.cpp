// The one-instance rule managers share: the first copy to wake is the instance, a second copy
// follows its policy, and destroying the holder frees the place.
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/singleton.h"
#include "engine/core/testing.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::SecondCopy;

// OnDestroy gives the place back explicitly. KeepingManager has no such hook, so the same test
// also expects the place to be freed without a call to ReleaseInstance.
class DestroyingManager final : public engine::Component, public engine::Singleton<DestroyingManager> {
 public:
  // The result is kept because it tells the copy that took the place (true) from one that found it
  // taken (false).
  void Awake() override { claimed = ClaimInstance(SecondCopy::DestroysItsObject); }
  void OnDestroy() override { ReleaseInstance(); }
  bool claimed = false;
};

class KeepingManager final : public engine::Component, public engine::Singleton<KeepingManager> {
 public:
  void Awake() override { claimed = ClaimInstance(SecondCopy::KeepsFirst); }
  bool claimed = false;
};

class SingletonTest : public engine::testing::RuntimeFixture {};

// Needs an empty place at the start and leaves it empty at the end, so both policies can run the
// same steps.
template <class M>
void SecondCopyFollowsItsPolicy(SingletonTest& t, bool secondObjectSurvives) {
  ASSERT_EQ(M::Instance(), nullptr);
  auto* first = GameObject::Create("First")->AddComponent<M>();
  EXPECT_TRUE(first->claimed);
  EXPECT_EQ(M::Instance(), first);

  GameObject* secondObject = GameObject::Create("Second");
  auto* second = secondObject->AddComponent<M>();
  // Taken while the object is surely alive. After the step only the Ref can tell whether it still
  // exists; the raw pointer can't.
  Ref<GameObject> secondRef(secondObject);
  EXPECT_FALSE(second->claimed);
  EXPECT_EQ(M::Instance(), first) << "the first copy stays the instance";
  t.Step();
  EXPECT_EQ(static_cast<bool>(secondRef), secondObjectSurvives);
  EXPECT_EQ(M::Instance(), first);

  // Destroying the holder frees the place; the next copy to wake takes it.
  engine::Destroy(first->gameObject());
  t.Step();
  // Under KeepsFirst the second copy is still alive here but isn't promoted: it claims only in
  // Awake, which has already run.
  EXPECT_EQ(M::Instance(), nullptr);
  auto* third = GameObject::Create("Third")->AddComponent<M>();
  EXPECT_TRUE(third->claimed);
  EXPECT_EQ(M::Instance(), third);
  engine::Destroy(third->gameObject());
  // The raw pointer is used only once the Ref has shown that the object survived.
  if (secondRef) engine::Destroy(secondObject);
  t.Step();
  EXPECT_EQ(M::Instance(), nullptr);
}

TEST_F(SingletonTest, ASecondCopyThatDestroysItsObjectLeavesTheFirstInPlace) {
  SecondCopyFollowsItsPolicy<DestroyingManager>(*this, false);
}

TEST_F(SingletonTest, ASecondCopyThatKeepsTheFirstLivesOnWithoutBecomingTheInstance) {
  SecondCopyFollowsItsPolicy<KeepingManager>(*this, true);
}

TEST_F(SingletonTest, TheRuntimeGoingAwayClearsTheInstance) {
  GameObject::Create("Manager")->AddComponent<DestroyingManager>();
  ASSERT_NE(DestroyingManager::Instance(), nullptr);
  // Nothing is destroyed by hand first, so the teardown itself must empty the place.
  ResetRuntime();
  EXPECT_EQ(DestroyingManager::Instance(), nullptr);
}

}  // namespace

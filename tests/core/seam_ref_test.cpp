// A handle to whatever component of an object implements an interface: looking again finds one
// added since a search that found none, and one destroyed is gone.
#include "core/seam_ref.h"

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/testing.h"

namespace korvel {
namespace {

struct Pings {
  virtual ~Pings() = default;
  virtual int Ping() const = 0;
};
struct Pinger final : engine::Component, Pings {
  int Ping() const override { return 7; }
};
struct Plain final : engine::Component {};

class SeamRefTest : public engine::testing::RuntimeFixture {};

TEST_F(SeamRefTest, LookingAgainSeesEveryChangeOfTheObjectsComponents) {
  engine::GameObject* go = engine::GameObject::Create("Go");
  SeamRef<Pings> ref;
  ref.SetFromObject(go);
  EXPECT_EQ(ref.get(), nullptr);
  ref.SetFromObject(go);  // the same answer from an object unchanged
  EXPECT_EQ(ref.get(), nullptr);
  go->AddComponent<Plain>();
  ref.SetFromObject(go);
  EXPECT_EQ(ref.get(), nullptr);
  auto* pinger = go->AddComponent<Pinger>();
  ref.SetFromObject(go);
  ASSERT_NE(ref.get(), nullptr);
  EXPECT_EQ(ref->Ping(), 7);
  EXPECT_EQ(ref.component(), pinger);
  engine::DestroyImmediate(pinger);
  EXPECT_EQ(ref.get(), nullptr);
  ref.SetFromObject(go);
  EXPECT_EQ(ref.get(), nullptr);
  // Another object, and a new one perhaps where the first one lay.
  engine::GameObject* other = engine::GameObject::Create("Other");
  other->AddComponent<Pinger>();
  ref.SetFromObject(other);
  EXPECT_NE(ref.get(), nullptr);
  ref.SetFromObject(go);
  EXPECT_EQ(ref.get(), nullptr);
  engine::DestroyImmediate(go);
  engine::GameObject* again = engine::GameObject::Create("Again");
  again->AddComponent<Pinger>();
  ref.SetFromObject(again);
  EXPECT_NE(ref.get(), nullptr);
  ref.SetFromObject(nullptr);
  EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
}  // namespace korvel

// Component lookups by type answer as dynamic_cast does (interfaces at any offset, bases, cross
// casts, destroyed components skipped), and the change stamps objects keep move exactly when what
// they stand for changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/testing.h"

namespace {

using engine::Component;
using engine::GameObject;

// Not a Component, so a lookup has to find it from the object's real type and adjust the pointer
// to where this part lies.
struct Talks {
  virtual ~Talks() = default;
  virtual std::string Say() const = 0;
};
struct Listens {
  virtual ~Listens() = default;
  int heard = 0;
};
// Interfaces before and after the component base, so each sits at its own offset.
struct Speaker : Talks, Component, Listens {
  std::string Say() const override { return "speaker"; }
};
// Reaches Talks, Listens and Component through Speaker, so lookups for the base class must accept
// it too.
struct Loud final : Speaker {
  std::string Say() const override { return "loud"; }
};
struct Quiet final : Component, Listens {};
struct Plain final : Component {};

class LookupTest : public engine::testing::RuntimeFixture {};

TEST_F(LookupTest, LookupsAnswerAsDynamicCastDoes) {
  GameObject* go = GameObject::Create("Go");
  auto* plain = go->AddComponent<Plain>();
  auto* quiet = go->AddComponent<Quiet>();
  auto* loud = go->AddComponent<Loud>();
  auto* speaker = go->AddComponent<Speaker>();
  // Asked twice: the first answer fills the table, the second reads it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Every pairing is compared, including those that must fail: where dynamic_cast gives null, as
    // for Plain asked for Talks, As has to give null as well.
    for (Component* c : go->components()) {
      EXPECT_EQ(c->As<Talks>(), dynamic_cast<Talks*>(c));
      EXPECT_EQ(c->As<Listens>(), dynamic_cast<Listens*>(c));
      EXPECT_EQ(c->As<Speaker>(), dynamic_cast<Speaker*>(c));
      EXPECT_EQ(c->As<Loud>(), dynamic_cast<Loud*>(c));
      EXPECT_EQ(c->As<Plain>(), dynamic_cast<Plain*>(c));
      EXPECT_EQ(c->As<engine::Transform>(), dynamic_cast<engine::Transform*>(c));
    }
    // The first match in the order of adding wins. That order is plain, quiet, loud, speaker, so
    // Talks and Speaker both lead to loud, while Listens stops earlier at quiet.
    EXPECT_EQ(go->GetComponent<Talks>()->Say(), "loud");
    EXPECT_EQ(go->GetComponent<Listens>(), static_cast<Listens*>(quiet));
    EXPECT_EQ(go->GetComponent<Speaker>(), loud);
    EXPECT_EQ(go->GetComponent<Plain>(), plain);
    // The result holds pointers to the Listens part of each component, which need not equal the
    // component's own address; the casts make the same adjustment for the expected list.
    EXPECT_EQ(go->GetComponents<Listens>(),
              (std::vector<Listens*>{quiet, static_cast<Listens*>(loud), static_cast<Listens*>(speaker)}));
  }
  // The types have been looked up by now, so this shows that a remembered answer about a type does
  // not bring back a destroyed component: speaker is next in line and the one Talks left.
  engine::DestroyImmediate(loud);
  EXPECT_EQ(go->GetComponent<Talks>()->Say(), "speaker");
  EXPECT_EQ(go->GetComponents<Talks>().size(), 1u);
}

TEST_F(LookupTest, StampsMoveWithComponentsAndChildren) {
  GameObject* parent = GameObject::Create("Parent");
  GameObject* other = GameObject::Create("Other");
  GameObject* a = GameObject::Create("A", parent->transform());
  GameObject* b = GameObject::Create("B", parent->transform());
  auto* plain = parent->AddComponent<Plain>();
  // One change to make and whether it must move each of the parent's two stamps. Enabling counts
  // as a change of components, but repeating a state does not; deactivating a child moves neither
  // stamp, since the list of children stays the same.
  struct Case {
    const char* what;
    std::function<void()> act;
    bool components, children;
  };
  // The cases run in this order on the same objects, and some build on the one before: "disable
  // again" needs plain to be disabled already, and "destroy" must be the last to use it.
  const std::vector<Case> cases = {
      {"add", [&] { parent->AddComponent<Quiet>(); }, true, false},
      {"disable", [&] { plain->SetEnabled(false); }, true, false},
      {"disable again", [&] { plain->SetEnabled(false); }, false, false},
      {"enable", [&] { plain->SetEnabled(true); }, true, false},
      {"destroy", [&] { engine::DestroyImmediate(plain); }, true, false},
      {"move",
       [&] {
         a->transform()->SetLocalPosition({1, 2, 3});
       },
       false, false},
      {"reorder", [&] { b->transform()->SetAsFirstSibling(); }, false, true},
      {"child leaves", [&] { a->transform()->SetParent(other->transform()); }, false, true},
      {"child joins", [&] { GameObject::Create("C", parent->transform()); }, false, true},
      {"deactivate a child", [&] { b->SetActive(false); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both stamps are read just before the change, so each case is judged alone. The checks ask
    // whether a stamp differs, not by how much or in which direction.
    const uint64_t components = parent->componentsStamp(), children = parent->transform()->childrenStamp();
    c.act();
    EXPECT_EQ(parent->componentsStamp() != components, c.components);
    EXPECT_EQ(parent->transform()->childrenStamp() != children, c.children);
  }
}

}  // namespace

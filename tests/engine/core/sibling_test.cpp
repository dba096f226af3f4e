// Children and scene roots keep their order through any mix of removals, moves, insertions and
// destruction: checked against a plain list after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/testing.h"

namespace {

using engine::GameObject;
using engine::Transform;

class SiblingTest : public engine::testing::RuntimeFixture {
 protected:
  // Every query of the order agrees with the model.
  static void ExpectChildren(const Transform* parent, const std::vector<GameObject*>& model, int step) {
    ASSERT_EQ(parent->childCount(), static_cast<int>(model.size())) << "step " << step;
    const std::vector<Transform*>& kids = parent->children();
    ASSERT_EQ(kids.size(), model.size()) << "step " << step;
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(kids[i], model[i]->transform()) << "step " << step << " slot " << i;
      ASSERT_EQ(parent->GetChild(static_cast<int>(i)), model[i]->transform()) << "step " << step;
      ASSERT_EQ(model[i]->transform()->GetSiblingIndex(), static_cast<int>(i)) << "step " << step;
    }
  }
  static void ExpectRoots(const std::vector<GameObject*>& model, int step) {
    const engine::Scene scene = engine::SceneManager::GetActiveScene();
    ASSERT_EQ(scene.rootCount(), static_cast<int>(model.size())) << "step " << step;
    ASSERT_EQ(scene.GetRootGameObjects(), model) << "step " << step;
    for (size_t i = 0; i < model.size(); ++i)
      ASSERT_EQ(model[i]->transform()->GetSiblingIndex(), static_cast<int>(i)) << "step " << step;
  }
};

TEST_F(SiblingTest, OrderSurvivesRandomRemovalsAndMoves) {
  GameObject* parent = GameObject::Create("Parent");
  std::vector<GameObject*> kids;  // model of parent's children
  std::vector<GameObject*> roots = {parent};
  std::mt19937 rng(7);
  int made = 0;
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int step = 0; step < 3000; ++step) {
    const unsigned op = rng() % 7;
    if (op <= 1 || kids.empty()) {  // a new child at the end
      kids.push_back(GameObject::Create("C" + std::to_string(made++), parent->transform()));
    } else if (op == 2) {  // a child becomes the last root
      const size_t i = pick(kids.size());
      kids[i]->transform()->SetParent(nullptr, false);
      roots.push_back(kids[i]);
      kids.erase(kids.begin() + static_cast<long>(i));
    } else if (op == 3 && roots.size() > 1) {  // a root (not the parent) becomes the last child
      size_t i = pick(roots.size());
      if (roots[i] == parent) i = (i + 1) % roots.size();
      roots[i]->transform()->SetParent(parent->transform(), false);
      kids.push_back(roots[i]);
      roots.erase(roots.begin() + static_cast<long>(i));
    } else if (op == 4) {  // a child moves to another place among its siblings
      const size_t from = pick(kids.size());
      const size_t to = pick(kids.size());
      GameObject* moved = kids[from];
      moved->transform()->SetSiblingIndex(static_cast<int>(to));
      kids.erase(kids.begin() + static_cast<long>(from));
      kids.insert(kids.begin() + static_cast<long>(to), moved);
    } else if (op == 5 && roots.size() > 1) {  // a root moves among the roots
      const size_t from = pick(roots.size());
      const size_t to = pick(roots.size());
      GameObject* moved = roots[from];
      moved->transform()->SetSiblingIndex(static_cast<int>(to));
      roots.erase(roots.begin() + static_cast<long>(from));
      roots.insert(roots.begin() + static_cast<long>(to), moved);
    } else {  // a child is destroyed at the end of the frame
      const size_t i = pick(kids.size());
      engine::Destroy(kids[i]);
      kids.erase(kids.begin() + static_cast<long>(i));
      Step();
    }
    // Most steps change without reading, so removals pile up between reads.
    if (step % 5 == 0 || step > 2900) {
      ExpectChildren(parent->transform(), kids, step);
      ExpectRoots(roots, step);
    }
  }
  Step();
  ExpectChildren(parent->transform(), kids, -1);
  ExpectRoots(roots, -1);
}

TEST_F(SiblingTest, RemovingManyFromTheMiddleKeepsTheRestInOrder) {
  GameObject* parent = GameObject::Create("Parent");
  std::vector<GameObject*> kids;
  for (int i = 0; i < 100; ++i) kids.push_back(GameObject::Create("C" + std::to_string(i), parent->transform()));
  // Every other one from the middle out, with no read in between: the list closes up by itself.
  std::vector<GameObject*> kept;
  for (int i = 0; i < 100; ++i) {
    if (i % 2 == 1 || i < 10) {
      kept.push_back(kids[static_cast<size_t>(i)]);
    } else {
      kids[static_cast<size_t>(i)]->transform()->SetParent(nullptr, false);
    }
  }
  ExpectChildren(parent->transform(), kept, 0);
  // The same for roots: the parent and the ones just taken out, then all but every third go back.
  std::vector<GameObject*> roots = engine::SceneManager::GetActiveScene().GetRootGameObjects();
  ASSERT_EQ(roots.size(), 46u);
  std::vector<GameObject*> keptRoots;
  for (size_t i = 0; i < roots.size(); ++i) {
    if (i % 3 == 0) {
      keptRoots.push_back(roots[i]);
    } else {
      roots[i]->transform()->SetParent(kept[0]->transform(), false);
    }
  }
  ExpectRoots(keptRoots, 1);
  // Found by name and path still, inactive or not.
  kept[20]->SetActive(false);
  EXPECT_EQ(parent->transform()->Find(kept[20]->name()), kept[20]->transform());
}

}  // namespace

/*
 * Checks Physics::Raycast and RaycastAll against slow reference versions that ask the colliders
 * one by one. The large test fills a scene from a seeded generator, fires a batch of rays,
 * compares the answers, then alters the scene and repeats, so anything remembered from an earlier
 * round would show up as a mismatch. The small test pins down which collider wins when distances
 * are equal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/world/physics.h"
#include "engine/world/testing.h"

namespace engine {
namespace {

// Ray casts answer from a grid kept between casts; these compare every answer with a scan over
// every collider in joining order, while the scene moves, shrinks and grows between casts.
class RaycastGridTest : public testing::WorldFixture {
 protected:
  // QueryTriggers::Collide only lifts the trigger check; the collider must still take part and its
  // layer must be in the mask.
  static bool Usable(const Collider* c, LayerMask mask, QueryTriggers triggers) {
    if (!c->participating()) return false;
    if (c->isTrigger() && triggers == QueryTriggers::Ignore) return false;
    return mask.Contains(c->layerName());
  }

  static bool ScanRaycast(const Ray& ray, RaycastHit& out, float maxDistance, LayerMask mask, QueryTriggers triggers) {
    bool found = false;
    RaycastHit best;
    best.distance = Physics::kInfinity;
    // Written as a negation so that NaN is turned away along with negative distances, while 0
    // passes.
    if (!(maxDistance >= 0.0f)) return false;
    for (Collider* c : Physics::colliders()) {
      RaycastHit h;
      // The strict comparison keeps the earlier collider when two distances are equal, which makes
      // joining order the tie-break.
      if (Usable(c, mask, triggers) && c->Raycast(ray, maxDistance, h) && h.distance < best.distance) {
        best = h;
        found = true;
      }
    }
    if (found) out = best;
    return found;
  }

  static std::vector<RaycastHit> ScanAll(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    for (Collider* c : Physics::colliders()) {
      RaycastHit h;
      if (Usable(c, mask, triggers) && c->Raycast(ray, maxDistance, h)) out.push_back(h);
    }
    // Equal distances must stay in joining order, because the results are compared index by index.
    // An ordinary sort could swap them.
    std::stable_sort(out.begin(), out.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
  }

  // There is no tolerance on purpose: the grid has to return the very hit the scan finds, not one
  // close to it.
  static void ExpectSame(const RaycastHit& a, const RaycastHit& b) {
    EXPECT_EQ(a.collider, b.collider);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.point, b.point);
    EXPECT_EQ(a.normal, b.normal);
  }

  Collider* AddRandom(std::mt19937& rng, Transform* parent) {
    std::uniform_real_distribution<float> pos(-60.0f, 60.0f), size(0.2f, 6.0f), angle(0.0f, 360.0f);
    static const char* kLayers[] = {"Default", "Ground", "Buildings"};
    GameObject* go = GameObject::Create("Thing", parent);
    go->SetLayer(kLayers[rng() % 3]);
    // Height is squeezed to a fifth, -12 to 12, against -60 to 60 across. The braces also fix the
    // order of the three draws from left to right.
    go->transform()->SetPosition({pos(rng), pos(rng) * 0.2f, pos(rng)});
    Collider* c = nullptr;
    if (rng() % 2 == 0) {
      auto* box = go->AddComponent<BoxCollider>();
      box->SetSize({size(rng), size(rng), size(rng)});
      if (rng() % 3 == 0) go->transform()->SetEulerAngles({angle(rng), angle(rng), angle(rng)});
      c = box;
    } else {
      auto* sphere = go->AddComponent<SphereCollider>();
      sphere->SetRadius(size(rng) * 0.5f);
      c = sphere;
    }
    if (rng() % 8 == 0) c->SetTrigger(true);
    return c;
  }

  std::vector<GameObject*> Live() const {
    std::vector<GameObject*> out;
    for (GameObject* go : things_)
      if (go != nullptr) out.push_back(go);
    return out;
  }

  // Destroying an object sets its slot to null instead of removing it, and Live() skips those
  // slots.
  std::vector<GameObject*> things_;
};

TEST_F(RaycastGridTest, AnswersMatchAScanOfEveryColliderWhileTheSceneChanges) {
  // The fixed seed repeats the same scene and rays on each run, so the round and ray numbers in a
  // failure message lead back to the same case. An extra draw anywhere shifts everything after it.
  std::mt19937 rng(20261226);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), wide(-120.0f, 120.0f), dist(0.0f, 150.0f);

  // Parents that move carry colliders whose own transforms never change.
  std::vector<Transform*> parents;
  for (int i = 0; i < 4; ++i) parents.push_back(GameObject::Create("Carrier")->transform());
  for (int i = 0; i < 400; ++i) {
    // Every fifth object gets a parent, 80 of the 400. With i = 0, 5, 10, 15 the index runs 0, 1,
    // 2, 3, so each carrier receives 20.
    Transform* parent = i % 5 == 0 ? parents[static_cast<size_t>(i) % parents.size()] : nullptr;
    things_.push_back(AddRandom(rng, parent)->gameObject());
  }
  // Huge ones: a floor and a wall wider than the grid's cells.
  GameObject* floor = GameObject::Create("Floor");
  floor->transform()->SetPosition({0, -3, 0});
  floor->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
  GameObject* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({70, 0, 0});
  wall->AddComponent<SphereCollider>()->SetRadius(40);

  const LayerMask masks[] = {Physics::DefaultRaycastLayers(), LayerMask::All(), LayerMask::GetMask({"Ground"}),
                             LayerMask::GetMask({"Default", "Buildings"})};
  const glm::vec3 axes[] = {kVecRight, kVecLeft, kVecUp, kVecDown, kVecForward, kVecBack};

  // 24 rounds of 150 rays make 3600 casts, so the check at the end asks for more than 600 hits.
  int hits = 0, casts = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 0; i < 150; ++i) {
      glm::vec3 origin{wide(rng), wide(rng) * 0.3f, wide(rng)};
      glm::vec3 direction{unit(rng), unit(rng), unit(rng)};
      const int kind = static_cast<int>(rng() % 10);
      if (kind == 0) direction = axes[rng() % 6];                       // along an axis
      if (kind == 1) direction = glm::vec3(0.0f);                       // no direction at all
      if (kind == 2) origin *= 4.0f;                                    // from far outside
      if (kind == 3) direction = {unit(rng), unit(rng) * 0.01f, 0.0f};  // flat, along x
      float maxDistance = rng() % 3 == 0 ? Physics::kInfinity : dist(rng);
      if (rng() % 25 == 0) maxDistance = 0.0f;
      const LayerMask mask = masks[rng() % 4];
      const QueryTriggers triggers = rng() % 4 == 0 ? QueryTriggers::Collide : QueryTriggers::Ignore;

      RaycastHit expected, actual;
      // A zero direction must count as a miss. It is tested first so that no Ray is built from it,
      // and RaycastAll is skipped further down for the same reason.
      const bool scanFound =
          direction != glm::vec3(0.0f) && ScanRaycast(Ray(origin, direction), expected, maxDistance, mask, triggers);
      const bool gridFound = Physics::Raycast(origin, direction, actual, maxDistance, mask, triggers);
      ++casts;
      ASSERT_EQ(gridFound, scanFound) << "ray " << i;
      if (scanFound) {
        ++hits;
        ExpectSame(actual, expected);
      }
      if (direction == glm::vec3(0.0f)) continue;
      const Ray ray(origin, direction);
      const auto all = Physics::RaycastAll(ray, maxDistance, mask, triggers);
      const auto scanAll = ScanAll(ray, maxDistance, mask, triggers);
      // Has to stop the test on a mismatch, since the loop below indexes both lists with one k.
      ASSERT_EQ(all.size(), scanAll.size()) << "ray " << i;
      for (size_t k = 0; k < all.size(); ++k) ExpectSame(all[k], scanAll[k]);
    }

    // Change the scene between rounds: moves, parents, shapes, enable state, destroys and new ones.
    std::vector<GameObject*> live = Live();
    // Objects added during this loop go into things_ but not into live, so they can first be
    // picked in the next round.
    for (int k = 0; k < 30 && !live.empty(); ++k) {
      GameObject* go = live[rng() % live.size()];
      auto* collider = go->GetComponent<Collider>();
      switch (rng() % 7) {
        case 0:
        case 1:
          go->transform()->SetPosition({wide(rng) * 0.5f, unit(rng) * 5.0f, wide(rng) * 0.5f});
          break;
        case 2:
          // unit goes below zero, so a box may get a negative or nearly flat size, from -9 to 9
          // along x and z. The radius is made non-negative.
          if (auto* box = dynamic_cast<BoxCollider*>(collider))
            box->SetSize({unit(rng) * 9.0f, 3.0f, unit(rng) * 9.0f});
          else if (auto* sphere = dynamic_cast<SphereCollider*>(collider))
            sphere->SetRadius(std::abs(unit(rng)) * 7.0f);
          break;
        case 3:
          // Switching a collider back on puts it last in joining order, so this also changes who
          // wins a tie.
          collider->SetEnabled(!collider->enabled());
          break;
        case 4:
          go->SetActive(!go->activeSelf());
          break;
        case 5:
          // The pointer leaves both lists before the object is destroyed; a later pass of this
          // loop could otherwise pick it again.
          std::replace(things_.begin(), things_.end(), go, static_cast<GameObject*>(nullptr));
          live.erase(std::find(live.begin(), live.end(), go));
          DestroyImmediate(go);
          break;
        default:
          things_.push_back(AddRandom(rng, rng() % 2 ? parents[rng() % parents.size()] : nullptr)->gameObject());
          break;
      }
    }
    for (Transform* p : parents) {
      p->SetPosition({unit(rng) * 30.0f, 0.0f, unit(rng) * 30.0f});
      p->SetEulerAngles({0.0f, unit(rng) * 180.0f, 0.0f});
      // Runs in rounds 3, 7, 11 and so on. The scale is replaced, not multiplied, so it stays
      // between 1 and 2 however many rounds pass.
      if (round % 4 == 3) p->SetLocalScale(glm::vec3(1.0f + std::abs(unit(rng))));
    }
    // Floor and wall were never put into things_, so the random destroys above cannot have removed
    // them.
    if (round == 10) floor->transform()->SetPosition({0, -6, 0});
    if (round == 12) wall->GetComponent<SphereCollider>()->SetRadius(2.0f);  // no longer huge
  }
  // The table would prove little if most rays found nothing.
  EXPECT_GT(hits, casts / 6);
}

TEST_F(RaycastGridTest, EqualDistancesGoToTheColliderThatJoinedFirst) {
  // Two boxes with the same face at the same place, joined in the order opposite to their cells'.
  std::vector<Collider*> order;
  for (float x : {5.0f, 5.0f}) {
    GameObject* go = GameObject::Create("Twin");
    go->transform()->SetPosition({x, 0, 0});
    order.push_back(go->AddComponent<BoxCollider>());
  }
  RaycastHit hit;
  // Both boxes are alike and in the same place, so the distances tie exactly and only joining
  // order can decide.
  ASSERT_TRUE(Physics::Raycast({-10, 0, 0}, kVecRight, hit));
  EXPECT_EQ(hit.collider, order[0]);
  auto all = Physics::RaycastAll(Ray({-10, 0, 0}, kVecRight));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, order[0]);
  EXPECT_EQ(all[1].collider, order[1]);
  // Re-enabling the first makes it join last.
  order[0]->SetEnabled(false);
  order[0]->SetEnabled(true);
  ASSERT_TRUE(Physics::Raycast({-10, 0, 0}, kVecRight, hit));
  EXPECT_EQ(hit.collider, order[1]);
}

}  // namespace
}  // namespace engine

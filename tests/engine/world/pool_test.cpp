#include <gtest/gtest.h>

#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/world/pool.h"
#include "engine/world/testing.h"

namespace engine::pool_test {

// Counts the pool's notifications and what the object looked like when they came.
class PoolProbe final : public Component, public IPoolable {
 public:
  void OnSpawned() override {
    ++spawned;
    activeAtSpawn = gameObject()->activeInHierarchy();
  }
  void OnDespawned() override { ++despawned; }
  int spawned = 0, despawned = 0;
  bool activeAtSpawn = false;
};

}  // namespace engine::pool_test

void RegisterTestTypes(engine::ComponentRegistry& r) { r.Add<engine::pool_test::PoolProbe>("PoolProbe"); }

namespace engine::pool_test {

class PoolTest : public testing::WorldFixture {
 protected:
  PoolTest()
      : item(Template::FromJson(Json::parse(R"({"name": "Item", "scale": [0.5, 0.5, 0.5],
                                               "components": [{"type": "PoolProbe"}]})"),
                                "Item")),
        pool(Pools::Get("Resources")) {}

  Template item;
  SpawnPool* pool;
};

TEST_F(PoolTest, ReuseInvalidatesHandlesTakenBeforeTheDespawn) {
  GameObject* first = pool->Spawn(item, {1, 2, 3}, QuatIdentity());
  ASSERT_NE(first, nullptr);
  auto* probe = first->GetComponent<PoolProbe>();
  Ref<GameObject> oldObject(first);
  Ref<PoolProbe> oldProbe(probe);
  EXPECT_TRUE(pool->IsSpawned(first));
  EXPECT_EQ(probe->spawned, 1);
  EXPECT_TRUE(probe->activeAtSpawn);

  ASSERT_TRUE(pool->Despawn(first));
  EXPECT_EQ(probe->despawned, 1);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_FALSE(pool->IsSpawned(first));
  EXPECT_FALSE(oldObject.alive());
  EXPECT_FALSE(oldProbe.alive());
  EXPECT_EQ(oldProbe.get(), nullptr);

  GameObject* second = pool->Spawn(item, {0, 0, 0}, QuatIdentity());
  EXPECT_EQ(second, first);  // the same object, reused
  EXPECT_EQ(probe->spawned, 2);
  EXPECT_FALSE(oldObject.alive());  // still dead: it was taken under the old generation
  Ref<GameObject> fresh(second);
  EXPECT_TRUE(fresh.alive());
  EXPECT_EQ(pool->spawnedCount(), 1);
  EXPECT_EQ(pool->readyCount(), 0);
}

TEST_F(PoolTest, SpawnKeepsTheWorldPoseAndTheTemplateScaleUnderAScaledParent) {
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetLocalScale({4, 4, 4});
  parent->transform()->SetEulerAngles({0, 90, 0});
  glm::quat rot = Euler(0, 30, 0);
  GameObject* go = pool->Spawn(item, {12, 1, 5}, rot, parent->transform());
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->transform()->parent(), parent->transform());
  glm::vec3 p = go->transform()->position();
  EXPECT_NEAR(p.x, 12.0f, 1e-4f);
  EXPECT_NEAR(p.y, 1.0f, 1e-4f);
  EXPECT_NEAR(p.z, 5.0f, 1e-4f);
  EXPECT_LT(Angle(go->transform()->rotation(), rot), 0.05f);
  EXPECT_EQ(go->transform()->localScale(), glm::vec3(0.5f));

  // Back in the pool and out again under no parent: the template scale, not the parent's leftovers.
  pool->Despawn(go);
  GameObject* again = pool->Spawn(item, {0, 0, 0}, QuatIdentity());
  EXPECT_EQ(again->transform()->localScale(), glm::vec3(0.5f));
  EXPECT_EQ(again->transform()->parent(), pool->transform());
}

TEST_F(PoolTest, NamedPoolsAreSeparateAndDespawnChecksTheOwner) {
  SpawnPool* ui = Pools::Get("UI");
  EXPECT_NE(ui, pool);
  EXPECT_EQ(Pools::Get("UI"), ui);
  EXPECT_EQ(Pools::Find("Nope"), nullptr);
  GameObject* label = ui->Spawn(item);
  EXPECT_TRUE(Pools::IsSpawned("UI", label));
  EXPECT_FALSE(Pools::IsSpawned("Resources", label));
  EXPECT_FALSE(pool->Despawn(label));  // not from this pool
  EXPECT_TRUE(Pools::Despawn("UI", label));
  EXPECT_FALSE(Pools::Despawn("UI", label));  // twice
}

TEST_F(PoolTest, AnInstanceDestroyedElsewhereDropsOutOfThePool) {
  GameObject* a = pool->Spawn(item);
  Destroy(a);
  Step();
  EXPECT_EQ(pool->spawnedCount(), 0);
  GameObject* b = pool->Spawn(item);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(pool->IsSpawned(b));
  EXPECT_EQ(pool->spawnedCount(), 1);
}

TEST_F(PoolTest, AnotherTemplateNeverGetsTheInstancesOfADroppedOne) {
  // Templates made on the fly come and go; one made later may be allocated where an old one was.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::string name = "Made" + std::to_string(round);
    Template made = Template::FromJson(Json::parse("{\"name\": \"" + name + "\"}"), name);
    GameObject* go = pool->Spawn(made);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), name);
    pool->Despawn(go);
  }
}

// Through many rounds (past the pool's own clean-ups): a spawn reuses the oldest waiting instance,
// instances destroyed elsewhere (out or waiting) never come back, and the counts stay exact.
TEST_F(PoolTest, ReuseTakesTheOldestWaitingInstanceAndSkipsDestroyedOnes) {
  std::vector<GameObject*> out;
  for (int i = 0; i < 200; ++i) out.push_back(pool->Spawn(item));
  // Send back every other one, newest first; then destroy some of the waiting and some still out.
  std::vector<GameObject*> waiting;
  for (int i = 198; i >= 0; i -= 2) {
    ASSERT_TRUE(pool->Despawn(out[static_cast<size_t>(i)]));
    waiting.push_back(out[static_cast<size_t>(i)]);
  }
  std::vector<Ref<GameObject>> destroyed;
  for (int i = 0; i < 40; i += 4) {
    destroyed.emplace_back(out[static_cast<size_t>(i)]);      // waiting
    destroyed.emplace_back(out[static_cast<size_t>(i + 1)]);  // out
    Destroy(out[static_cast<size_t>(i)]);
    Destroy(out[static_cast<size_t>(i + 1)]);
  }
  Step();
  EXPECT_EQ(pool->spawnedCount(), 90);
  EXPECT_EQ(pool->readyCount(), 90);
  // The oldest waiting instances first, in creation order, passing over the destroyed ones.
  std::vector<GameObject*> expected, got;
  for (int i = 0; expected.size() < 10; i += 2) {
    if (i >= 40 || i % 4 != 0) expected.push_back(out[static_cast<size_t>(i)]);
  }
  for (int i = 0; i < 10; ++i) got.push_back(pool->Spawn(item));
  EXPECT_EQ(got, expected);
  for (int round = 0; round < 300; ++round) {
    GameObject* go = pool->Spawn(item);
    ASSERT_NE(go, nullptr);
    for (const auto& d : destroyed) EXPECT_NE(go, d.get());
    ASSERT_TRUE(pool->Despawn(go));
  }
  EXPECT_EQ(pool->spawnedCount(), 100);
  EXPECT_EQ(pool->readyCount(), 80);
  for (int i = 0; i < 200; ++i) pool->Spawn(item);
  EXPECT_EQ(pool->spawnedCount(), 300);
  EXPECT_EQ(pool->readyCount(), 0);
}

}  // namespace engine::pool_test

// A tier-1 building's side belt drops items that left it behind its back, as the main belt does.
#include <gtest/gtest.h>

#include "core/testing/central_fixture.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/non_main_conveyor.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"

namespace korvel {
namespace {

// Steps a side belt frame by frame with pooled ore items and checks which of them arrive on the
// main belt. The side belt carries its items to the inserter at its far end, and the inserter
// hands them to the main belt. Three items go on: one is flagged as removed, one returns to the
// pool and its object is handed out again, one is left alone. The belt has to drop the first two
// by itself, since the test never takes them off it.
engine::Template OreTemplate() {
  engine::Json node = engine::Json::object();
  node["name"] = "Item_IronOre";
  engine::Json c = engine::Json::object();
  c["type"] = "ResourceItem";
  c["fields"] = {{"ItemType", "IronOre"}, {"yOffset", 0.5}};
  node["components"] = engine::Json::array({c});
  return engine::Template::FromJson(node, "Item_IronOre");
}

class SideBeltTest : public testing::CentralFixture {};

TEST_F(SideBeltTest, RemovedAndDespawnedItemsNeverReachTheInserterAndAReusedObjectIsLeftAlone) {
  Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
  system->ChangeConveyorSpeed(6);
  const engine::Template ore = OreTemplate();
  engine::GameObject* mainObject = engine::GameObject::Create("MainConveyor");
  auto* mainSpline = mainObject->AddComponent<engine::SplineComponent>();
  mainSpline->SetPoints({{0, 0.5f, 0}, {40, 0.5f, 0}});
  auto* main = mainObject->AddComponent<NonPhysicsConveyorSpline>();
  main->Path = mainSpline;
  main->EnsureStarted();
  engine::GameObject* inserterObject = engine::GameObject::Create("Inserter");
  inserterObject->transform()->SetPosition({6, 1.5f, 0});
  auto* inserter = inserterObject->AddComponent<ConveyorInserter>();
  inserter->TargetConveyor = main;
  engine::GameObject* sideObject = engine::GameObject::Create("SideConveyor");
  // Six units of belt, from z = 6 to z = 0, ending exactly at the inserter's position.
  sideObject->AddComponent<engine::SplineComponent>()->SetPoints({{6, 1.5f, 6}, {6, 1.5f, 0}});
  auto* side = sideObject->AddComponent<NonMainConveyor>();
  side->Inserter = inserter;
  side->EnsureStarted();

  engine::SpawnPool* pool = engine::Pools::Get(ResourceItem::kPoolName);
  const auto spawn = [&] {
    return pool->Spawn(ore, {6, 1.5f, 6}, glm::quat(1, 0, 0, 0))->GetComponent<ResourceItem>();
  };
  ResourceItem* collected = spawn();
  ResourceItem* despawned = spawn();
  ResourceItem* kept = spawn();
  for (ResourceItem* i : {collected, despawned, kept}) side->AddItem(i);
  Step(1.0f / 8);
  collected->IsRemoved = true;
  engine::GameObject* object = despawned->gameObject();
  engine::Pools::Despawn(ResourceItem::kPoolName, object);
  // The pool hands the same object out again, so the belt's old entry now refers to a live item
  // that was never put on it. Checking that the object is still alive would not tell the two
  // apart.
  ResourceItem* reused = spawn();
  ASSERT_EQ(reused->gameObject(), object);
  // A place off both belts: if the belt still moved its old entry, the position check at the end
  // would see it.
  reused->transform()->SetPosition({-9, 0, -9});
  Step(1.0f / 8);
  EXPECT_EQ(side->ItemCount(), 1u);
  StepSeconds(1.5, 1.0f / 8);
  EXPECT_EQ(kept->CurrentConveyor(), main);
  EXPECT_EQ(collected->CurrentConveyor(), nullptr);
  EXPECT_EQ(reused->CurrentConveyor(), nullptr);
  EXPECT_EQ(reused->transform()->position(), glm::vec3(-9, 0, -9));
  // A removed item is not taken on at all.
  side->AddItem(collected);
  EXPECT_EQ(side->ItemCount(), 0u);
}

}  // namespace
}  // namespace korvel

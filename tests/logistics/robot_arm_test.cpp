// Robot arms on a bound planet built in code: a melter with its bought arm beside a straight main
// belt. Picking, carrying and loading; the dice and the remembered spot; items removed or reused
// while the arm reaches; a held item when the building or the belt goes away; belt start (curve
// parameter 0) and the retry without a belt.
#include <gtest/gtest.h>

#include <functional>

#include "buildings/production_building_tier2_controller.h"
#include "content/mappers.h"
#include "core/testing/central_fixture.h"
#include "engine/world/pool.h"
#include "engine/world/world_systems.h"
#include "engine/world/spline_component.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"
#include "logistics/robot_arm_controller.h"
#include "core/testing/item_template.h"

namespace korvel {
namespace {

using Drive = RobotArmController::RobotDriveState;

using testing::ItemTemplate;

constexpr float kBeltLength = 40.0f;

class RobotArmTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    engine::WorldSystems::Install(runtime());  // the arm's joints turn by tweens
    CentralFixture::SetUp();
    Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    auto* mapper = central_->AddComponent<ResourcePrefabMapper>();
    mapper->MappedResources = {ResourceType::IronOre, ResourceType::SteelBar};
    mapper->ResourcePrefabs = {ItemTemplate("IronOre"), ItemTemplate("SteelBar")};
    ore = ItemTemplate("IronOre");
    sulfur = ItemTemplate("Sulfur");

    engine::GameObject* beltObject = engine::GameObject::Create("MainConveyor");
    auto* spline = beltObject->AddComponent<engine::SplineComponent>();
    spline->SetPoints({{0, 0.5f, 0}, {kBeltLength, 0.5f, 0}});
    belt = beltObject->AddComponent<NonPhysicsConveyorSpline>();
    belt->Path = spline;
    belt->EnsureStarted();

    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronMelter, 1}}, {0, 0}, {100, 100}}});
    base = bases["FIRST_BASE"];
    engine::GameObject* building = base->IronMelters[0]->gameObject();
    building->transform()->SetPosition({armX, 0, 10});
    t2 = building->AddComponent<ProductionBuildingTier2Controller>();
    engine::GameObject* armObject = engine::GameObject::Create("RobotArm", building->transform());
    armObject->SetActive(false);
    armObject->transform()->SetPosition({armX, 0, 2});
    arm = armObject->AddComponent<RobotArmController>();
    engine::GameObject* joint0 = engine::GameObject::Create("Base", armObject->transform());
    engine::GameObject* joint1 = engine::GameObject::Create("Shoulder", joint0->transform());
    engine::GameObject* gripper = engine::GameObject::Create("GrabbedParent", joint1->transform());
    arm->meshControllers = {joint0->transform(), joint1->transform()};
    arm->GrabbedParent = gripper->transform();
    arm->transformPoints_000 = {R"([{"x":0,"y":0.7071,"z":0,"w":0.7071},{"x":0.3,"y":0,"z":0,"w":0.954}])",
                                R"([{"x":0,"y":-0.7071,"z":0,"w":0.7071},{"x":0.3,"y":0,"z":0,"w":0.954}])"};
    arm->TPositionValues_000 = R"([{"x":0,"y":0,"z":0,"w":1},{"x":0,"y":0,"z":0,"w":1}])";
    arm->SourceConveyor = belt;
    arm->ProductionBuilding = t2;
    arm->SetRandomSeed(7);
    t2->RobotArm = arm;
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    system->ChangeConveyorSpeed(6);
  }

  void BuyMelterWithArm(float ratio = 1.0f) {
    auto data = BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::IronMelter), 0);
    data->ProductionT2->RobotArmBought = true;
    data->ProductionT2->RobotArmRatio = ratio;
    Savegame::AddBuilding(base->BaseID, BuildingId::IronMelter, data, true);
    base->EnableBuilding(BuildingId::IronMelter, 0, true);
  }
  // An item put on the belt by an inserter at x.
  ResourceItem* Feed(const engine::Template& t, float x, int value = 2) {
    engine::GameObject* go = engine::GameObject::Create("Inserter");
    go->transform()->SetPosition({x, 1.5f, 0});
    auto* inserter = go->AddComponent<ConveyorInserter>();
    inserter->TargetConveyor = belt;
    engine::GameObject* item =
        engine::Pools::Get(ResourceItem::kPoolName)->Spawn(t, {x, 1.5f, 0}, glm::quat(1, 0, 0, 0));
    auto* r = item->GetComponent<ResourceItem>();
    r->SetValue(value);
    inserter->EnqueueItem(r);
    return r;
  }
  // Steps frames until the arm leaves Idle (at most `seconds`).
  bool UntilReaching(double seconds = 10) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && arm->state == Drive::Idle; ++i) Step();
    return arm->state != Drive::Idle;
  }
  // The arm holds an item under its gripper when `takeAway` runs; the item must end up in the pool,
  // neither destroyed with the arm nor left in the scene.
  void HoldThenTakeAway(const std::function<void()>& takeAway) {
    BuyMelterWithArm();
    ResourceItem* item = Feed(ore, 5.0f);
    engine::Ref<ResourceItem> held(item);
    ASSERT_TRUE(UntilReaching());
    StepFrames(8);
    ASSERT_EQ(arm->HeldItem(), item);
    const int spawned = Spawned();
    takeAway();
    StepFrames(2);
    EXPECT_FALSE(held.alive());
    EXPECT_EQ(Spawned(), spawned - 1);
    // The pool hands the same object out again.
    engine::GameObject* again =
        engine::Pools::Get(ResourceItem::kPoolName)->Spawn(ore, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(again, item->gameObject());
    engine::Pools::Despawn(ResourceItem::kPoolName, again);
  }
  int64_t Loaded() { return t2->GetModel()->Data()->ProductionT2->LoadedAmount[ResourceType::IronOre]; }
  static int Spawned() { return engine::Pools::Get(ResourceItem::kPoolName)->spawnedCount(); }

  float armX = 30.0f;
  engine::Template ore, sulfur;
  NonPhysicsConveyorSpline* belt = nullptr;
  BaseController* base = nullptr;
  ProductionBuildingTier2Controller* t2 = nullptr;
  RobotArmController* arm = nullptr;
};

TEST_F(RobotArmTest, TheArmTakesAWantedItemOffTheBeltCarriesItAndLoadsItIntoItsBuilding) {
  BuyMelterWithArm();
  ASSERT_TRUE(arm->gameObject()->activeSelf());
  ASSERT_TRUE(arm->isInitialized);
  EXPECT_NEAR(arm->splineTFOfNearestPoint, armX / kBeltLength, 1e-3);
  const int64_t ironBefore = wallet->GetResource(ResourceType::IronOre);
  ResourceItem* other = Feed(sulfur, 26.0f);
  ResourceItem* item = Feed(ore, 5.0f, 3);
  engine::Ref<ResourceItem> held(item);
  ASSERT_TRUE(UntilReaching());
  EXPECT_EQ(arm->TargetObject(), item);
  EXPECT_TRUE(item->IsBeingPickedUp);
  EXPECT_FALSE(other->IsBeingPickedUp);      // not a type the melter takes
  EXPECT_EQ(item->CurrentConveyor(), belt);  // it rides on while the arm swings
  // The grab swing lasts 0.6 / 6 s; then the item is under the gripper and off the belt.
  StepFrames(8);
  ASSERT_EQ(arm->state, Drive::DriveToDropoff);
  EXPECT_EQ(arm->HeldItem(), item);
  EXPECT_EQ(item->transform()->parent(), arm->GrabbedParent.get());
  EXPECT_TRUE(item->IsBeingHandled);
  EXPECT_EQ(item->CurrentConveyor(), nullptr);
  const glm::quat grab = arm->meshControllers[0]->localRotation();
  EXPECT_NEAR(grab.y, 0.7071f, 0.02f);
  StepSeconds(0.55);
  EXPECT_EQ(Loaded(), 0);
  StepSeconds(0.1);
  EXPECT_EQ(Loaded(), 3);
  EXPECT_FALSE(held.alive());  // back in the pool
  EXPECT_EQ(arm->state, Drive::Idle);
  EXPECT_EQ(arm->TargetObject(), nullptr);
  // The sulfur rode past and was credited at the end of the belt.
  StepSeconds(3);
  EXPECT_EQ(wallet->GetResource(ResourceType::Sulfur), 2);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), ironBefore);
}

TEST_F(RobotArmTest, TheDiceDecideAgainstTheChanceAndAFailedSpotIsSkippedOnceThenRolledAgain) {
  BuyMelterWithArm(0.0f);
  system->ChangeConveyorSpeed(0.0001f);  // the item stays in reach
  ResourceItem* item = Feed(ore, armX);
  StepSeconds(0.5);  // landing
  ASSERT_EQ(belt->GetClosestSpotByTF(arm->splineTFOfNearestPoint), item);
  // Chance 0 never grabs: the roll, the skip, the roll again.
  arm->SingleGrabPercentage = 0.0f;
  const int spot = item->ConveyorSlot;
  while (arm->RememberedSpot() != -1) arm->CheckReach();  // the arm's own checks ran meanwhile
  EXPECT_FALSE(arm->CheckReach());
  EXPECT_EQ(arm->RememberedSpot(), spot);
  EXPECT_FALSE(arm->CheckReach());
  EXPECT_EQ(arm->RememberedSpot(), -1);
  EXPECT_FALSE(arm->CheckReach());
  EXPECT_EQ(arm->RememberedSpot(), spot);

  struct Case {
    float chance;
    int32_t seed;
  };
  for (const Case c : {Case{0.7f, 11}, Case{0.7f, 12}, Case{0.7f, 13}, Case{1.0f, 14}}) {
    engine::Random mirror(c.seed);
    arm->SetRandomSeed(c.seed);
    arm->SingleGrabPercentage = c.chance;
    // The first check rolls (the remembered spot was forgotten or is another).
    while (arm->RememberedSpot() != -1) EXPECT_FALSE(arm->CheckReach());
    const float draw = static_cast<float>(mirror.Next(0, 10000)) / 10000.0f;
    const bool grabbed = arm->CheckReach();
    EXPECT_EQ(grabbed, c.chance > draw) << c.chance << " draw " << draw;
    if (grabbed) {
      EXPECT_TRUE(item->IsBeingPickedUp);
      // Let go again for the next case.
      arm->gameObject()->SetActive(false);
      EXPECT_FALSE(item->IsBeingPickedUp);
      arm->gameObject()->SetActive(true);
      arm->Initialize();
      ASSERT_EQ(arm->state, Drive::Idle);
    }
  }
  EXPECT_EQ(arm->ChanceFor(ResourceType::IronOre), 1.0f);
  // A connector robot without a ratio for a type never grabs it.
  arm->IsConnectorRobot = true;
  arm->GrabPercentages[ResourceType::Sulfur] = 1.0f;
  EXPECT_EQ(arm->ChanceFor(ResourceType::IronOre), 0.0f);
  EXPECT_EQ(arm->ChanceFor(ResourceType::Sulfur), 1.0f);
  // Its connector robot shares the saved ratio map: a later slider change applies at once.
  auto saved = std::make_shared<SwitchRatioMap>();
  saved->insert_or_assign(ResourceType::IronOre, 0.25f);
  arm->SetConnectorGrab({ResourceType::IronOre}, saved);
  EXPECT_EQ(arm->ChanceFor(ResourceType::IronOre), 0.25f);
  EXPECT_EQ(arm->ChanceFor(ResourceType::Sulfur), 0.0f);
  saved->insert_or_assign(ResourceType::IronOre, 0.5f);
  EXPECT_EQ(arm->ChanceFor(ResourceType::IronOre), 0.5f);
}

TEST_F(RobotArmTest, AFullOrDisabledBuildingIsNotServed) {
  BuyMelterWithArm();
  t2->LoadConsumedItem(ResourceType::IronOre, static_cast<int64_t>(t2->GetModel()->GetStorageCapacity()));
  ResourceItem* item = Feed(ore, 5.0f);
  EXPECT_FALSE(UntilReaching(6));
  EXPECT_FALSE(item->IsBeingPickedUp);
  // Its production running down the storage makes room again.
  t2->GetModel()->Data()->ProductionT2->LoadedAmount[ResourceType::IronOre] = 0;
  t2->SetEnabled(false);
  Feed(ore, 5.0f);
  EXPECT_FALSE(UntilReaching(6));
  t2->SetEnabled(true);
  Feed(ore, 5.0f);
  EXPECT_TRUE(UntilReaching(6));
}

TEST_F(RobotArmTest, AnItemRemovedOrReusedWhileTheArmReachesIsNeverTaken) {
  enum class Gone { TappedAndMarkedRemoved, DespawnedAndReused, CreditedAtTheEnd };
  for (Gone gone : {Gone::TappedAndMarkedRemoved, Gone::DespawnedAndReused, Gone::CreditedAtTheEnd}) {
    SCOPED_TRACE(static_cast<int>(gone));
    if (gone == Gone::TappedAndMarkedRemoved) BuyMelterWithArm();
    ResourceItem* item = Feed(ore, 5.0f);
    ASSERT_TRUE(UntilReaching());
    ASSERT_EQ(arm->TargetObject(), item);
    // No further grabs: whatever the arm does next is about this item.
    t2->GetModel()->Data()->ProductionT2->RobotArmRatio = 0;
    ResourceItem* reused = nullptr;
    switch (gone) {
      case Gone::TappedAndMarkedRemoved:
        belt->RemoveItemFromBelt(item);
        item->IsRemoved = true;
        break;
      case Gone::DespawnedAndReused:
        belt->RemoveItemFromBelt(item);
        engine::Pools::Despawn(ResourceItem::kPoolName, item->gameObject());
        reused = Feed(ore, armX);  // the same pooled object, a new spawn
        ASSERT_EQ(reused, item);
        break;
      case Gone::CreditedAtTheEnd:
        item->ConveyorProgress = kBeltLength - 0.01f;
        break;
    }
    const int64_t before = Loaded();
    StepSeconds(1.0);
    EXPECT_EQ(arm->state, Drive::Idle);
    EXPECT_EQ(arm->HeldItem(), nullptr);
    EXPECT_EQ(Loaded(), before);
    if (reused != nullptr) {
      EXPECT_FALSE(reused->IsBeingHandled);
      EXPECT_NE(reused->transform()->parent(), arm->GrabbedParent.get());
    }
    if (gone == Gone::TappedAndMarkedRemoved) engine::Pools::Despawn(ResourceItem::kPoolName, item->gameObject());
    StepSeconds(8);  // the belt runs empty
    t2->GetModel()->Data()->ProductionT2->RobotArmRatio = 1;
  }
}

TEST_F(RobotArmTest, AHeldItemGoesBackToThePoolWhenTheArmIsSwitchedOff) {
  HoldThenTakeAway([this] { arm->gameObject()->SetActive(false); });
}

TEST_F(RobotArmTest, AHeldItemGoesBackToThePoolWhenItsBuildingGoesAway) {
  HoldThenTakeAway([this] { engine::Destroy(t2->gameObject()); });
}

TEST_F(RobotArmTest, AHeldItemGoesBackToThePoolWhenTheBeltGoesAway) {
  HoldThenTakeAway([this] { engine::Destroy(belt->gameObject()); });
}

TEST_F(RobotArmTest, AnArmAtTheBeltStartIsReadyAtOnceAndOneWithoutABeltRetriesUntilItHasOne) {
  // The belt's start is curve parameter 0, a place like any other.
  arm->transform()->SetPosition({-3, 0, 1});
  BuyMelterWithArm();
  EXPECT_TRUE(arm->isInitialized);
  EXPECT_EQ(arm->splineTFOfNearestPoint, 0.0f);
  system->ChangeConveyorSpeed(1);  // the item stays near the start for a few checks
  ResourceItem* item = Feed(ore, 0.0f);
  StepSeconds(0.3);
  EXPECT_EQ(arm->TargetObject(), item);

  // No belt: a retry every 0.1 s; the belt known at 0.25 s starts the arm at the next retry.
  arm->gameObject()->SetActive(false);
  arm->SourceConveyor = nullptr;
  arm->gameObject()->SetActive(true);
  arm->Initialize();
  EXPECT_FALSE(arm->isInitialized);
  StepSeconds(0.25);
  EXPECT_FALSE(arm->isInitialized);
  arm->Initialize();  // called again while a retry is pending: still one chain
  arm->SourceConveyor = belt;
  EXPECT_FALSE(arm->isInitialized);
  StepSeconds(0.1);
  EXPECT_TRUE(arm->isInitialized);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST_F(RobotArmTest, BuyingTheArmSwitchesItOnAndStartsItAtTheFirstArmsRatio) {
  auto data = BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::IronMelter), 0);
  Savegame::AddBuilding(base->BaseID, BuildingId::IronMelter, data, true);
  base->EnableBuilding(BuildingId::IronMelter, 0, true);
  ASSERT_FALSE(arm->gameObject()->activeSelf());
  ASSERT_EQ(base->BuyRobotArm(t2->GetModel()).reason, Refusal::Ok);  // the first arm of the game costs nothing
  EXPECT_TRUE(arm->gameObject()->activeSelf());
  EXPECT_TRUE(arm->isInitialized);
  EXPECT_FLOAT_EQ(arm->SingleGrabPercentage, 0.7f);
  // At seven tenths some of twenty items are taken.
  int reached = 0;
  for (int i = 0; i < 20; ++i) {
    Feed(ore, 5.0f);
    if (UntilReaching(2)) ++reached;
    StepSeconds(1.5);
  }
  EXPECT_GT(reached, 0);
  EXPECT_GT(Loaded(), 0);
}

// The connector belt a connector robot drops onto.
class RecordingConnectingBelt final : public engine::Component, public IConnectingBelt {
 public:
  std::vector<engine::Ref<ResourceItem>> inserted;
  bool HasRobot() const override { return true; }
  void Insert(ResourceItem* item) override { inserted.emplace_back(item); }
};

TEST_F(RobotArmTest, AnArmWithoutABuildingPassesItemsToItsConnectorBeltOrPutsThemAtItsDropOffPoint) {
  for (const bool toBelt : {true, false}) {
    SCOPED_TRACE(toBelt ? "connector belt" : "drop-off point");
    engine::GameObject* go = engine::GameObject::Create(toBelt ? "Robot" : "Arm");
    go->SetActive(false);
    go->transform()->SetPosition({armX, 0, -2});
    engine::GameObject* gripper = engine::GameObject::Create("GrabbedParent", go->transform());
    engine::GameObject* point = engine::GameObject::Create("Dropoff");
    point->transform()->SetPosition({armX, 0, -6});
    auto* robot = go->AddComponent<RobotArmController>();
    robot->GrabbedParent = gripper->transform();
    robot->SourceConveyor = belt;
    robot->ItemTypesToGrab = {ResourceType::IronOre};
    robot->IsConnectorRobot = true;
    robot->GrabPercentages[ResourceType::IronOre] = 1.0f;
    RecordingConnectingBelt* onward = nullptr;
    if (toBelt) {
      onward = engine::GameObject::Create("ConnectorBelt")->AddComponent<RecordingConnectingBelt>();
      robot->TargetConveyor = onward;
    } else {
      robot->DropoffItemPosition = point->transform();
    }
    go->SetActive(true);
    robot->Initialize();
    ResourceItem* item = Feed(ore, 5.0f);
    for (int i = 0; i < 600 && robot->state == Drive::Idle; ++i) Step();
    ASSERT_EQ(robot->TargetObject(), item);
    StepSeconds(1.0);
    EXPECT_EQ(robot->state, Drive::Idle);
    EXPECT_FALSE(item->IsBeingHandled || item->IsBeingPickedUp || item->IsRemoved);
    EXPECT_EQ(item->CurrentConveyor(), nullptr);
    if (toBelt) {
      ASSERT_EQ(onward->inserted.size(), 1u);
      EXPECT_EQ(onward->inserted[0].get(), item);
      EXPECT_EQ(item->ConveyorProgress, 0.0f);
    } else {
      EXPECT_EQ(item->transform()->parent(), point->transform());
      EXPECT_NEAR(item->transform()->position().z, -6.0f, 1e-4);
    }
    engine::Destroy(go);
    engine::Pools::Despawn(ResourceItem::kPoolName, item->gameObject());
    Step();
  }
}

}  // namespace
}  // namespace korvel

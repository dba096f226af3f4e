// Connector belts, robots and pipes between bases on small scenes built in code, driven by the
// manual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "../bases/offline_test_fixture.h"
#include "buildings/oil_tank.h"
#include "core/testing/central_fixture.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "logistics/connector_belt.h"
#include "logistics/connector_pipe.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"
#include "core/testing/item_template.h"

namespace korvel {
namespace {

using R = ResourceType;
// Frames of 1/8 s at belt speed 6 move items exactly 0.75 per frame.
constexpr float kDt = 0.125f;

using testing::ItemTemplate;

// A straight main belt along +X at height 0.5, z = `z`, from x = 0 to x = length.
NonPhysicsConveyorSpline* MakeMainBelt(float length, float z, engine::Transform* parent = nullptr) {
  engine::GameObject* go = engine::GameObject::Create("MainConveyor", parent);
  auto* spline = go->AddComponent<engine::SplineComponent>();
  spline->SetPoints({{0, 0.5f, z}, {length, 0.5f, z}});
  auto* belt = go->AddComponent<NonPhysicsConveyorSpline>();
  belt->Path = spline;
  // Start-up is forced here, after Path is set, so a test can insert items before it has stepped a
  // single frame.
  belt->EnsureStarted();
  return belt;
}

// The inserter feeds the belt at the place nearest to where it stands, so the x of `at` decides
// how far its items still have to ride.
ConveyorInserter* MakeInserter(NonPhysicsConveyorSpline* belt, glm::vec3 at, engine::Transform* parent = nullptr) {
  engine::GameObject* go = engine::GameObject::Create("Inserter", parent);
  go->transform()->SetPosition(at);
  auto* inserter = go->AddComponent<ConveyorInserter>();
  inserter->TargetConveyor = belt;
  return inserter;
}

// A connector belt object on `host` (a new object when null) with a straight route of `length`.
ConnectorBeltController* MakeConnector(engine::GameObject* host, float length, ConveyorInserter* out,
                                       const std::string& name = "Connector") {
  // The name is used only when no host is given; a host keeps its own.
  engine::GameObject* go = host != nullptr ? host : engine::GameObject::Create(name);
  engine::GameObject* path = engine::GameObject::Create("Path", go->transform());
  auto* spline = path->AddComponent<engine::SplineComponent>();
  // The route lies at z = 20, away from the main belts at z = 0 and z = 40, so an item's z shows
  // which belt is carrying it.
  spline->SetPoints({{0, 1, 20}, {length, 1, 20}});
  engine::GameObject* travellers = engine::GameObject::Create("TravellersParent", go->transform());
  // Unlike MakeMainBelt, this leaves the belt unstarted. Callers can finish the wiring first, and
  // must step a frame before they read the measured length.
  auto* belt = go->AddComponent<ConnectorBeltController>();
  belt->Path = spline;
  belt->OutgoingInserter = out;
  belt->TravellersParent = travellers;
  return belt;
}

// Tests of a connector belt on its own, with no base or saved building around it. The fixture
// supplies a 60 unit receiving belt with an inserter at its middle, and each test makes its own
// connector, choosing the route length and whether it has an outgoing inserter.
class ConnectorBeltTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    // The save data is shared static state, so each test gets a new wallet and can compare
    // credited amounts exactly.
    Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    system->ChangeConveyorSpeed(6);
    ore = ItemTemplate("IronOre");
    receiving = MakeMainBelt(60, 0);
    inserter = MakeInserter(receiving, {30, 1.5f, 0});
  }
  ResourceItem* Spawn(const engine::Template& t, int value = 1) {
    engine::GameObject* go = engine::Pools::Get(ResourceItem::kPoolName)->Spawn(t, {0, 1, 0}, glm::quat(1, 0, 0, 0));
    auto* item = go->GetComponent<ResourceItem>();
    // The value is set at every spawn, because the pool can hand out an object that was used
    // before.
    item->SetValue(value);
    return item;
  }
  // Compares object identity, so two items with the same resource and value are still told apart.
  bool Going(ConnectorBeltController* belt, ResourceItem* item) {
    for (const auto& r : belt->ItemsGoing) {
      if (r.get() == item) return true;
    }
    return false;
  }

  engine::Template ore;
  NonPhysicsConveyorSpline* receiving = nullptr;
  ConveyorInserter* inserter = nullptr;
};

// Follows one item through the whole chain: insertion, the ride, the frame of waiting at the end,
// the hand-over, and the credit at the end of the receiving belt.
TEST_F(ConnectorBeltTest, AnItemRidesTheRouteAndIsHandedToTheReceivingInserterOneFrameAfterItArrives) {
  ConnectorBeltController* belt = MakeConnector(nullptr, 30, inserter);
  Step(kDt);  // the belt starts and measures its route
  EXPECT_FLOAT_EQ(belt->TravelDistance, 30.0f);
  ResourceItem* item = Spawn(ore, 7);
  belt->Insert(item);
  EXPECT_EQ(item->transform()->parent(), belt->TravellersParent->transform());
  EXPECT_EQ(item->ConveyorProgress, 0.0f);
  // 20 frames of 0.75 units give 15 of the 30 units.
  StepFrames(20, kDt);  // half way: 15 units along the route
  EXPECT_NEAR(item->transform()->position().x, 15.0f, 1e-3f);
  EXPECT_NEAR(item->transform()->position().z, 20.0f, 1e-3f);
  // At 0.75 per frame the route's end comes after 40 frames (41 when the measured length is a
  // hair above 30); the item waits there, unmoved, for one frame.
  int frames = 20;
  // ItemIDToRemove stays -1 until an item has reached the end. The limit of 60 frames turns an
  // item that never arrives into a failed check instead of an endless loop.
  while (belt->ItemIDToRemove == -1 && frames < 60) {
    Step(kDt);
    ++frames;
  }
  EXPECT_TRUE(frames == 40 || frames == 41) << frames;
  // The arrival frame only marks the item: it is still listed here, and the next step hands it
  // over.
  EXPECT_TRUE(Going(belt, item));
  EXPECT_GE(item->ConveyorProgress, belt->TravelDistance);
  Step(kDt);
  EXPECT_FALSE(Going(belt, item));
  EXPECT_EQ(item->CurrentConveyor(), receiving);
  // The receiving belt carries it to its end, where it is credited.
  StepSeconds(12, kDt);
  // From the inserter at x = 30 to the belt's end at 60 is 30 units, or 5 s at speed 6, so 12 s is
  // ample. The 7 is the value given at the spawn.
  EXPECT_EQ(wallet->GetResource(R::IronOre), 7);
}

// Both items are inserted before the same frame, so they keep equal progress and reach the end
// together, while the belt can mark only one index at a time for removal.
TEST_F(ConnectorBeltTest, ItemsArrivingInOneFrameLeaveInSuccessiveFramesTheLaterFirst) {
  ConnectorBeltController* belt = MakeConnector(nullptr, 30, inserter);
  Step(kDt);
  ResourceItem* first = Spawn(ore);
  ResourceItem* second = Spawn(ore);
  belt->Insert(first);
  belt->Insert(second);
  belt->Insert(second);  // a repeated hand-over adds nothing
  // The size must be right before the loop below runs, since the index expected after it is a
  // position in this list.
  ASSERT_EQ(belt->ItemsGoing.size(), 2u);
  while (belt->ItemIDToRemove == -1) Step(kDt);
  // Index 1 is the second item. With both at the end, the later index is the one that stays
  // marked, so the first item has to wait another frame.
  EXPECT_EQ(belt->ItemIDToRemove, 1);
  Step(kDt);
  EXPECT_TRUE(Going(belt, first));
  EXPECT_FALSE(Going(belt, second));
  Step(kDt);
  EXPECT_FALSE(Going(belt, first));
  EXPECT_TRUE(belt->ItemsGoing.empty());
}

// Three items leave the belt's care in different ways: one is flagged as removed, one goes back to
// the pool under the belt's hands, and one rides on to the end as the control.
TEST_F(ConnectorBeltTest, RemovedAndDespawnedItemsAreDroppedAndAReusedPoolObjectIsLeftAlone) {
  ConnectorBeltController* belt = MakeConnector(nullptr, 30, inserter);
  Step(kDt);
  ResourceItem* collected = Spawn(ore);
  ResourceItem* despawned = Spawn(ore);
  ResourceItem* kept = Spawn(ore, 3);
  for (ResourceItem* i : {collected, despawned, kept}) belt->Insert(i);
  // Four frames put all three 3 units along the route, so the removals happen in the middle of the
  // ride.
  StepFrames(4, kDt);
  collected->IsRemoved = true;  // a gem tap or the storage took it
  engine::GameObject* object = despawned->gameObject();
  engine::Pools::Despawn(ResourceItem::kPoolName, object);
  // The pool hands the same object out again, for something else.
  ResourceItem* reused = Spawn(ore);
  // The rest of the test only means something if the pool really gave back the same object, hence
  // an assertion and not an expectation.
  ASSERT_EQ(reused->gameObject(), object);
  // A place far off the route, so that any position the belt still wrote to its former item would
  // show up below.
  reused->transform()->SetPosition({-50, 0, -50});
  Step(kDt);
  // A single frame is enough to drop both lost items, and the survivor moves down to index 0.
  ASSERT_EQ(belt->ItemsGoing.size(), 1u);
  EXPECT_EQ(belt->ItemsGoing[0].get(), kept);
  // With the 5 frames already stepped this makes 47, past the 40 or 41 needed for 30 units plus
  // the one for the hand-over.
  StepFrames(42, kDt);
  EXPECT_EQ(kept->CurrentConveyor(), receiving);
  EXPECT_EQ(collected->CurrentConveyor(), nullptr);
  EXPECT_EQ(reused->CurrentConveyor(), nullptr);
  EXPECT_EQ(reused->transform()->position(), glm::vec3(-50, 0, -50));
  // Inserting an item already marked removed does nothing at all.
  belt->Insert(collected);
  EXPECT_TRUE(belt->ItemsGoing.empty());
}

TEST_F(ConnectorBeltTest, WithoutAnOutgoingInserterTheItemWaitsAtTheEndInsteadOfVanishing) {
  // A 3 unit route takes about 4 frames, so the 3 s below (24 frames) leave the item at the end
  // for a long time with nowhere to go.
  ConnectorBeltController* belt = MakeConnector(nullptr, 3, nullptr);
  Step(kDt);
  ResourceItem* item = Spawn(ore);
  belt->Insert(item);
  StepSeconds(3, kDt);
  EXPECT_TRUE(Going(belt, item));
  // Staying in the list is not enough: the item must not have been returned to the pool either.
  EXPECT_TRUE(item->IsSpawned());
}

// ---- connectors bought in a base ---------------------------------------------------------------

class BoughtConnectorTest : public testing::CentralFixture {
 protected:
  static constexpr const char* kFrom = "BASE_01_02";
  static constexpr const char* kTo = "BASE_01_03";

  // Builds two bases, puts the connector on the building object that a purchase will enable, and
  // binds only when everything is wired. Each test then buys the belt itself, so that it can
  // choose the saved ratios.
  void SetUp() override {
    CentralFixture::SetUp();
    Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    system->ChangeConveyorSpeed(6);
    ore = ItemTemplate("IronOre");
    copper = ItemTemplate("Copper");
    BuildPlanet("Planet_01", {{kFrom, 0, {{BuildingId::ConnectorBeltSD, 1}}, {0, 0}, {100, 100}}, {kTo, 0, {}}});
    from = bases[kFrom];
    to = bases[kTo];
    source = MakeMainBelt(40, 0, from->transform());
    from->MainConveyor = source->gameObject();
    receiving = MakeMainBelt(60, 40, to->transform());
    to->MainConveyor = receiving->gameObject();
    // The planet was built with one connector place in the first base, so index 0 exists; it
    // matches the index 0 used when buying.
    engine::GameObject* host = from->ConnectorBeltsSD[0]->gameObject();
    belt = MakeConnector(host, 30, MakeInserter(receiving, {30, 1.5f, 40}, host->transform()));
    engine::GameObject* robotObject = engine::GameObject::Create("Robot", host->transform());
    // The robot stands beside the source belt at x = 10, and AtTheRobot puts its items at that
    // same x.
    robotObject->transform()->SetPosition({10, 2, 2});
    robot = robotObject->AddComponent<ConnectorRobotController>();
    robot->ResourcesForGrab = {R::IronOre, R::Copper};
    // The grab decision involves chance for ratios between 0 and 1; a fixed seed makes every run
    // repeat the same draws.
    robot->SeedForTesting(5);
    belt->SetHasRobot(true);
    belt->Robot = robot;
    belt->SourceBase = from;
    belt->ConnectedBase = to;
    Bind();
    // A fatal failure in SetUp keeps the test body from running on a half-built planet.
    ASSERT_TRUE(system->IsPlanetLoaded());
  }
  // Buys the connector the way a save would hold it: the ratios go into the record first, then the
  // record into the save, and only then is the building enabled. Enabling reads the saved map, so
  // ratios written later would miss it.
  BuildingModel* Buy(const engine::OrderedMap<R, float>& saved) {
    auto record = BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::ConnectorBeltSD), 0);
    record->Connector->SwitchRatios = saved;
    Savegame::AddBuilding(kFrom, BuildingId::ConnectorBeltSD, record, true);
    return from->EnableBuilding(BuildingId::ConnectorBeltSD, 0, true);
  }
  // An item on the source belt in the spot passing the robot now.
  ResourceItem* AtTheRobot(const engine::Template& t) {
    engine::GameObject* go =
        engine::Pools::Get(ResourceItem::kPoolName)->Spawn(t, {10, 1.5f, 0}, glm::quat(1, 0, 0, 0));
    auto* item = go->GetComponent<ResourceItem>();
    // Looks up the curve parameter nearest to the robot: x = 10 on a 40 unit belt gives 0.25.
    const float tf = source->Path->NearestParameterToWorld(robot->transform()->position());
    // An expectation is used because fatal assertions cannot be placed in a function that returns
    // a value.
    EXPECT_TRUE(source->TryInsert(item, tf, glm::vec3(0), false));
    return item;
  }
  // Returns a reference into the live save, so writing through it changes what the robot reads.
  // Call it only after Buy, as the lookups throw when there is no record.
  SwitchRatioMap& Saved() {
    return Savegame::Data.Bases->at(kFrom)
        ->BoughtBuildings.at(BuildingId::ConnectorBeltSD)
        .at(0)
        ->Connector->SwitchRatios;
  }

  engine::Template ore, copper;
  BaseController* from = nullptr;
  BaseController* to = nullptr;
  NonPhysicsConveyorSpline* source = nullptr;
  NonPhysicsConveyorSpline* receiving = nullptr;
  ConnectorBeltController* belt = nullptr;
  ConnectorRobotController* robot = nullptr;
};

TEST_F(BoughtConnectorTest, TheRobotGrowsTheSavedMapAndNeverGrabsATypeUntilItsSliderMoves) {
  BuildingModel* model = Buy({{R::IronOre, 0.5f}});
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(belt->Model(), model);
  // Iron keeps its saved 0.5, while copper, which the robot can grab but the save did not list, is
  // added with 0.
  EXPECT_EQ(Saved(), (SwitchRatioMap{{R::IronOre, 0.5f}, {R::Copper, 0.0f}}));
  EXPECT_EQ(robot->ItemTypesToGrab(), (std::vector<R>{R::IronOre, R::Copper}));
  EXPECT_EQ(belt->GetTransportedResources(), (std::vector<R>{R::IronOre, R::Copper}));
  // Enabled again (a load enables bought buildings twice): the receiving base lists it once.
  model->RaiseOnEnabled();
  EXPECT_EQ(to->GetBeltsConnectingToHere().size(), 1u);

  ResourceItem* c = AtTheRobot(copper);
  // No frame is stepped in between, so the copper stays within reach for all 50 checks and only
  // the ratio can prevent a grab.
  for (int k = 0; k < 50; ++k) robot->CheckReach();
  EXPECT_EQ(c->CurrentConveyor(), source) << "a ratio of 0 never grabs";
  // The menu's slider writes the saved map itself and pushes it again.
  Saved().insert_or_assign(R::Copper, 1.0f);
  // Changing the saved map is not enough by itself; this call makes the robot take over the new
  // ratio. At 1.0 a single check must then succeed.
  robot->SetItemTypes();
  robot->CheckReach();
  EXPECT_EQ(c->CurrentConveyor(), nullptr);
  ASSERT_EQ(belt->ItemsGoing.size(), 1u);
  EXPECT_EQ(belt->ItemsGoing[0].get(), c);
}

TEST_F(BoughtConnectorTest, ABoughtBeltCarriesGrabbedItemsIntoTheOtherBasesWallet) {
  Buy({{R::IronOre, 1.0f}});
  // The test compares the growth from here, so whatever the wallet holds at this point does not
  // matter.
  const int64_t before = wallet->GetResource(R::IronOre);
  ResourceItem* item = AtTheRobot(ore);
  item->SetValue(9);
  // The grab check runs on its own every 0.1 s; the belts stand still until it has.
  system->ChangeConveyorSpeed(0);
  // Two frames of 1/8 s cover the 0.1 s interval. At speed 0 the item can neither pass the robot
  // nor advance on the connector.
  StepSeconds(0.25f, kDt);
  ASSERT_EQ(belt->ItemsGoing.size(), 1u);
  system->ChangeConveyorSpeed(6);
  // 42 frames of 0.75 give 31.5 units, enough for the 30 unit route and the hand-over frame, yet
  // too short for the item to finish the receiving belt.
  StepSeconds(5.25f, kDt);
  EXPECT_EQ(item->CurrentConveyor(), receiving);
  StepSeconds(10, kDt);
  EXPECT_EQ(wallet->GetResource(R::IronOre) - before, 9);
}

// ---- offline flows through live connectors -----------------------------------------------------

class TwoWayOfflineTest : public testing::OfflineFixture {};

// Each row traces to numbers. For 0.6 and 0.4, 2 x 0.7 x 0.6 = 0.84 goes over and 0.4 of that,
// 0.336, comes back, leaving B 0.504 and A 1.496. For 0.5 and 1.0, half is not above half, so a
// full 1.0 goes over and 0.7 returns. With 0 going over there is nothing to send back.
TEST_F(TwoWayOfflineTest, EachDirectionSplitsItsFlowByItsOwnRatioWithTheCrystalRule) {
  const char* kA = "BASE_01_01";
  const char* kB = "BASE_01_02";
  struct Case {
    float there, back;
    double movedThere, movedBack;
  };
  // The float 0.7f is widened on purpose: it differs from the double 0.7 by about 1e-8, far more
  // than EXPECT_DOUBLE_EQ tolerates.
  const double f07 = static_cast<double>(0.7f);
  // Harvester A makes 2 crystals per second; crystals above half the ratio move 70 % of it.
  const Case cases[] = {
      {0.6f, 0.4f, 2.0 * f07 * static_cast<double>(0.6f),
       2.0 * f07 * static_cast<double>(0.6f) * static_cast<double>(0.4f)},
      {0.5f, 1.0f, 1.0, 1.0 * f07},
      {0.0f, 1.0f, 0.0, 0.0},
  };
  // The packed content offers only one-way belts; a two-way one is the same building kind.
  BuildingDefinition twoWayDefinition = content->Buildings.at(planetId).at(BuildingId::ConnectorBeltSD);
  twoWayDefinition.Id = BuildingId::ConnectorBelt;
  // The definition has to be in the content before Load, which builds a base containing this
  // building kind.
  content->Buildings.at(planetId).insert_or_assign(BuildingId::ConnectorBelt, twoWayDefinition);
  Load({{kA, 0, {{BuildingId::HarvesterStation, 1}, {BuildingId::ConnectorBelt, 1}}}, {kB, 0, {}}},
       {{kA, BuildingId::HarvesterStation, 0, nullptr}, {kA, BuildingId::ConnectorBelt, 0, nullptr}});
  // The expected flows rest on these settings giving 2 crystals per second; changing any of them
  // means recomputing the table above.
  SetRecipe(RecipeId::HarvesterBlueCrystal, 3, 20);
  Definition(BuildingId::HarvesterStation).CollectionDuration = 6;
  Definition(BuildingId::HarvesterStation).HarvesterBaseSlots = 4;
  Tune();
  BuildingModel* model = Model(kA, BuildingId::ConnectorBelt);
  ASSERT_NE(model, nullptr);
  auto* twoWay = model->gameObject()->AddComponent<BidirectionalConnectorController>();
  ConnectorBeltController* belts[2];
  for (int d = 0; d < 2; ++d) {
    engine::GameObject* dir = engine::GameObject::Create(d == 0 ? "D1" : "D2", model->transform());
    // No outgoing inserter is needed, since the test body steps no frames and no item ever rides
    // these routes.
    belts[d] = MakeConnector(dir, 10, nullptr);
    engine::GameObject* robotObject = engine::GameObject::Create("Robot", dir->transform());
    auto* robot = robotObject->AddComponent<ConnectorRobotController>();
    robot->ResourcesForGrab = {R::BlueCrystal};
    belts[d]->SetHasRobot(true);
    belts[d]->Robot = robot;
    // The first belt runs from A to B and the second from B to A; swapping the bases would swap
    // the meaning of the two ratios.
    belts[d]->SourceBase = bases[d == 0 ? kA : kB];
    belts[d]->ConnectedBase = bases[d == 0 ? kB : kA];
  }
  twoWay->D1 = belts[0];
  twoWay->D2 = belts[1];
  // Raised by hand after the wiring, because the two-way controller and its belts were added only
  // after Load had set up the model.
  model->RaiseOnEnabled();
  BuildingModelData& record = Record(kA, BuildingId::ConnectorBelt);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.there << " / " << c.back);
    // Each case overwrites the ratios of the one before in the saved record, so the same loaded
    // scene serves all three.
    record.Connector->SwitchRatios.insert_or_assign(R::BlueCrystal, c.there);
    record.Connector->SwitchRatiosD2.insert_or_assign(R::BlueCrystal, c.back);
    offline->CalculateFastForward(engine::TimeSpan::FromSeconds(10));
    // The expected amounts do not grow with the 10 s: they are flows per second. The two checks
    // together add up to 2.0, so nothing is lost between the bases.
    EXPECT_DOUBLE_EQ(Available(kB, R::BlueCrystal), c.movedThere - c.movedBack);
    EXPECT_DOUBLE_EQ(Available(kA, R::BlueCrystal), 2.0 - c.movedThere + c.movedBack);
  }
}

// ---- pipes -------------------------------------------------------------------------------------

class ConnectorPipeTest : public testing::CentralFixture {
 protected:
  static constexpr const char* kBase = "BASE_01_03";

  // Wires a tank, a pipe and a long main belt, enables the pipe from a saved record, and then
  // reads the cycle value and duration from the running game rather than fixing them here, so the
  // tests follow the packed content.
  void SetUp() override {
    CentralFixture::SetUp();
    Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    system->ChangeConveyorSpeed(6);
    BuildPlanet("Planet_01", {{kBase, 0, {{BuildingId::ConnectorPipe, 1}}, {0, 0}, {100, 100}}});
    base = bases[kBase];
    BuildingModel* tankModel = AddBuilding(base->gameObject(), BuildingId::OilTankMain, "OilTankMain");
    tank = tankModel->gameObject()->AddComponent<OilTankMonitorController>();
    base->StartBuildings.emplace_back(tankModel);
    belt = MakeMainBelt(200, 0, base->transform());
    engine::GameObject* host = base->ConnectorPipes[0]->gameObject();
    pipe = host->AddComponent<ConnectorPipeController>();
    pipe->ResourcePrefab = ItemTemplate("Oil");
    pipe->Inserter = MakeInserter(belt, {5, 1.5f, 0}, host->transform());
    pipe->MainTank = tank;
    pipe->ConnectedBase = base;
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    Savegame::AddBuilding(kBase, BuildingId::ConnectorPipe,
                          BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::ConnectorPipe), 0),
                          true);
    model = base->EnableBuilding(BuildingId::ConnectorPipe, 0, true);
    ASSERT_NE(model, nullptr);
    // Must come before the duration is read below, so that the tests count with the speed the pipe
    // will really use.
    model->productionSpeedBase = 1;
    // Large enough that the fill amounts set by the tests are not limited by the tank's size.
    tank->TotalCapacity = 100000;
    cycleValue =
        research->GetTotalProductionValue(BuildingId::ConnectorPipe, model->GetActiveRecipe()->ID, kBase, true);
    duration = model->GetProductionDuration(false);
    ASSERT_GT(cycleValue, 0);
  }
  int64_t Fill() { return static_cast<int64_t>(tank->GetStoredAmount()); }
  // Adds up oil that has left the tank but is not yet credited: plain amounts while it waits in
  // the pipe, item values once it lies on the belt.
  int64_t OilInFlight() {
    int64_t sum = 0;
    for (int a : pipe->ItemsWaiting()) sum += a;
    for (int k : belt->ActiveItemIndexes()) sum += belt->Items()[static_cast<size_t>(k)]->Value();
    return sum;
  }

  BaseController* base = nullptr;
  OilTankMonitorController* tank = nullptr;
  NonPhysicsConveyorSpline* belt = nullptr;
  ConnectorPipeController* pipe = nullptr;
  BuildingModel* model = nullptr;
  int cycleValue = 0;
  float duration = 0;
};

// Checks conservation: at any moment the oil missing from the tank must equal the oil in flight
// plus the oil in the wallet.
TEST_F(ConnectorPipeTest, ThePipeDrainsTheTankByItsCycleValueEachCycleAndLosesNoOil) {
  EXPECT_EQ(base->GetPipesConnectingToHere().size(), 1u);
  EXPECT_EQ(tank->GetConnectorPipe(), pipe);
  const int64_t start = 10 * static_cast<int64_t>(cycleValue);
  tank->SetFillAmount(static_cast<double>(start));
  // A cycle ends in the first frame whose timer is past the duration.
  const int framesPerCycle = static_cast<int>(std::floor(duration * 64)) + 1;
  // For a duration of 2 s the count above is 129 frames: after 128 the timer is exactly 2 and not
  // yet past it. Steps of 1/64 s add up without rounding, and the timer restarts from 0, so every
  // cycle takes the same number of frames.
  for (int cycle = 1; cycle <= 4; ++cycle) {
    StepFrames(framesPerCycle, 1.0f / 64);
    EXPECT_EQ(Fill(), start - cycle * cycleValue) << "cycle " << cycle;
    EXPECT_LE(pipe->GetInsertingTimerValue(), duration);
  }
  // Whatever left the tank is in a barrel on its way or already in the wallet.
  EXPECT_EQ(OilInFlight() + wallet->GetResource(R::Oil), 4 * static_cast<int64_t>(cycleValue));
  // From x = 5 to the end at 200 is 195 units, or 32.5 s at speed 6, so the first barrels are
  // credited within these 40 s.
  StepSeconds(40, 1.0f / 16);
  // More cycles have run meanwhile, so the amount drawn is taken from the tank itself instead of
  // counting cycles.
  const int64_t drawn = start - Fill();
  EXPECT_EQ(OilInFlight() + wallet->GetResource(R::Oil), drawn);
  // Without this, the sum above could hold with every barrel still on the belt and the crediting
  // never tested.
  EXPECT_GT(wallet->GetResource(R::Oil), 0);
}

TEST_F(ConnectorPipeTest, ALowTankGivesABarrelOfWhatItHoldsAndAnEmptyOneKeepsTheTimerRunning) {
  // One less than a full cycle, for example 4 when a cycle moves 5. A cycle value of 1 has no
  // smaller positive amount, so 1 is used.
  const int held = cycleValue > 1 ? cycleValue - 1 : 1;
  tank->SetFillAmount(held);
  StepSeconds(duration + 0.1f, 1.0f / 64);
  EXPECT_EQ(Fill(), 0);
  // A little more time lets the barrel get from the pipe onto the belt.
  StepSeconds(0.1f, 1.0f / 64);
  // Fatal, because the next line reads the first entry of this list.
  ASSERT_EQ(belt->ActiveItemIndexes().size(), 1u);
  EXPECT_EQ(belt->Items()[static_cast<size_t>(belt->ActiveItemIndexes()[0])]->Value(), held);
  // Empty: the timer runs past its cycle, and the next oil leaves at once.
  StepSeconds(duration * 2, 1.0f / 64);
  EXPECT_GT(pipe->GetInsertingTimerValue(), duration);
  tank->SetFillAmount(3);
  // One frame is enough because the timer is already past the duration. Only a cycle that delivers
  // oil sets it back to 0.
  Step(1.0f / 64);
  EXPECT_EQ(Fill(), 0);
  EXPECT_FLOAT_EQ(pipe->GetInsertingTimerValue(), 0.0f);
}

}  // namespace
}  // namespace korvel

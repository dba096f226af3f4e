// Harvester stations: the vehicle's cycle between the base and its site, the load and its bar,
// the unloading cadence through the inserter, and the resume from a saved record.
#include <gtest/gtest.h>

#include "core/testing/central_fixture.h"
#include "engine/core/component_registry.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/harvester_station.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"
#include "save/savegame.h"
#include "core/testing/item_template.h"

namespace korvel {
namespace {

using R = ResourceType;
using S = HarvesterState;
// A power of two, so a frame has an exact binary value and the summed clocks below carry no
// rounding drift. Tolerances are easiest to read in frames: 0.05 s is about three.
constexpr float kDt = 1.0f / 64;

using testing::ItemTemplate;

// A slot view that remembers how it was last coloured.
class ProbeSlot : public engine::Component, public ILoadBarSlot {
 public:
  void SetActiveStatus(bool a, bool g) override {
    active = a;
    gem = g;
  }
  bool active = false;
  bool gem = false;
};

class HarvesterTest : public testing::CentralFixture {
 protected:
  static constexpr const char* kBase = "BASE_01_02";
  // The route is 70 long; at the definition's drive speed of 7 a trip takes 10 s.
  static constexpr float kRoute = 70;

  void SetUp() override {
    CentralFixture::SetUp();
    Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    system->ChangeConveyorSpeed(6);
    // The registry is global and outlives a single test, so the name is added only when an earlier
    // test in the same process has not done so already.
    if (engine::ComponentRegistry::Global().Find("ProbeSlot") == nullptr) {
      engine::ComponentRegistry::Global().Add<ProbeSlot>("ProbeSlot");
    }
    BuildPlanet("Planet_01", {{kBase, 0, {{BuildingId::HarvesterStation, 1}}, {0, 0}, {100, 100}}});
    base = bases[kBase];
    // MakeBelt parents the belt to base, so base has to be assigned first.
    belt = MakeBelt();
    engine::GameObject* host = base->Harvesters[0]->gameObject();
    station = host->AddComponent<HarvesterStationController>();
    engine::GameObject* path = engine::GameObject::Create("Path", host->transform());
    // Two points on a straight line make the curve exactly kRoute long. Position 0 is the base end
    // and 1 the harvesting site.
    path->AddComponent<engine::SplineComponent>()->SetPoints({{0, 0, 10}, {kRoute, 0, 10}});
    engine::GameObject* vehicle = engine::GameObject::Create("PathController", host->transform());
    follower = vehicle->AddComponent<engine::SplineFollower>();
    follower->SetSpline(path->GetComponent<engine::SplineComponent>());
    wheel = engine::GameObject::Create("Wheel", vehicle->transform())->transform();
    arm = engine::GameObject::Create("ArmLeft", vehicle->transform())->transform();
    engine::GameObject* inserterObject = engine::GameObject::Create("Inserter", host->transform());
    inserterObject->transform()->SetPosition({5, 1.5f, 0});
    inserter = inserterObject->AddComponent<ConveyorInserter>();
    inserter->TargetConveyor = belt;
    engine::GameObject* barObject = engine::GameObject::Create("LoadBar", host->transform());
    bar = barObject->AddComponent<HarvesterStationLoadBarController>();
    engine::Json slot = engine::Json::object();
    slot["name"] = "Slot";
    // The prefab refers to the probe by its registered name, so the registration above has to come
    // before any slot is built from it.
    slot["components"] = engine::Json::array({engine::Json{{"type", "ProbeSlot"}}});
    bar->LoadBarSlotPrefab = engine::Template::FromJson(slot, "Slot");
    station->PathController = follower;
    // Items waiting for the inserter become children of the station's own object, which is where a
    // later test looks for them.
    station->ReadyItemsParent = host->transform();
    station->ResourcePrefab = ItemTemplate("BlueCrystal");
    station->GemResourcePrefab = ItemTemplate("Premium");
    station->Inserter = inserter;
    station->LoadBar = bar;
    station->ArmLeft = arm;
    station->Wheels = {wheel};
    // A fixed seed makes the station's random draws the same on each run.
    station->SeedForTesting(3);
    // Binding comes last, once the station has its path, inserter, bar and prefabs. A failed
    // assertion here also keeps the test body from running.
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
  }
  // The tests read landed items back from this belt, so it must be long enough that none has
  // reached the end by then. Path is set before EnsureStarted so that the belt starts with its
  // curve in place.
  NonPhysicsConveyorSpline* MakeBelt() {
    engine::GameObject* go = engine::GameObject::Create("MainConveyor", base->transform());
    auto* spline = go->AddComponent<engine::SplineComponent>();
    spline->SetPoints({{0, 0.5f, 0}, {300, 0.5f, 0}});
    auto* b = go->AddComponent<NonPhysicsConveyorSpline>();
    b->Path = spline;
    b->EnsureStarted();
    return b;
  }
  // The record is not in the savegame yet, so a test can edit its state, load or position before
  // passing it to Buy.
  std::shared_ptr<BuildingModelData> NewRecord() {
    return BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::HarvesterStation), 0);
  }
  // Stores the record, then enables the building, which makes the station resume from it: the
  // follower already stands at the saved position when this returns. The base speed is set to 1 so
  // that the expected times follow directly from the definition's numbers.
  BuildingModel* Buy(std::shared_ptr<BuildingModelData> record) {
    Savegame::AddBuilding(kBase, BuildingId::HarvesterStation, record, true);
    BuildingModel* m = base->EnableBuilding(BuildingId::HarvesterStation, 0, true);
    m->productionSpeedBase = 1;
    return m;
  }
  // Looks the record up on each call, so it follows a replacement made through SetData. It
  // dereferences without a check and may be used only after Buy.
  HarvesterStationData& Data() { return *station->Record(); }
  // Steps frames until the state changes (or the limit); the seconds it took.
  double RunUntilStateIsNot(S state, double limit = 60) {
    double t = 0;
    // The state is tested before each step, so the result includes the frame that changed it and
    // is 0 if the state was already different. Reaching the limit is not reported; callers check
    // the state afterwards.
    while (Data().State == state && t < limit) {
      Step(kDt);
      t += kDt;
    }
    return t;
  }
  int LitSlots() {
    int n = 0;
    // The unchecked cast holds because the bar builds its slots from the prefab set in SetUp,
    // which carries a ProbeSlot.
    for (const auto& s : bar->Slots) n += static_cast<ProbeSlot*>(s.component())->active ? 1 : 0;
    return n;
  }

  BaseController* base = nullptr;
  NonPhysicsConveyorSpline* belt = nullptr;
  HarvesterStationController* station = nullptr;
  engine::SplineFollower* follower = nullptr;
  engine::Transform* wheel = nullptr;
  engine::Transform* arm = nullptr;
  ConveyorInserter* inserter = nullptr;
  HarvesterStationLoadBarController* bar = nullptr;
};

TEST_F(HarvesterTest, AStationDrivesOutHarvestsItsSlotsFullDrivesBackAndUnloadsOnePerInterval) {
  Buy(NewRecord());
  ASSERT_TRUE(station->HasModelData());
  const int slots = station->MaxLoad();
  const float each = station->CollectionDuration();
  // With fewer than two items there would be no gap between landings to measure.
  ASSERT_GE(slots, 2);
  ASSERT_GT(each, 0.0f);
  EXPECT_EQ(bar->Slots.size(), static_cast<size_t>(slots));
  EXPECT_EQ(Data().State, S::Idle);
  Step(kDt);
  EXPECT_EQ(Data().State, S::DrivingToHarvest);
  const glm::quat wheelBefore = wheel->localRotation();
  const double out = RunUntilStateIsNot(S::DrivingToHarvest);
  EXPECT_NEAR(out, 10.0, 0.05);
  EXPECT_NE(wheel->localRotation(), wheelBefore);
  EXPECT_EQ(Data().State, S::Harvesting);
  EXPECT_GE(follower->position(), HarvesterStationController::kArrivedOut);

  // One item per collection duration; the frame of the last switches to the drive back.
  const double harvest = RunUntilStateIsNot(S::Harvesting);
  // Each item can finish a little after its exact time because the timer is only looked at once
  // per frame. The tolerance grants two frames per item, for example 0.125 s for four slots.
  EXPECT_NEAR(harvest, slots * each, slots * 2 * kDt);
  EXPECT_EQ(Data().State, S::DrivingToDropOff);
  EXPECT_EQ(Data().Load, std::vector<R>(static_cast<size_t>(slots), R::BlueCrystal));
  EXPECT_EQ(Data().CollectionTimer, 0.0f);
  Step(kDt);
  EXPECT_EQ(LitSlots(), slots);

  std::vector<double> landed;
  double clock = 0;
  // The callback reads clock while Step runs, before kDt is added, so a landing is stamped with
  // the start of its frame. The offset is the same for each landing and cancels out in the gaps.
  auto sub = inserter->OnResourceInserted.Subscribe([&] { landed.push_back(clock); });
  // Stepped by hand instead of through RunUntilStateIsNot, because the callback needs the running
  // clock.
  while (Data().State == S::DrivingToDropOff && clock < 20) {
    Step(kDt);
    clock += kDt;
  }
  EXPECT_NEAR(clock, 10.0, 0.05);
  EXPECT_EQ(Data().State, S::DroppingOff);
  const double arrived = clock;
  while (Data().State == S::DroppingOff && clock < 40) {
    Step(kDt);
    clock += kDt;
  }
  EXPECT_EQ(Data().State, S::DrivingToHarvest) << "out again once the last item is handed over";
  ASSERT_EQ(landed.size(), static_cast<size_t>(slots));
  // The first item goes out on arrival, without waiting an interval first.
  EXPECT_LE(landed[0] - arrived, 2 * kDt);
  // Landings fall on whole frames and 0.45 s is 28.8 frames, so the shortest gap that passes is 29
  // frames, or 0.453 s.
  for (size_t i = 1; i < landed.size(); ++i) EXPECT_GE(landed[i] - landed[i - 1], 0.45 - 1e-6) << i;
  const int value = research->GetTotalProductionValue(
      BuildingId::HarvesterStation, station->GetComponent<BuildingModel>()->GetActiveRecipe()->ID, kBase, true);
  for (int k : belt->ActiveItemIndexes()) EXPECT_EQ(belt->Items()[static_cast<size_t>(k)]->Value(), value);
  Step(kDt);
  EXPECT_EQ(LitSlots(), 0);
}

TEST_F(HarvesterTest, ASavedDriveResumesWhereItWasAndTheOldRecordIsNotWrittenOver) {
  auto record = NewRecord();
  // The record is filled before Buy, so the station meets the half-finished drive the first time
  // it is enabled.
  ASSERT_TRUE(engine::ReadJsonText(
      R"({"State": "DrivingToDropOff", "DrivingTF": 0.5, "Load": ["BlueCrystal", "Premium"], "CollectionTimer": 1.5})",
      *record->HarvesterStation));
  BuildingModel* m = Buy(record);
  EXPECT_FLOAT_EQ(follower->position(), 0.5f);
  EXPECT_EQ(follower->direction(), engine::FollowDirection::Backward);
  Step(kDt);
  EXPECT_EQ(bar->Slots.size(), static_cast<size_t>(station->MaxLoad()));
  // Slots follow the order of the load: index 1 shows the second saved item, the Premium one.
  auto* second = static_cast<ProbeSlot*>(bar->Slots[1].component());
  EXPECT_TRUE(second->active && second->gem) << "the gem shows in the gem colour";
  // Half the route back: 5 s.
  EXPECT_NEAR(RunUntilStateIsNot(S::DrivingToDropOff), 5.0, 0.05);
  EXPECT_EQ(Data().State, S::DroppingOff);
  RunUntilStateIsNot(S::DroppingOff, 5);
  ASSERT_EQ(belt->ActiveItemIndexes().size(), 2u);
  int gems = 0;
  for (int k : belt->ActiveItemIndexes()) {
    const ResourceItem* item = belt->Items()[static_cast<size_t>(k)].get();
    if (item->ItemType == R::Premium) {
      ++gems;
      // A gem is worth 1, whatever the production value of the recipe is.
      EXPECT_EQ(item->Value(), 1);
    }
  }
  EXPECT_EQ(gems, 1);

  // Another load replaces the record: until the station is resumed from it, nothing writes the
  // vehicle's old position into it.
  auto reloaded = NewRecord();
  reloaded->HarvesterStation->State = S::Harvesting;
  reloaded->HarvesterStation->DrivingTF = 1.0f;
  reloaded->HarvesterStation->Load = {R::BlueCrystal};
  // Replaces the record without resuming. The follower still stands where the previous cycle left
  // it, and the frames that follow would show if that position leaked into the new record.
  m->SetData(reloaded);
  StepFrames(3, kDt);
  EXPECT_EQ(reloaded->HarvesterStation->DrivingTF, 1.0f);
  // This event is what makes the station resume: only now does the follower jump to the new
  // record's position.
  m->RaiseOnEnabled();
  EXPECT_FLOAT_EQ(follower->position(), 1.0f);
  EXPECT_EQ(Data().State, S::Harvesting);
  EXPECT_EQ(Data().CollectionTimer, 0.0f) << "a resumed harvest starts its item afresh";
  Step(kDt);
  EXPECT_EQ(Data().Load.size(), 1u);
}

TEST_F(HarvesterTest, AnItemThatNeverLandsDoesNotHoldTheUnloadingForEver) {
  inserter->TargetConveyor = nullptr;  // nothing lands
  auto record = NewRecord();
  record->HarvesterStation->State = S::DroppingOff;
  record->HarvesterStation->Load = {R::BlueCrystal, R::BlueCrystal, R::BlueCrystal};
  Buy(record);
  // One second is longer than the 0.45 s interval, so only the item still in flight can be holding
  // back the second one.
  StepSeconds(1, kDt);
  EXPECT_EQ(station->ItemsWaitingForInsert(), 1);
  EXPECT_EQ(Data().Load.size(), 2u) << "the next waits while one is in flight";
  ASSERT_EQ(inserter->WaitingCount(), 1u);
  // The waiting item goes back to the pool (and is handed out again elsewhere).
  engine::GameObject* lost = nullptr;
  for (engine::Transform* t : station->transform()->children()) {
    if (auto* item = t->GetComponent<ResourceItem>()) lost = item->gameObject();
  }
  ASSERT_NE(lost, nullptr);
  engine::Pools::Despawn(ResourceItem::kPoolName, lost);
  // The pool hands the same object out again, so the lost item looks alive once more. The station
  // has to notice that this is a new spawn, stop waiting and send the next item, which takes the
  // load from 2 to 1.
  engine::Pools::Get(ResourceItem::kPoolName)->Spawn(station->ResourcePrefab, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  StepSeconds(0.5, kDt);
  EXPECT_EQ(Data().Load.size(), 1u);
  EXPECT_EQ(station->ItemsWaitingForInsert(), 1);
  // The inserter itself is destroyed: the rest of the load reaches the storage directly.
  engine::Destroy(inserter->gameObject());
  StepSeconds(1.5, kDt);
  EXPECT_EQ(station->ItemsWaitingForInsert(), 0);
  EXPECT_TRUE(Data().Load.empty());
  EXPECT_EQ(Data().State, S::DrivingToHarvest);
  EXPECT_GT(wallet->GetResource(R::BlueCrystal), 0);
}

TEST_F(HarvesterTest, DoubleSpeedRunsTheTimerAndTheDriveTwiceAsFast) {
  BuildingModel* m = Buy(NewRecord());
  // Speed factor 2, held against the overcharge's decay.
  const auto runWhile = [&](auto&& condition) {
    double t = 0;
    while (condition() && t < 60) {
      // Set again before each step because the value decays; with the base speed of 1 it gives the
      // factor 2.
      m->additionalProductionSpeed = 1;
      Step(kDt);
      t += kDt;
    }
    return t;
  };
  runWhile([&] { return Data().State != S::DrivingToHarvest; });
  // 70 / (7 * 2) = 5 s.
  EXPECT_NEAR(runWhile([&] { return Data().State == S::DrivingToHarvest; }), 5.0, 0.1);
  EXPECT_NEAR(runWhile([&] { return Data().Load.empty(); }), station->CollectionDuration() / 2, 0.05);
}

TEST_F(HarvesterTest, TheGemChanceFollowsTheAnomalyAndTheOverchargeAndAnExtraSlotRebuildsTheBar) {
  auto record = NewRecord();
  // Starting at the site skips the drive, so each case needs only a single frame.
  record->HarvesterStation->State = S::Harvesting;
  BuildingModel* m = Buy(record);
  RemoteConfig& cfg = content->ServerConfigs.at("Planet_01");
  struct Case {
    bool anomaly;
    float overcharge, anomalyChance, manualChance;
    R expected;
  };
  // A chance of 1 always gives a gem (the draw is below 100), none never does.
  const Case cases[] = {
      {true, 0, 1.0f, 0.0f, R::Premium},
      {false, 6, 0.0f, 1.0f, R::Premium},
      {false, 0, 1.0f, 1.0f, R::BlueCrystal},  // no anomaly, low overcharge: no roll at all
      {true, 6, 0.0f, 1.0f, R::BlueCrystal},   // the anomaly's chance decides while it runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.anomaly << " " << c.overcharge);
    events->SetAnomalyActive(c.anomaly);
    cfg.GlobalGemSpawnChance = c.anomalyChance;
    cfg.GlobalManualGemSpawnChance = c.manualChance;
    Data().Load.clear();
    // With the timer already at the full duration and the load empty, the next step collects
    // exactly one item, whose type shows the outcome of the case.
    Data().CollectionTimer = station->CollectionDuration();
    m->additionalProductionSpeed = c.overcharge;
    Step(kDt);
    ASSERT_EQ(Data().Load.size(), 1u);
    EXPECT_EQ(Data().Load[0], c.expected);
  }
  events->SetAnomalyActive(false);
  m->additionalProductionSpeed = 0;

  // An artifact adds a slot: the station reads it again and its bar grows by one.
  const int slots = station->MaxLoad();
  content->Buildings.at("Planet_01").at(BuildingId::HarvesterStation).HarvesterBaseSlots = slots + 1;
  // The cached research values are dropped before the event is raised, so that the station reads
  // the new slot count when it reacts.
  research->InvalidateCache();
  Savegame::OnArtifactInventoryChanged.Raise();
  EXPECT_EQ(station->MaxLoad(), slots + 1);
  EXPECT_EQ(bar->Slots.size(), static_cast<size_t>(slots + 1));
  // Fills the load to the old maximum. With the slot count raised by one this leaves one slot
  // free, so the station must not turn back yet.
  Data().Load.assign(static_cast<size_t>(slots), R::BlueCrystal);
  Data().CollectionTimer = 0;
  Step(kDt);
  EXPECT_EQ(Data().State, S::Harvesting) << "a full load of the old size harvests on";
}

}  // namespace
}  // namespace korvel

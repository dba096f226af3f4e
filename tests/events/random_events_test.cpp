// The random events on a loaded planet built in code, driven by the manual clock: the chance and
// its rolls, the per-planet tables, the offer with its countdown, the started event and its end,
// the UFO hand-off, and the paths that must bring the manager back to no event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/central_fixture.h"
#include "engine/core/template.h"
#include "engine/data/random.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/screen.h"
#include "events/bug_manager.h"
#include "events/random_events_manager.h"
#include "events/ufo_controller.h"
#include "tests/events/event_button_on_screen.h"
#include "core/testing/item_template.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"

namespace korvel {
namespace {

using Type = RandomEventsManager::RandomEventType;

class RandomEventsTest : public testing::CentralFixture {
 protected:
  RandomEventsTest() {
    engine::Screen::SetSize(1280, 720);
    engine::UiSystems::Install(runtime());
  }

  // A fixed run seed: a clock-seeded roll wins now and then and resets the chance these tests watch.
  void SetUp() override {
    engine::Random::SetRunSeed(7);
    testing::CentralFixture::SetUp();
  }
  void TearDown() override {
    testing::CentralFixture::TearDown();
    engine::Random::SetRunSeed(std::nullopt);
  }

  // Planet_03 (the three-event table, no tutorial gates) with one open base holding a bought driller.
  void LoadPlanet(const std::string& id = "Planet_03", const std::string& base = "BASE_03_01") {
    BuildPlanet(id, {{base, 0, {{BuildingId::IronDriller, 1}}, {0, 0}, {100, 100}}});
    planet->BugSpawner = planet->gameObject()->AddComponent<BugManager>();
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    for (ResourceType r : {ResourceType::IronOre, ResourceType::Uranium}) wallet->ChangeResources(r, 1'000'000);
    ASSERT_NE(bases[base]->BuyNewBuilding(BuildingId::IronDriller, 0, false).value, nullptr);
    ASSERT_GT(bases[base]->GetProductionBuildingCount(), 0);
    Step();
    sounds = central_->AddComponent<testing::RecordingSoundFX>();
  }

  testing::RecordingSoundFX* sounds = nullptr;

  // Offers an event as a won roll would, without waiting for the dice.
  void Offer(Type type) {
    events->RandomEventAppearanceChance = 1000;
    events->AppearanceChanceP3 = {{type, 1.0f}};
    // The next check that is not blocked wins (at most two intervals after a won roll).
    for (int i = 0; i < 40 && events->OfferedEvent() != type; ++i) StepSeconds(0.25);
    ASSERT_EQ(events->OfferedEvent(), type);
  }

  // A press on the offer's button at its screen point.
  void Tap() {
    popups->showing = true;  // the popup layer opens the offer popup
    eventButton.Press(runtime(), *events);
    Step();
  }

  testing::EventButtonOnScreen eventButton;
};

TEST_F(RandomEventsTest, PicksWalkTheTableWithAnInclusiveLastComparison) {
  RandomEventsManager& m = *events;
  struct Case {
    const RandomEventsManager::AppearanceTable* table;
    int c;
    Type expected;
  };
  const Case cases[] = {
      {&m.AppearanceChanceNormal, 0, Type::Anomaly},     {&m.AppearanceChanceNormal, 500, Type::Anomaly},
      {&m.AppearanceChanceNormal, 501, Type::UFO},       {&m.AppearanceChanceNormal, 999, Type::UFO},
      {&m.AppearanceChanceTutorial, 999, Type::Anomaly}, {&m.AppearanceChanceP3, 333, Type::Anomaly},
      {&m.AppearanceChanceP3, 334, Type::UFO},           {&m.AppearanceChanceP3, 666, Type::UFO},
      {&m.AppearanceChanceP3, 667, Type::BugFrenzy},     {&m.AppearanceChanceP3, 999, Type::BugFrenzy},
  };
  for (const Case& c : cases) EXPECT_EQ(RandomEventsManager::Pick(*c.table, c.c), c.expected) << c.c;
}

TEST_F(RandomEventsTest, TheChanceGrowsPerCheckOnlyOutsideTheCooldownAndTheFirstCheckNeverRolls) {
  LoadPlanet();
  EXPECT_FLOAT_EQ(events->RandomEventAppearanceChance, 0);
  events->CooldownTimer = 7;
  StepSeconds(6.1);  // two checks inside the cooldown
  EXPECT_FLOAT_EQ(events->RandomEventAppearanceChance, 0);
  StepSeconds(3);  // the cooldown has run out
  EXPECT_FLOAT_EQ(events->RandomEventAppearanceChance, 0.4f);
  StepSeconds(3);
  EXPECT_NEAR(events->RandomEventAppearanceChance, 0.8f, 1e-5);
}

TEST_F(RandomEventsTest, TheFirstPlanetsTutorialGatesAndHurriesTheChance) {
  BuildPlanet("Planet_01", {{"BASE_01_01", 0, {{BuildingId::IronDriller, 1}}, {0, 0}, {100, 100}}});
  Bind();
  wallet->ChangeResources(ResourceType::IronOre, 1'000'000);
  ASSERT_NE(bases["BASE_01_01"]->BuyNewBuilding(BuildingId::IronDriller, 0, false).value, nullptr);
  events->CooldownTimer = 1000;
  StepSeconds(6.1);
  EXPECT_FLOAT_EQ(events->RandomEventAppearanceChance, 0) << "nothing before the melter step";
  Savegame::Data.SolvedTutorialSteps->push_back(TutorialStepId::T08_FillTheMelter01);
  EXPECT_TRUE(events->HighEventChance());
  EXPECT_EQ(&events->CurrentTable(), &events->AppearanceChanceTutorial);
  // +50 per check despite the cooldown: an anomaly is offered by the third check at the latest,
  // and in the early tutorial its button does not count down.
  StepSeconds(9.1);
  EXPECT_EQ(events->OfferedEvent(), Type::Anomaly);
  EXPECT_FLOAT_EQ(events->eventCountdown, 0);
  StepSeconds(60);
  EXPECT_EQ(events->OfferedEvent(), Type::Anomaly);
}

TEST_F(RandomEventsTest, AMissedOfferEndsAfterTwentySecondsAndTheCooldownHoldsTheChance) {
  LoadPlanet();
  const float cooldown = content->ServerConfig().AnomalyCooldown;
  ASSERT_GT(cooldown, 30);
  Offer(Type::Anomaly);
  EXPECT_FLOAT_EQ(events->RandomEventAppearanceChance, 0);
  EXPECT_NEAR(events->eventCountdown, RandomEventsManager::ANOMALY_BUTTON_DURATION, 0.3f);
  EXPECT_EQ(hudAudio->oneShotHistory().size(), 1u) << "the offer's notification";
  StepSeconds(events->eventCountdown - 0.1);
  EXPECT_EQ(events->OfferedEvent(), Type::Anomaly);
  StepSeconds(0.2);
  EXPECT_EQ(events->OfferedEvent(), Type::None);
  EXPECT_EQ(events->activeEvent, Type::None);
  StepSeconds(cooldown - 25);  // still inside the cooldown set when the button appeared
  EXPECT_FLOAT_EQ(events->RandomEventAppearanceChance, 0);
  StepSeconds(10);
  EXPECT_GT(events->RandomEventAppearanceChance, 0);
}

TEST_F(RandomEventsTest, AStartedAnomalyBoostsEveryBeltCountsOnceAndEndsOnTime) {
  LoadPlanet();
  int starts = 0, ends = 0;
  auto s = events->OnAnomalyStart.Subscribe([&] { ++starts; });
  auto e = events->OnAnomalyEnd.Subscribe([&] { ++ends; });
  Offer(Type::Anomaly);
  Tap();
  ASSERT_EQ(popups->Count("ShowAnomalyPopup"), 1);
  EXPECT_EQ(popups->RequestsOf<AnomalyRequest>().front().rtype, static_cast<int>(Type::Anomaly));
  EXPECT_FALSE(events->EventButtonIsShowing);
  events->StartEventFromPopup(false);
  events->StartEventFromPopup(true);  // a second start is ignored
  EXPECT_EQ(Savegame::Data.Progress->Anomalies, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(events->AnomalyIsActive()) << "the effect begins on the next frame";
  Step();
  EXPECT_TRUE(events->AnomalyIsActive());
  EXPECT_EQ(events->RunningEvent(), Type::Anomaly);
  EXPECT_FLOAT_EQ(system->GlobalConveyorSpeed(), events->boostedConveyorSpeed);
  StepSeconds(10);
  EXPECT_NEAR(events->RemainingSeconds(), 10.0f, 0.05f);
  StepSeconds(10.1);
  EXPECT_FALSE(events->AnomalyIsActive());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(events->RunningEvent(), Type::None);
  EXPECT_FLOAT_EQ(system->GlobalConveyorSpeed(), events->normalConveyorSpeed);
  // Back to no event: once the offer's cooldown is over the chance builds again.
  EXPECT_EQ(events->activeEvent, Type::None);
  events->CooldownTimer = 0;
  StepSeconds(6.1);
  EXPECT_GT(events->RandomEventAppearanceChance, 0);
}

TEST_F(RandomEventsTest, BeltItemsRideAtTheBoostedSpeedWhileTheAnomalyRuns) {
  LoadPlanet();
  engine::GameObject* go = engine::GameObject::Create("MainConveyor");
  auto* spline = go->AddComponent<engine::SplineComponent>();
  spline->SetPoints({{0, 0.5f, 0}, {400, 0.5f, 0}});
  auto* belt = go->AddComponent<NonPhysicsConveyorSpline>();
  belt->Path = spline;
  belt->EnsureStarted();
  engine::GameObject* in = engine::GameObject::Create("Inserter");
  in->transform()->SetPosition({2, 1.5f, 0});
  auto* inserter = in->AddComponent<ConveyorInserter>();
  inserter->TargetConveyor = belt;
  const engine::Template ore = testing::ItemTemplate("IronOre");
  engine::GameObject* item = engine::Pools::Get(ResourceItem::kPoolName)->Spawn(ore, {2, 1.5f, 0}, {1, 0, 0, 0});
  inserter->EnqueueItem(item->GetComponent<ResourceItem>());
  StepSeconds(1);  // landed and riding
  // The distance an item covers in one second, measured along the belt.
  auto rideOneSecond = [&] {
    const float before = item->transform()->position().x;
    StepSeconds(1);
    return item->transform()->position().x - before;
  };
  const float normal = rideOneSecond();
  ASSERT_GT(normal, 0.0f);
  Offer(Type::Anomaly);
  Tap();
  events->StartEventFromPopup(false);
  Step();
  const float boosted = rideOneSecond();
  EXPECT_NEAR(boosted / normal, events->boostedConveyorSpeed / events->normalConveyorSpeed, 0.05f);
  StepSeconds(20);
  EXPECT_NEAR(rideOneSecond() / normal, 1.0f, 0.05f);
}

TEST_F(RandomEventsTest, ALongEventRunsFortySecondsAndAFrenzyGoesToTheBugSpawner) {
  LoadPlanet();
  Offer(Type::BugFrenzy);
  Tap();
  events->StartEventFromPopup(true);
  Step();
  EXPECT_TRUE(events->BugSwarmIsActive());
  EXPECT_FALSE(events->AnomalyIsActive());
  EXPECT_EQ(Savegame::Data.Progress->BugSwarms, 1);
  auto* bugs = planet->BugSpawner.get();
  ASSERT_NE(bugs, nullptr);
  EXPECT_TRUE(bugs->FrenzyIsActive()) << "the long frenzy handed to the planet's bugs";
  EXPECT_GT(bugs->FrenzySecondsLeft(), 39.0f);
  StepSeconds(39);
  EXPECT_TRUE(events->BugSwarmIsActive());
  StepSeconds(1.1);
  EXPECT_FALSE(events->BugSwarmIsActive());
  EXPECT_EQ(events->activeEvent, Type::None);
  EXPECT_FLOAT_EQ(system->GlobalConveyorSpeed(), events->normalConveyorSpeed);
}

TEST_F(RandomEventsTest, AnOfferPopupThatClosesOrCannotOpenEndsTheOffer) {
  LoadPlanet();
  // Closed without a start (back key, another popup).
  Offer(Type::Anomaly);
  Tap();
  events->OnOfferPopupClosed();
  Step();
  EXPECT_EQ(events->activeEvent, Type::None);
  // Refused (the launch countdown): nothing shows, so nothing would close.
  Offer(Type::Anomaly);
  popups->showing = false;
  eventButton.Press(runtime(), *events);
  Step();
  EXPECT_EQ(events->activeEvent, Type::None);
  // The start's own closing keeps the started event.
  Offer(Type::Anomaly);
  Tap();
  events->OnOfferPopupClosed();  // the popup closes as the rewarded video hands out its start
  events->StartEventFromPopup(true);
  Step();
  EXPECT_TRUE(events->AnomalyIsActive());
}

TEST_F(RandomEventsTest, AUfoFliesItsPathOverTheHoverPointsAndItsExitEndsTheEvent) {
  BuildPlanet("Planet_03", {{"BASE_03_01", 0, {{BuildingId::IronDriller, 1}}, {0, 0}, {100, 100}}});
  for (int i = 0; i < 2; ++i) {
    engine::GameObject* p = engine::GameObject::Create("Hover" + std::to_string(i), bases["BASE_03_01"]->transform());
    p->transform()->SetPosition({10.0f * i, 25, 0});
    bases["BASE_03_01"]->UFOHoverPoints.emplace_back(p->transform());
  }
  engine::GameObject* exit = engine::GameObject::Create("Exit");
  exit->transform()->SetPosition({-50, 30, 0});
  events->UFOSpawnPoints = {exit->transform()};
  events->UfoPrefab = engine::Template::FromJson(
      engine::Json::parse(R"({"name": "Ufo", "components": [{"type": "UfoController", "fields": {"Speed": 20}}]})"));
  Bind();
  wallet->ChangeResources(ResourceType::Uranium, 1'000'000);
  ASSERT_NE(bases["BASE_03_01"]->BuyNewBuilding(BuildingId::IronDriller, 0, false).value, nullptr);
  events->RandomEventAppearanceChance = 1000;
  events->AppearanceChanceP3 = {{Type::UFO, 1.0f}};
  StepSeconds(3.1);
  ASSERT_EQ(events->RunningEvent(), Type::UFO);
  EXPECT_EQ(events->OfferedEvent(), Type::None) << "a UFO comes without an offer";
  EXPECT_GT(events->CooldownTimer, content->ServerConfig().UFOCooldown - 4);
  std::vector<UfoController*> ufos = engine::FindObjectsOfType<UfoController>();
  ASSERT_EQ(ufos.size(), 1u);
  EXPECT_TRUE(ufos[0]->IsFlying());
  StepSeconds(5);  // about 3 s to the first hover point, 1.8 s over it
  EXPECT_GE(ufos[0]->WaypointIndex(), 1) << "past its first hover point";
  StepSeconds(20);  // three hover points of at most 10 apart, then 50 out to the exit
  EXPECT_EQ(events->activeEvent, Type::None);
  Step();
  EXPECT_TRUE(engine::FindObjectsOfType<UfoController>().empty()) << "destroyed the frame after its exit";
}

TEST_F(RandomEventsTest, AUfoWithoutHoverPointsLeavesNoEventBehind) {
  LoadPlanet();
  events->RandomEventAppearanceChance = 1000;
  events->AppearanceChanceP3 = {{Type::UFO, 1.0f}};
  StepSeconds(3.1);
  EXPECT_EQ(events->activeEvent, Type::None);
  StepSeconds(6);
  EXPECT_GT(events->RandomEventAppearanceChance, 0) << "the chance builds again";
}

TEST_F(RandomEventsTest, OneCheckLoopRunsHoweverOftenPlanetsLoad) {
  LoadPlanet();
  ASSERT_TRUE(events->CheckLoopRunning());
  // The planet's loaded event again, as after a planet change.
  system->OnPlanetLoaded.Raise(false);
  system->OnPlanetLoaded.Raise(false);
  const float before = events->RandomEventAppearanceChance;
  events->CooldownTimer = -1;
  StepSeconds(3.05);
  EXPECT_NEAR(events->RandomEventAppearanceChance - before, 0.4f, 1e-5) << "one check per interval";
}

TEST_F(RandomEventsTest, RemovingThePlanetEndsARunningEventAndTheOffer) {
  LoadPlanet();
  int ends = 0;
  auto e = events->OnAnomalyEnd.Subscribe([&] { ++ends; });
  Offer(Type::Anomaly);
  Tap();
  events->StartEventFromPopup(false);
  Step();
  ASSERT_TRUE(events->AnomalyIsActive());
  system->RemovePlanet(nullptr);
  StepFrames(3);
  EXPECT_FALSE(events->AnomalyIsActive());
  EXPECT_EQ(events->activeEvent, Type::None);
  EXPECT_EQ(ends, 1);
  EXPECT_FLOAT_EQ(system->GlobalConveyorSpeed(), events->normalConveyorSpeed);
}

TEST_F(RandomEventsTest, ASeededRunRepeatsItsDrawsAndAnotherSeedDoesNot) {
  auto draws = [](std::optional<int32_t> seed) {
    engine::Random::SetRunSeed(seed);
    engine::Random a = engine::Random::ForId("RandomEvents|RandomEventsManager");
    engine::Random b = engine::Random::FromNewGuid();
    std::vector<int> out;
    for (int i = 0; i < 8; ++i) out.push_back(a.Next(1000) * 1000 + b.Next(1000));
    engine::Random::SetRunSeed(std::nullopt);
    return out;
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7), draws(8));
  EXPECT_NE(draws(std::nullopt), draws(std::nullopt)) << "without a seed: from the clock";
}

}  // namespace
}  // namespace korvel

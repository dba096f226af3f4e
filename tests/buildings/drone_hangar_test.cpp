// Drone hangars on a bound planet built in code: missions on the game clock (the manual clock
// carries NetworkManager::GetNow), the drone's flight, each refused take-off's reason, the restore
// after a load and the reward rolls drawn from a seeded generator.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "buildings/drone_controller.h"
#include "buildings/drone_hangar.h"
#include "core/testing/central_fixture.h"
#include "engine/core/log.h"
#include "engine/world/world_systems.h"

namespace korvel {
namespace {

using State = DroneController::DroneState;

// SetUp leaves a bound planet with a bought driller, which supplies an iron ore rate, and a hangar
// that is placed but not bought. Each test buys the hangar itself, because the saved data it is
// bought with and the frames that follow are what the tests vary.
class DroneHangarTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    engine::WorldSystems::Install(runtime());
    BuildPlanet("Planet_01",
                {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 1}, {BuildingId::DroneHangar, 1}}, {0, 0}, {300, 300}}});
    base = bases["FIRST_BASE"];
    engine::GameObject* hangarObject = base->DroneHangars[0]->gameObject();
    hangarObject->transform()->SetPosition({100, 0, 100});
    icon = hangarObject->AddComponent<testing::RecordingMinimapItem>();
    hangar = hangarObject->AddComponent<DroneHangarController>();
    engine::GameObject* droneObject = engine::GameObject::Create("Drone", hangarObject->transform());
    // The parking spot must not be the origin, since the direction of the flight away is taken
    // from it. The flight test at the end repeats these numbers.
    droneObject->transform()->SetLocalPosition({3, 1, 4});
    drone = droneObject->AddComponent<DroneController>();
    hangar->Drone = drone;
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    Buy(BuildingId::IronDriller, nullptr);
    // The generator is static and so shared by all hangars and tests. Reseeding it here makes the
    // draws independent of the tests that ran before.
    DroneHangarController::rnd = engine::Random(77);
  }

  // The edit is applied before the record enters the savegame and before the building is enabled,
  // so the hangar meets the edited mission as if it had been loaded. Passing nullptr keeps a fresh
  // record.
  void Buy(BuildingId id, const std::function<void(BuildingModelData&)>& edit) {
    auto record = BaseController::CreateBuildingModelData(*content->GetBuilding(id), 0);
    if (edit) edit(*record);
    Savegame::AddBuilding(base->BaseID, id, record, true);
    base->EnableBuilding(id, 0, true);
  }
  // Usable only after the hangar was bought; before that MissionData may be null.
  DroneHangarBuildingData& Mission() { return *hangar->MissionData(); }
  // A savegame without a reward queue counts as an empty one.
  size_t Queued() const { return Savegame::Data.DroneRewardQueue ? Savegame::Data.DroneRewardQueue->size() : 0; }
  static int Notes(const testing::SeamRecorder& r, const std::string& call) { return r.Count(call); }

  BaseController* base = nullptr;
  DroneHangarController* hangar = nullptr;
  DroneController* drone = nullptr;
  testing::RecordingMinimapItem* icon = nullptr;
};

TEST_F(DroneHangarTest, AShortMissionEndsOnItsGameClockFrameWithOneRewardAndTheDroneFliesHome) {
  Buy(BuildingId::DroneHangar, nullptr);
  // The restore runs a fixed number of frames after the purchase. Letting it finish first keeps it
  // from acting on the mission this test starts.
  StepFrames(DroneHangarController::kRestoreFrames);
  EXPECT_EQ(Notes(*icon, "StartFlashing"), 1) << "an idle hangar flashes";
  const glm::vec3 home = drone->transform()->localPosition();
  int returns = 0;
  auto sub = hangar->OnDroneReturn.Subscribe([&] { ++returns; });
  std::vector<DroneMissionType> started;
  auto startSub = hangar->OnDroneExcursionStarted.Subscribe([&](DroneMissionType t) { started.push_back(t); });

  // Read with no frame between it and the take-off, so the return time can be compared exactly.
  const engine::DateTime t0 = NetworkManager::GetNow();
  ASSERT_EQ(hangar->DroneTakeoff(5, DroneMissionType::Short, 1).reason, Refusal::Ok);
  EXPECT_EQ(Mission().ReturnTime, t0.AddMinutes(5));
  // The duration is kept in seconds while the take-off takes minutes: 5 minutes become 300.
  EXPECT_EQ(Mission().MissionDuration, 300);
  EXPECT_EQ(Savegame::Data.Progress->DroneMissions, 1);
  EXPECT_EQ(started, std::vector<DroneMissionType>{DroneMissionType::Short});
  EXPECT_EQ(Notes(*icon, "StopFlashing"), 1);

  // A second take-off while it runs keeps the first mission (and its reward).
  EXPECT_EQ(hangar->DroneTakeoff(360, DroneMissionType::Long, 2).reason, Refusal::MissionRunning);
  EXPECT_EQ(Mission().ReturnTime, t0.AddMinutes(5));
  EXPECT_EQ(Mission().MissionType, DroneMissionType::Short);
  EXPECT_EQ(Savegame::Data.Progress->DroneMissions, 1);

  // The flight is sampled at 0.5 s, 3 s and 8.5 s after the take-off, once in each phase. The
  // mission itself runs on independently of these phases until its return time.
  Step(0.5f);
  EXPECT_EQ(drone->state(), State::TakingOff);
  StepSeconds(2.5, 0.25f);
  EXPECT_EQ(drone->state(), State::GoingAway);
  StepSeconds(5.5, 0.25f);
  EXPECT_EQ(drone->state(), State::Away);
  EXPECT_FALSE(drone->gameObject()->activeSelf());
  // Exact equality holds because the drone is placed on awayLocation when it arrives, however far
  // the last frame would have carried it.
  EXPECT_EQ(drone->transform()->localPosition(), drone->awayLocation);

  // The clock is tested before each one-second frame, so the mission must still be running on
  // every frame before the return time, and the very step that reaches it must end the mission.
  while (NetworkManager::GetNow() < Mission().ReturnTime) {
    EXPECT_TRUE(hangar->IsOnMission());
    EXPECT_EQ(Queued(), 0u);
    Step(1.0f);
  }
  EXPECT_FALSE(hangar->IsOnMission()) << "the first frame at or past the return time ends it";
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(Mission().MissionType, DroneMissionType::None);
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(Notes(*hud, "CheckOnDroneRewardBadge"), 1);
  EXPECT_EQ(Notes(*icon, "StartFlashing"), 2);
  EXPECT_EQ(Savegame::Data.DroneRewardQueue->back().BaseId, std::optional<std::string>("FIRST_BASE"));
  // The object was switched off on arrival, so it has to be active again before the flight home
  // can run.
  EXPECT_TRUE(drone->gameObject()->activeSelf());

  StepSeconds(5.0, 0.25f);
  EXPECT_EQ(drone->state(), State::Home);
  EXPECT_NEAR(glm::length(drone->transform()->localPosition() - home), 0.0f, 1e-4f);
  // A further minute of frames would queue more rewards if the ended mission were handled again.
  StepSeconds(60.0, 1.0f);
  EXPECT_EQ(Queued(), 1u) << "one reward per mission";
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(hangar->DroneTakeoff(5, DroneMissionType::Short, 1).reason, Refusal::Ok) << "idle again";
}

// RecallDrone does not end the mission on the spot. The next frame does, in the same way as for a
// mission whose time ran out, so the reward is still queued after 10 seconds of a 60 minute
// flight.
TEST_F(DroneHangarTest, TheRecallEndsTheMissionAtTheNextFrame) {
  Buy(BuildingId::DroneHangar, nullptr);
  StepFrames(DroneHangarController::kRestoreFrames);
  ASSERT_EQ(hangar->DroneTakeoff(60, DroneMissionType::Medium, 1).reason, Refusal::Ok);
  StepSeconds(10.0, 0.25f);
  hangar->RecallDrone();
  EXPECT_TRUE(hangar->IsOnMission());
  Step();
  EXPECT_FALSE(hangar->IsOnMission());
  EXPECT_EQ(Queued(), 1u);
}

// Each refused take-off changes nothing and is logged once with its reason. The parameter indexes
// Cases().
class DroneTakeoffRefusalTest : public DroneHangarTest, public ::testing::WithParamInterface<size_t> {
 public:
  struct Case {
    const char* name;
    // Receives the running test as its argument, because the table is static and has no fixture of
    // its own to act on.
    std::function<void(DroneTakeoffRefusalTest&)> arrange;
    Refusal expected;
  };
  static const std::vector<Case>& Cases();
};

const std::vector<DroneTakeoffRefusalTest::Case>& DroneTakeoffRefusalTest::Cases() {
  using T = DroneTakeoffRefusalTest;
  // A local static is built at the first call, so the table is ready whenever gtest asks for its
  // size or its names.
  static const std::vector<Case> cases = {
      {"HangarNotBought", [](T&) {}, Refusal::NotBought},
      {"MissionRunning",
       [](T& t) {
         t.Buy(BuildingId::DroneHangar, nullptr);
         t.StepFrames(DroneHangarController::kRestoreFrames);
         ASSERT_EQ(t.hangar->DroneTakeoff(5, DroneMissionType::Short, 1).reason, Refusal::Ok);
       },
       Refusal::MissionRunning},
      // Ended while the app was closed; the restore has not queued its reward yet.
      {"RewardStillOwed",
       [](T& t) {
         const engine::DateTime now = NetworkManager::GetNow();
         t.Buy(BuildingId::DroneHangar, [&](BuildingModelData& d) {
           d.Drones->ReturnTime = now.AddMinutes(-10);
           d.Drones->MissionType = DroneMissionType::Medium;
         });
         // The clock says the mission is over, but its type is still Medium because no frame has
         // run since the purchase. A take-off now would overwrite the mission whose reward is
         // still due, so it is refused with the same reason as a running one.
         ASSERT_FALSE(t.hangar->IsOnMission());
       },
       Refusal::MissionRunning},
  };
  return cases;
}

// Everything a take-off could change is recorded after the arrangement and compared after the
// refusal. The attempted mission differs from the arranged ones in length, type and area, so even
// a partial overwrite would show.
TEST_P(DroneTakeoffRefusalTest, IsRefusedForItsReasonAndChangesNothing) {
  const Case& c = Cases()[GetParam()];
  c.arrange(*this);
  // Progress can be missing from the savegame, which counts as no missions flown.
  const auto missions = [] { return Savegame::Data.Progress ? Savegame::Data.Progress->DroneMissions : 0; };
  const int missionsBefore = missions();
  const DroneHangarBuildingData* data = hangar->MissionData();
  // A copy, since the pointer leads to the live record and would show any change on both sides of
  // the comparison. It stays empty when the hangar was not bought.
  const std::optional<DroneHangarBuildingData> before =
      data != nullptr ? std::optional<DroneHangarBuildingData>(*data) : std::nullopt;
  // Taken as a baseline because the arrangement of a running mission has already stopped the
  // flashing once.
  const int stops = Notes(*icon, "StopFlashing");
  int started = 0;
  auto sub = hangar->OnDroneExcursionStarted.Subscribe([&](DroneMissionType) { ++started; });
  // Capturing starts after the arrangement, so the single expected line can come only from the
  // refused attempt.
  engine::LogCapture log;
  const PurchaseResult<> got = hangar->DroneTakeoff(360, DroneMissionType::Long, 2);
  EXPECT_EQ(got.reason, c.expected);
  EXPECT_FALSE(got);
  EXPECT_EQ(missions(), missionsBefore);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(Notes(*icon, "StopFlashing"), stops);
  if (before) {
    EXPECT_EQ(Mission().ReturnTime, before->ReturnTime);
    EXPECT_EQ(Mission().MissionType, before->MissionType);
  }
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.Contains(ToString(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, DroneTakeoffRefusalTest,
                         ::testing::Range<size_t>(0, DroneTakeoffRefusalTest::Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // Turns the index into the case's name in the test output. gtest needs
                           // these suffixes to be unique, and they should hold only letters and
                           // digits.
                           return std::string(DroneTakeoffRefusalTest::Cases()[info.param].name);
                         });

struct RestoreCase {
  const char* name;
  double returnInMinutes;  // from now; NaN: never flown
  DroneMissionType type;
  size_t queuedAfterRestore;
  State state;
  // Decides which of the two icon calls is expected exactly once; the other must not occur at all.
  bool flashing;
};

class DroneRestoreTest : public DroneHangarTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(DroneRestoreTest, ThreeFramesAfterTheLoadTheSavedMissionDecidesWhereTheDroneIs) {
  const RestoreCase& c = GetParam();
  const engine::DateTime now = NetworkManager::GetNow();
  int returns = 0;
  auto sub = hangar->OnDroneReturn.Subscribe([&] { ++returns; });
  // The subscription above is made before this purchase, so a return raised during the restore
  // would be counted too.
  Buy(BuildingId::DroneHangar, [&](BuildingModelData& d) {
    if (!std::isnan(c.returnInMinutes)) d.Drones->ReturnTime = now.AddMinutes(c.returnInMinutes);
    d.Drones->MissionType = c.type;
    d.Drones->SelectedArea = 1;
  });
  // One frame short of the restore: even a mission that ended long ago must not have queued its
  // reward yet.
  StepFrames(DroneHangarController::kRestoreFrames - 1);
  EXPECT_EQ(Queued(), 0u) << "not before every base enabled its buildings";
  Step();
  EXPECT_EQ(Queued(), c.queuedAfterRestore);
  EXPECT_EQ(drone->state(), c.state);
  // This holds for the away case too. A restored drone keeps its object active, unlike one that
  // flew out during play.
  EXPECT_TRUE(drone->gameObject()->activeSelf());
  EXPECT_EQ(Notes(*icon, c.flashing ? "StartFlashing" : "StopFlashing"), 1);
  EXPECT_EQ(Notes(*icon, c.flashing ? "StopFlashing" : "StartFlashing"), 0);
  // A mission that is over is cleared to None once its reward is queued, while one still running
  // keeps its saved type.
  EXPECT_EQ(Mission().MissionType, c.state == State::Away ? c.type : DroneMissionType::None);
  EXPECT_EQ(returns, 0) << "a mission ended while away raises no return";
  if (c.state == State::Away) {
    EXPECT_EQ(drone->transform()->localPosition(), drone->awayLocation);
    // For the running case this is 10 * 60 + 1 = 601 one-second frames, enough to pass the return
    // time. This time the mission ends during play, so the return event is raised once.
    StepSeconds(c.returnInMinutes * 60.0 + 1.0, 1.0f);
    EXPECT_EQ(Queued(), 1u);
    EXPECT_EQ(returns, 1);
    StepSeconds(5.0, 0.25f);
    EXPECT_EQ(drone->state(), State::Home);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, DroneRestoreTest,
    ::testing::Values(RestoreCase{"EndedWhileClosed", -10.0, DroneMissionType::Long, 1, State::Home, true},
                      RestoreCase{"StillRunning", 10.0, DroneMissionType::Medium, 0, State::Away, false},
                      RestoreCase{"NeverFlown", std::nan(""), DroneMissionType::None, 0, State::Home, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the reward -----------------------------------------------------------------------------

class DroneRewardTest : public DroneHangarTest {
 protected:
  // Known factors let the expected amounts be computed, and chances of zero keep artifacts out
  // until a test raises them. The restore runs first, so it cannot interfere with the rewards
  // generated later.
  void SetUp() override {
    DroneHangarTest::SetUp();
    Buy(BuildingId::DroneHangar, nullptr);
    StepFrames(DroneHangarController::kRestoreFrames);
    cfg().DroneRewardFactorShort = 1.0f;
    cfg().DroneRewardFactorMedium = 6.0f;
    cfg().DroneRewardFactorLong = 30.0f;
    cfg().DroneArtifactChanceShort = 0.0f;
    cfg().DroneArtifactChanceMedium = 0.0f;
    cfg().DroneArtifactChanceLong = 0.0f;
  }
  // A reference into the live content, so a test's changes apply from the next GenerateReward on.
  RemoteConfig& cfg() { return content->ServerConfigs["Planet_01"]; }
  // Relies on iron ore having an entry in the rates, which the driller bought in the base fixture
  // provides.
  double IronOreRate() { return research->GetProductionRatesFromAllBases(5).find(ResourceType::IronOre)->second; }
  // The first unlocked destination (P1_First) of the live content.
  DroneDestinationDefinition& FirstDestination() {
    // Iterated by reference, so the caller edits the content the hangar reads and not a copy.
    for (auto& u : content->ProgressUnlocks["Planet_01"])
      if (u.UnlockedDroneDestination) return *u.UnlockedDroneDestination;
    throw std::runtime_error("no destination");
  }
};

// The expected reward is recomputed with a second generator on the same seed. It must draw in the
// same order and with the same bounds as GenerateReward: one amount per produced resource, one
// roll for gems, and a gem amount only on a hit. One draw more or less would shift all later
// values.
TEST_F(DroneRewardTest, AmountsFollowTheRatesTheMissionFactorAndTheSeededDraws) {
  const double rate = IronOreRate();
  ASSERT_GT(rate, 0.0);
  const int h = research->GetDroneHangarRewardFactor();
  struct Case {
    DroneMissionType type;
    float factor;
  };
  // None is included with the factor of Short, which is how a mission without a type is rewarded.
  for (const Case& c : {Case{DroneMissionType::Short, 1.0f}, Case{DroneMissionType::None, 1.0f},
                        Case{DroneMissionType::Medium, 6.0f}, Case{DroneMissionType::Long, 30.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    DroneHangarController::rnd = engine::Random(5);
    engine::Random mirror(5);
    const Savegame::DroneReward reward = hangar->GenerateReward("FIRST_BASE", c.type, 1);
    // k in single precision, then widened: 0.7f is 0.699999988.
    const double k = static_cast<double>((c.factor * 0.7f) * static_cast<float>(h));
    // The single-precision factor matters here: at a rate of 1000, a Short mission and h = 1, the
    // product is 699.99999 and truncates to 699, where a double 0.7 would give 700.
    const int64_t whole = static_cast<int64_t>(std::trunc(rate * k));
    // Next(n) draws from 0 to n - 1, so a whole of 699 yields an amount between 699 and 1397.
    const int64_t expected = whole + mirror.Next(static_cast<int>(whole));
    // Only iron ore is produced: steel bars and machine parts of P1_First yield no entry.
    ASSERT_EQ(reward.res.size(), reward.res.count(ResourceType::Premium) + 1);
    EXPECT_EQ(reward.res.at(ResourceType::IronOre), expected);
    EXPECT_GE(expected, whole);
    EXPECT_LT(expected, 2 * whole + 1);
    const int gemDraw = mirror.Next(100);
    // The left side is 20 and the draw runs from 0 to 99, so 0 to 19 are hits and 20 is a miss: a
    // chance of 20 %.
    if (0.2f * 100.0f > static_cast<float>(gemDraw)) {
      // The upper bound of the gem draw is exclusive: a factor of 1 gives m = 10 and 1 to 9 gems,
      // a factor of 6 gives m = 60 and 1 to 59.
      const int m = static_cast<int>(std::nearbyint(c.factor * 10.0f));
      EXPECT_EQ(reward.res.at(ResourceType::Premium), mirror.Next(1, m));
    } else {
      EXPECT_EQ(reward.res.count(ResourceType::Premium), 0u);
    }
    EXPECT_EQ(reward.BaseId, std::optional<std::string>("FIRST_BASE"));
  }
}

TEST_F(DroneRewardTest, ArtifactRollsAreOnePerShortOrMediumAndTwoPerLongMission) {
  // A chance of 1 makes every roll hit, so the number of artifacts equals the number of rolls.
  // This also needs at least one unlocked artifact to pick from, hence the assertion that follows.
  cfg().DroneArtifactChanceShort = cfg().DroneArtifactChanceMedium = cfg().DroneArtifactChanceLong = 1.0f;
  ASSERT_FALSE(content->GetUnlockedArtifacts().empty());
  const std::pair<DroneMissionType, size_t> cases[] = {
      {DroneMissionType::Short, 1}, {DroneMissionType::Medium, 1}, {DroneMissionType::Long, 2}};
  for (const auto& [type, rolls] : cases) {
    const auto reward = hangar->GenerateReward("FIRST_BASE", type, 1);
    ASSERT_EQ(reward.artifacts.size(), rolls);
    for (const auto& a : reward.artifacts) {
      EXPECT_EQ(a.Rarity, ArtifactRarity::Common);
      EXPECT_FALSE(a.Seen);
    }
  }
  cfg().DroneArtifactChanceLong = 0.0f;
  EXPECT_TRUE(hangar->GenerateReward("FIRST_BASE", DroneMissionType::Long, 1).artifacts.empty());
}

TEST_F(DroneRewardTest, ListedTwiceAddsUpAndAnAreaOutsideTheListUsesTheFirstDestination) {
  // Reseeds before each call, so two areas can differ only through the destination they select and
  // not through the draws.
  const auto once = [&](int area) {
    DroneHangarController::rnd = engine::Random(9);
    return hangar->GenerateReward("FIRST_BASE", DroneMissionType::Short, area).res.at(ResourceType::IronOre);
  };
  const int64_t first = once(1);
  // Areas count from 1, so 0 lies before the list and 4 behind it. Both must give exactly the
  // amount of area 1.
  EXPECT_EQ(once(0), first);
  EXPECT_EQ(once(4), first);

  // With the same resource listed twice, each entry makes its own draw and the two amounts are
  // added; a plain assignment would keep only the second.
  FirstDestination().Resources = std::vector<ResourceType>{ResourceType::IronOre, ResourceType::IronOre};
  engine::LogCapture log;
  DroneHangarController::rnd = engine::Random(9);
  engine::Random mirror(9);
  const auto reward = hangar->GenerateReward("FIRST_BASE", DroneMissionType::Short, 1);
  // The hangar's reward factor is left out of this product, so the expectation holds while that
  // factor is 1.
  const int64_t whole = static_cast<int64_t>(std::trunc(IronOreRate() * static_cast<double>(0.7f)));
  const int64_t a = whole + mirror.Next(static_cast<int>(whole));
  const int64_t b = whole + mirror.Next(static_cast<int>(whole));
  EXPECT_EQ(reward.res.at(ResourceType::IronOre), a + b);
  EXPECT_FALSE(log.Contains("DRONE REWARD EXCEPTION"));
}

TEST_F(DroneRewardTest, AGemBoundBelowOneGivesNoGemsAndTheRewardStillHoldsItsResources) {
  cfg().DroneRewardFactorShort = 0.04f;  // m = round(0.4) = 0
  int withGems = 0;
  // With a 20 % chance, 40 misses in a row would have a probability of about 0.0001. Finding no
  // gems therefore points to the bound and not to unlucky seeds, and the second loop finds some
  // with the same seeds.
  for (int seed = 0; seed < 40; ++seed) {
    DroneHangarController::rnd = engine::Random(seed);
    const auto reward = hangar->GenerateReward("FIRST_BASE", DroneMissionType::Short, 1);
    withGems += reward.res.count(ResourceType::Premium) != 0 ? 1 : 0;
    EXPECT_EQ(reward.res.count(ResourceType::IronOre), 1u);
  }
  EXPECT_EQ(withGems, 0);
  cfg().DroneRewardFactorShort = 1.0f;  // m = 10: gems 1 to 9 on a hit (20 %)
  for (int seed = 0; seed < 40; ++seed) {
    DroneHangarController::rnd = engine::Random(seed);
    const auto reward = hangar->GenerateReward("FIRST_BASE", DroneMissionType::Short, 1);
    if (auto it = reward.res.find(ResourceType::Premium); it != reward.res.end()) {
      // The counter is still 0 from the first loop, so it can be reused to prove that some seed
      // hit.
      ++withGems;
      EXPECT_GE(it->second, 1);
      EXPECT_LE(it->second, 9);
    }
  }
  EXPECT_GT(withGems, 0);
}

TEST_F(DroneRewardTest, WithNoUnlockedDestinationThePlanetsFirstIsUsed) {
  // Only the start-up unlock holds P1_First; make it a later unlock that has not happened.
  for (auto& u : content->ProgressUnlocks["Planet_01"]) {
    if (u.UnlockedDroneDestination && u.UnlockType == ProgressUnlockType::Startup) {
      // Needs a building in a base that does not exist, so the condition cannot be met and the
      // destination stays locked.
      u.UnlockType = ProgressUnlockType::FirstBuilding;
      u.BaseId = "NO_SUCH_BASE";
    }
  }
  ASSERT_TRUE(content->GetUnlockedDroneDestinations().empty());
  // Area 2 is requested on purpose: with nothing unlocked, the choice still falls on the planet's
  // first destination.
  const auto reward = hangar->GenerateReward("FIRST_BASE", DroneMissionType::Short, 2);
  EXPECT_GT(reward.res.at(ResourceType::IronOre), 0);
}

// ---- the flight -----------------------------------------------------------------------------

TEST_F(DroneHangarTest, TheFlyAwayDistanceDoesNotDependOnTheFrameRateAndEndsAtTheAwayLocation) {
  Buy(BuildingId::DroneHangar, nullptr);
  StepFrames(DroneHangarController::kRestoreFrames);
  EXPECT_EQ(drone->FlyAwayDistance(0.0f), 0.0f);
  EXPECT_LT(drone->FlyAwayDistance(0.1f), drone->FlyAwayDistance(0.2f));
  std::vector<glm::vec3> at1s;
  for (float dt : {1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 120.0f}) {
    // Reset brings the drone back to its starting state and GoAway skips the climb, so the three
    // runs differ only in their frame length.
    drone->Reset();
    drone->GoAway();
    const glm::vec3 start = drone->transform()->localPosition();
    StepSeconds(1.0, dt);
    at1s.push_back(drone->transform()->localPosition() - start);
    // The drone has reached its full path speed after one second, so the distances compared below
    // include the whole acceleration.
    EXPECT_NEAR(drone->pathSpeed, drone->pathMaxSpeed, 1e-3f);
    // Together with the first second this makes 5.5 s, by which time the drone has arrived at
    // every frame rate.
    StepSeconds(4.5, dt);
    EXPECT_EQ(drone->state(), State::Away);
    EXPECT_EQ(drone->transform()->localPosition(), drone->awayLocation);
    // Arriving switched the object off; it must be active again to be moved in the next run.
    drone->gameObject()->SetActive(true);
  }
  // Equal distances along the flight direction at every frame rate (the turn differs only in
  // the last partial frame).
  for (const glm::vec3& d : at1s) EXPECT_NEAR(glm::length(d), glm::length(at1s.front()), 0.5f);
  // awayLocation: 300 out along the parking spot's direction, raised by the take-off height.
  const glm::vec3 p(3, 1, 4);
  // The length of p is the root of 26, about 5.10, so x is 3 + 300 * 3 / 5.10 = 179.5 and z is
  // 239.3.
  const glm::vec3 expected = p + 300.0f * glm::normalize(p);
  EXPECT_NEAR(drone->awayLocation.x, expected.x, 1e-3f);
  EXPECT_NEAR(drone->awayLocation.z, expected.z, 1e-3f);
  // The height does not follow the same line, which would lead to about 59.8. It is the parking
  // height of 1 plus the take-off height of 16, so 17.
  EXPECT_NEAR(drone->awayLocation.y, 1.0f + drone->TakeOffHeight, 1e-4f);
  EXPECT_NEAR(drone->TakeOffHeight, 16.0f, 1e-4f);
}

}  // namespace
}  // namespace korvel

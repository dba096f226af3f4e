// The repair that runs on every start: migrations of older record forms,
// towns against the planet's bases, and members it creates.
#include <ostream>
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "tests/save/savegame_test_support.h"

namespace korvel {
namespace {

using Data = Savegame::SavegameData;

// Returns a pointer to the record inside the save, not a copy of it. The save must have its Bases,
// and the town, building and key must be present, so a check calls this for records it expects to
// survive the repair.
std::shared_ptr<BuildingModelData> Record(const Data& d, const std::string& base, BuildingId id, int key) {
  return d.Bases->at(base)->BoughtBuildings.at(id).at(key);
}

// The texts are plain pointers, which is fine for string literals because they live as long as the
// program. The name also serves as the test's suffix and must be unique.
struct FixCase {
  const char* name;
  const char* save;  // the stored save, before the repair
  // Becomes the current planet before the repair; the shop cases depend on it.
  const char* planet;
  // Sees the save after the first repair, before the second one runs.
  std::function<void(const Data&)> check;
};
// Case names, not bytes, in test output.
inline void PrintTo(const FixCase& c, std::ostream* os) { *os << c.name; }

class SavegameFixTest : public testing::SavegameTest, public ::testing::WithParamInterface<FixCase> {};

// Parse, one repair, the case's own check, then another repair. Since the repair runs on every
// start, a migration that is not recognised as done would alter the player's values again each
// time.
TEST_P(SavegameFixTest, RepairsTheStoredSave) {
  const FixCase& c = GetParam();
  system.currentPlanetId = c.planet;
  ASSERT_TRUE(Savegame::Parse(c.save, Savegame::Data));
  // The same two towns are given for every case. A case whose save names another town loses it,
  // and one that lacks B1 or B2 gains it.
  Savegame::Fix(std::vector<std::string>{"B1", "B2"});
  // An ASSERT that fails inside the lambda returns from the lambda alone, so the second repair
  // below still runs.
  c.check(Savegame::Data);

  // A second repair changes nothing more.
  const std::string once = Savegame::Serialize(Savegame::Data);
  Savegame::Fix(std::vector<std::string>{"B1", "B2"});
  EXPECT_EQ(Savegame::Serialize(Savegame::Data), once);
}

const FixCase kFixCases[] = {
    {"IndexBelowOneTakesItsKey",
     R"({"Bases": {"B1": {"BoughtBuildings": {"IronDriller": {
        "0": {"SavegameIndex": -1}, "3": {"SavegameIndex": 0}, "5": {"SavegameIndex": 2}}}}}})",
     "Planet_01",
     [](const Data& d) {
       // Key 0 with index -1 becomes 0, and key 3 with index 0 becomes 3. Key 5 keeps its index 2,
       // because an index of at least one is left alone even when it differs from the key.
       EXPECT_EQ(Record(d, "B1", BuildingId::IronDriller, 0)->SavegameIndex, 0);
       EXPECT_EQ(Record(d, "B1", BuildingId::IronDriller, 3)->SavegameIndex, 3);
       EXPECT_EQ(Record(d, "B1", BuildingId::IronDriller, 5)->SavegameIndex, 2);
     }},
    {"OlderRobotArmPauseBecomesARatio",
     R"({"Bases": {"B1": {"BoughtBuildings": {"IronMelter": {
        "0": {"ProductionT2": {"RobotArmBought": true, "RobotArmPaused": true}, "SavegameIndex": 0},
        "1": {"ProductionT2": {"RobotArmBought": true, "RobotArmRatio": 0.25}, "SavegameIndex": 1},
        "2": {"ProductionT2": {"RobotArmBought": true, "RobotArmPaused": true, "RobotArmRatio": 0.5,
              "RobotArmNewValue": true}, "SavegameIndex": 2},
        "3": {"ProductionT2": {"RobotArmRatio": 0.5}, "SavegameIndex": 3}}}}}})",
     "Planet_01",
     [](const Data& d) {
       auto t2 = [&](int key) { return Record(d, "B1", BuildingId::IronMelter, key)->ProductionT2; };
       // Without RobotArmNewValue the record counts as older: a paused arm becomes ratio 0 and a
       // running one ratio 1. The 0.25 stored under key 1 is therefore overwritten, not kept.
       EXPECT_EQ(t2(0)->RobotArmRatio, 0.0f);
       // The mark is what stops the next repair from converting the record again. Key 2 carries it
       // already, so its paused flag no longer forces the ratio to 0.
       EXPECT_TRUE(t2(0)->RobotArmNewValue);
       EXPECT_EQ(t2(1)->RobotArmRatio, 1.0f);
       EXPECT_TRUE(t2(1)->RobotArmNewValue);
       EXPECT_EQ(t2(2)->RobotArmRatio, 0.5f);  // already in the current form
       EXPECT_EQ(t2(3)->RobotArmRatio, 0.5f);  // no arm bought
       // A record without an arm is not converted, so it does not get the mark either.
       EXPECT_FALSE(t2(3)->RobotArmNewValue);
     }},
    {"OlderConnectorSwitchesBecomeRatios",
     R"({"Bases": {"B2": {"BoughtBuildings": {"ConnectorBelt": {"0": {"Connector": {
        "SwichStates": {"IronOre": true, "Sulfur": false}, "SwitchRatios": {"Oil": 0.5}}, "SavegameIndex": 0},
        "1": {"Connector": {"SwichStates": {"IronOre": false}, "SwitchRatios": {"IronOre": 0.75},
              "ValuesTransfered": true}, "SavegameIndex": 1}}}}}})",
     "Planet_01",
     [](const Data& d) {
       const auto& c0 = *Record(d, "B2", BuildingId::ConnectorBelt, 0)->Connector;
       // The switches are added to the ratios that exist: true becomes 1, false becomes 0, and
       // Oil, which has no switch, keeps 0.5.
       EXPECT_EQ(c0.SwitchRatios,
                 (engine::OrderedMap<ResourceType, float>{
                     {ResourceType::Oil, 0.5f}, {ResourceType::IronOre, 1.0f}, {ResourceType::Sulfur, 0.0f}}));
       // Marks the switches as carried over. The second record shows the effect: its mark is
       // already set, so IronOre stays at 0.75 although its old switch is false and would give 0.
       EXPECT_TRUE(c0.ValuesTransfered);
       EXPECT_EQ(Record(d, "B2", BuildingId::ConnectorBelt, 1)->Connector->SwitchRatios.at(ResourceType::IronOre),
                 0.75f);
     }},
    {"HarvestersAndBugFarmsGetTheirSubRecords",
     R"({"Bases": {"B1": {"BoughtBuildings": {"HarvesterStation": {"0": {"SavegameIndex": 0}},
        "BugFarm": {"0": {"SavegameIndex": 0}}}}}})",
     "Planet_01",
     [](const Data& d) {
       const auto harvester = Record(d, "B1", BuildingId::HarvesterStation, 0)->HarvesterStation;
       // Stops the check before the lines below dereference a sub-record that was not created.
       ASSERT_TRUE(harvester);
       EXPECT_EQ(harvester->State, HarvesterState::Idle);
       EXPECT_TRUE(harvester->Load.empty());
       ASSERT_TRUE(Record(d, "B1", BuildingId::BugFarm, 0)->BugFarm);
     }},
    {"OlderFinishedFlagNamesTheFirstPlanet", R"({"Bases": {}, "TutorialFinished": true})", "Planet_01",
     [](const Data& d) { EXPECT_EQ(*d.FinishedTutorials, std::vector<std::string>{"Planet_01"}); }},
    {"TownsFollowThePlanetsBases",
     R"({"Bases": {"OLD": {"BoughtBuildings": {"Storage": {"0": {}}}}, "B2": {"BoughtBuildings": {"Storage": {"0": {}}}}}})",
     "Planet_01",
     [](const Data& d) {
       // OLD is not among the planet's bases and goes, B2 is in both lists and keeps its storage,
       // and B1 is in the planet's list alone and is created without buildings.
       EXPECT_FALSE(d.Bases->contains("OLD"));
       EXPECT_EQ(d.Bases->at("B2")->GetBoughtBuildingCount(BuildingId::Storage), 1);
       EXPECT_TRUE(d.Bases->at("B1")->BoughtBuildings.empty());
     }},
    {"MissingMembersAreCreatedEmpty", R"({"Bases": {}, "Created": "2025-01-02T03:04:05Z"})", "Planet_01",
     [](const Data& d) {
       // The first half guards the second, so a missing member fails the expectation instead of
       // crashing the test.
       EXPECT_TRUE(d.Researches && d.Researches->empty());
       EXPECT_TRUE(d.BoughtOfflineStorage && d.BuildingUpgrades && d.ClaimedQuests && d.QuestCounter);
       EXPECT_TRUE(d.SolvedTutorialSteps && d.FinishedTutorials && d.Artifacts && d.PlayDurations);
       EXPECT_TRUE(d.BuildingsBoughtWithGems && d.Wallet && d.Progress && d.CustomEvents && d.DroneRewardQueue);
       ASSERT_TRUE(d.Shop);
       // The first planet with no solved tutorial step gives no reason to open the shop, so the
       // created record stays locked.
       EXPECT_FALSE(d.Shop->IsUnlocked);
       EXPECT_EQ(d.Quality->QualityLevel, 2);
       // The save has no start time for the planet, so the repair takes it from the creation time.
       EXPECT_EQ(d.PlanetStarted, d.Created);
       EXPECT_EQ(d.LatestVersion, "1.4.2");
     }},
    {"ShopOpensOnLaterPlanets", R"({"Bases": {}})", "Planet_02",
     [](const Data& d) { EXPECT_TRUE(d.Shop->IsUnlocked); }},
    {"ShopOpensOnceTheArtifactStepIsSolved",
     R"({"Bases": {}, "SolvedTutorialSteps": ["T09_Artifact01"],
        "Shop": {"IsUnlocked": false, "WatchedToday": 2}})",
     "Planet_01",
     [](const Data& d) {
       // The solved step opens the shop even on the first planet.
       EXPECT_TRUE(d.Shop->IsUnlocked);
       EXPECT_EQ(d.Shop->WatchedToday, 0);  // a locked record is replaced with fresh timers
     }},
    {"UnlockedShopKeepsItsTimers",
     R"({"Bases": {}, "Shop": {"IsUnlocked": true, "WatchedToday": 2,
        "NextFreeLargeExcursion": "2026-05-01T00:00:00Z"}})",
     "Planet_02",
     [](const Data& d) {
       // The later planet would open a locked shop, but this one is open already, so its record is
       // not replaced and both the counter and the date survive.
       EXPECT_EQ(d.Shop->WatchedToday, 2);
       EXPECT_EQ(d.Shop->NextFreeLargeExcursion.Month(), 5);
     }},
};

INSTANTIATE_TEST_SUITE_P(Migrations, SavegameFixTest, ::testing::ValuesIn(kFixCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SavegameFixBackupTest : public testing::SavegameTest {};

TEST_F(SavegameFixBackupTest, RemovingTownsKeepsTheWholeSaveInABackup) {
  ASSERT_TRUE(Savegame::Parse(
      R"({"SavegameVersion": 11, "Bases": {"OLD": {"BoughtBuildings": {"Storage": {"0": {}}}}}})", Savegame::Data));
  // Taken before the repair, because the backup must hold the save with OLD still in it.
  const std::string before = Savegame::Serialize(Savegame::Data);
  Savegame::Fix(std::vector<std::string>{"B1"});
  // Has to stop the test on failure, as the next lines read the first file without checking that
  // there is one.
  ASSERT_EQ(folder.files().size(), 1u);
  EXPECT_EQ(folder.files().begin()->second, before);
  EXPECT_NE(folder.files().begin()->first.find("removedbases"), std::string::npos);
}

TEST_F(SavegameFixBackupTest, RepairThatDropsNothingWritesNoBackup) {
  // The repair has work to do here, since B2 is missing and gets added. Adding a town loses
  // nothing, so no file is expected.
  Savegame::Init(std::vector<std::string>{"B1"});
  Savegame::Fix(std::vector<std::string>{"B1", "B2"});
  EXPECT_TRUE(folder.files().empty());
}

// Fix raises OnShopEnabled through EnableShop when it opens the shop.
TEST_F(SavegameFixBackupTest, OpeningTheShopRaisesItsEvent) {
  system.currentPlanetId = "Planet_03";
  int raised = 0;
  // Subscribed before Init, so an event raised there would be counted too and the total of one
  // covers both calls. The handler also checks the order inside EnableShop: listeners must find
  // the shop unlocked when they are told.
  auto sub = Savegame::OnShopEnabled.Subscribe([&] {
    EXPECT_TRUE(Savegame::Data.Shop->IsUnlocked);
    ++raised;
  });
  Savegame::Init(std::vector<std::string>{"B1"});
  Savegame::Fix(std::vector<std::string>{"B1"});
  EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace korvel

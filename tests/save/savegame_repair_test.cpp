// The repair's steps one by one, and the process-wide state it works on.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "save/savegame_repair.h"
#include "tests/save/savegame_test_support.h"

namespace korvel {
namespace {

// An old save that every step has something to do on: a town of a base the
// planet lacks, the older tutorial flag, records without sub-records or
// indexes, older robot-arm and connector forms, and missing members.
constexpr const char* kOldSave = R"({"SavegameVersion": 11, "Created": "2025-01-02T03:04:05Z",
  "TutorialFinished": true, "SolvedTutorialSteps": ["T09_Artifact01"],
  "Bases": {
    "OLD": {"BoughtBuildings": {"Storage": {"0": {}}}},
    "B1": {"BoughtBuildings": {
      "HarvesterStation": {"2": {"SavegameIndex": 0}},
      "BugFarm": {"0": {"SavegameIndex": -1}},
      "IronMelter": {"1": {"ProductionT2": {"RobotArmBought": true, "RobotArmPaused": true}}},
      "ConnectorBelt": {"0": {"Connector": {"SwichStates": {"IronOre": true, "Sulfur": false}}}}}}},
  "Shop": {"IsUnlocked": false, "WatchedToday": 2}})";

class SavegameRepairStepTest : public testing::SavegameTest {};

TEST_F(SavegameRepairStepTest, StepsHaveDistinctNames) {
  std::set<std::string> names;
  for (const auto& step : SavegameRepairSteps()) {
    EXPECT_FALSE(step.name.empty());
    EXPECT_TRUE(names.insert(std::string(step.name)).second) << step.name;
    EXPECT_NE(step.apply, nullptr) << step.name;
  }
}

// Run in order over the old save, each step applied a second time (later on
// the clock, so a step that rebuilds a record with fresh timers shows) leaves
// the save and the data folder as its first run left them.
TEST_F(SavegameRepairStepTest, EveryStepIsIdempotent) {
  const std::vector<std::string> bases{"B1", "B2"};
  ASSERT_TRUE(Savegame::Parse(kOldSave, Savegame::Data));
  for (const char* planet : {"Planet_01", "Planet_02"}) {
    system.currentPlanetId = planet;
    for (const auto& step : SavegameRepairSteps()) {
      SCOPED_TRACE(std::string(planet) + " " + std::string(step.name));
      step.apply(bases);
      const std::string once = Savegame::Serialize(Savegame::Data);
      const std::size_t files = folder.files().size();
      now = now.AddMinutes(7);
      step.apply(bases);
      EXPECT_EQ(Savegame::Serialize(Savegame::Data), once);
      EXPECT_EQ(folder.files().size(), files);  // no second backup
    }
  }
}

// The table in order is Fix: the old save comes out repaired in every part.
TEST_F(SavegameRepairStepTest, FixRepairsEveryPartOfAnOldSave) {
  ASSERT_TRUE(Savegame::Parse(kOldSave, Savegame::Data));
  Savegame::Fix(std::vector<std::string>{"B1", "B2"});
  const auto& d = Savegame::Data;
  EXPECT_EQ(Savegame::allBases, (std::vector<std::string>{"B1", "B2"}));
  EXPECT_FALSE(d.Bases->contains("OLD"));
  EXPECT_TRUE(d.Bases->contains("B2"));
  EXPECT_EQ(folder.files().size(), 1u);  // the backup before OLD was dropped
  EXPECT_EQ(*d.FinishedTutorials, std::vector<std::string>{"Planet_01"});
  const auto& b1 = d.Bases->at("B1")->BoughtBuildings;
  EXPECT_TRUE(b1.at(BuildingId::HarvesterStation).at(2)->HarvesterStation);
  EXPECT_EQ(b1.at(BuildingId::HarvesterStation).at(2)->SavegameIndex, 2);
  EXPECT_TRUE(b1.at(BuildingId::BugFarm).at(0)->BugFarm);
  EXPECT_EQ(b1.at(BuildingId::BugFarm).at(0)->SavegameIndex, 0);
  EXPECT_EQ(b1.at(BuildingId::IronMelter).at(1)->ProductionT2->RobotArmRatio, 0.0f);
  EXPECT_EQ(b1.at(BuildingId::ConnectorBelt).at(0)->Connector->SwitchRatios.at(ResourceType::IronOre), 1.0f);
  EXPECT_TRUE(d.Shop->IsUnlocked);
  EXPECT_EQ(d.Shop->WatchedToday, 0);
  EXPECT_EQ(d.PlanetStarted, d.Created);
  EXPECT_EQ(d.LatestVersion, "1.4.2");
  EXPECT_TRUE(d.Wallet && d.Progress && d.Quality && d.CustomEvents && d.DroneRewardQueue);
}

// ---- process-wide state ------------------------------------------------------------

class SavegameStateTest : public testing::SavegameTest {};

TEST_F(SavegameStateTest, OneAssignmentResetsEveryFlagAndTheLiveSave) {
  ASSERT_TRUE(folder.WriteText("/korvel_save01.json", R"({"SavegameVersion": 11, "Bases": {}})"));
  Savegame::LoadFromFile();
  Savegame::Fix(std::vector<std::string>{"B1"});
  Savegame::Delete();
  ASSERT_TRUE(Savegame::HasData());

  Savegame::state = {};
  EXPECT_FALSE(Savegame::HasData());
  EXPECT_TRUE(Savegame::allBases.empty());
  EXPECT_FALSE(Savegame::Data.Bases);
  EXPECT_FALSE(Savegame::services.dataFolder);

  // Delete's stop on writing is gone with it.
  Savegame::services.dataFolder = &folder;
  Savegame::Write();
  EXPECT_TRUE(folder.Exists("/korvel_save01.json"));
}

}  // namespace
}  // namespace korvel

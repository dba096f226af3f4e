// The real korvel executable, headless, against its embedded server, played as a player would:
// the speed button beside an open menu overcharges the building; a rewarded video and the
// free-gems offer end with their popups closed and the HUD's gems equal to the wallet; a purchase
// reaches the backend's analytics table and a reminder is scheduled; every bought tier-2 building
// carries a bound billboard; a harvester tap follows its vehicle; a game-services id already
// linked to another account brings up the restore popup; the achievement of a planet change is
// reported to the game services the game signed in to at start.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"

namespace {

using korvel::testing::DataFolder;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Prepared(const std::string& name) {
  return ReadFile(std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/" + name + ".json");
}

struct RunResult {
  std::optional<engine::Json> state;
  std::string log;
};

// One headless run in dir (its log in dir/run.log); a script of actions is written beside it.
RunResult RunKorvel(const std::string& dir, double seconds, const std::string& script = {}) {
  std::string command = std::string(KORVEL_EXE) + " --headless --seconds " + std::to_string(seconds) + " --data-dir '" +
                        dir + "' --state";
  if (!script.empty()) {
    std::ofstream(dir + "/script.json") << script;
    command += " --script '" + dir + "/script.json'";
  }
  command += " 2>'" + dir + "/run.log'";
  RunResult run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int rc = pclose(pipe);
  run.log = ReadFile(dir + "/run.log");
  if (rc == 0) run.state = engine::ParseJson(out);
  return run;
}

// A data folder holding a prepared save as the legacy local save of the first start.
std::string FolderWithSave(const DataFolder& root, const std::string& name, const std::string& save) {
  const std::string dir = root.path() + "/" + name;
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/korvel_save01.json") << Prepared(save);
  return dir;
}

constexpr const char* kCloseOffline =
    R"({"at": 2, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"})";

std::string Script(const std::vector<std::string>& actions) {
  std::string text = std::string("[") + kCloseOffline;
  for (const std::string& a : actions) text += ", " + a;
  return text + "]";
}

// The rows of the backend's analytics table, as "type data".
std::vector<std::string> AnalyticsRows(const std::string& db) {
  std::vector<std::string> rows;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, "SELECT event_type, data_json FROM analytics ORDER BY rowid", -1, &stmt, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + " " +
                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  return rows;
}

TEST(KorvelPlayerPaths, TheSpeedButtonBesideAnOpenMenuOverchargesItsBuilding) {
  DataFolder root("korvel-paths");
  ASSERT_FALSE(root.path().empty());
  const std::string dir = FolderWithSave(root, "speed", "finish_base01");
  const RunResult run =
      RunKorvel(dir, 5,
                Script({R"({"at": 2.5, "do": "focus", "target": "FIRST_BASE/Buildings/IronDriller_0"})",
                        R"({"at": 3, "do": "tap", "target": "FIRST_BASE/Buildings/IronDriller_0"})",
                        R"({"at": 4, "do": "tap", "target": "Interface/Menus/SpeedButton"})"}));
  ASSERT_TRUE(run.state.has_value()) << run.log;
  const engine::Json& state = *run.state;
  EXPECT_EQ(state["menu"], "BuildingT1Menu") << "the press did not close the menu";
  ASSERT_EQ(state["overcharged"].size(), 1u) << state["overcharged"].dump();
  EXPECT_EQ(state["overcharged"][0]["path"], "FIRST_BASE/Buildings/IronDriller_0");
  EXPECT_GT(state["overcharged"][0]["additionalSpeed"].get<double>(), 0.0);
}

TEST(KorvelPlayerPaths, ARewardedVideoAndTheFreeGemsOfferEndWithTheirRewardsShown) {
  DataFolder root("korvel-paths");
  ASSERT_FALSE(root.path().empty());
  // The power plant's boost is served as a rewarded video; the free-gems button comes up after
  // two minutes of play and its Yes grants the gems.
  const std::string dir = FolderWithSave(root, "videos", "planet_02_base02");
  const RunResult run = RunKorvel(
      dir, 140,
      Script({R"({"at": 2.5, "do": "focus", "target": "BASE_02_01/Buildings/SolarPanels_0"})",
              R"({"at": 3, "do": "tap", "target": "BASE_02_01/Buildings/SolarPanels_0"})",
              R"({"at": 4, "do": "click", "target": "Interface/Menus/PowerPlantMenu/Boost/AdBoostButton"})",
              R"({"at": 20, "do": "back"})",
              R"({"at": 130, "do": "click", "target": "Interface/HUD/NotificationButtons/WatchVideoForGemsButton"})",
              R"({"at": 131, "do": "click", "target": "Interface/Popups/WatchAdPopup/YesButton"})"}));
  ASSERT_TRUE(run.state.has_value()) << run.log;
  const engine::Json& state = *run.state;
  EXPECT_NE(run.log.find("Ad completed! was skipped: False"), std::string::npos) << run.log;
  EXPECT_TRUE(state["hud"]["adBoost"].is_string()) << "the watched video started the boost: " << state["hud"].dump();
  EXPECT_EQ(state["popup"], "None");
  EXPECT_FALSE(state["hud"]["watchVideoButton"].get<bool>()) << "the offer's button went with its popup";
  const int64_t before = engine::ParseJson(Prepared("planet_02_base02")).value()["Wallet"]["Resources"]["Premium"];
  const int64_t gems = state["wallet"]["Premium"];
  EXPECT_GT(gems, before) << "the grant reached the wallet";
  EXPECT_EQ(state["hud"]["resources"]["Premium"], std::to_string(gems)) << "the HUD follows the wallet";
}

TEST(KorvelPlayerPaths, APurchaseReachesTheBackendsAnalyticsAndAReminderIsScheduled) {
  DataFolder root("korvel-paths");
  ASSERT_FALSE(root.path().empty());
  const std::string dir = FolderWithSave(root, "buy", "finish_base01");
  const RunResult run =
      RunKorvel(dir, 6,
                Script({R"({"at": 2.5, "do": "focus", "target": "FIRST_BASE/Slots/RadarStation1_0"})",
                        R"({"at": 3, "do": "tap", "target": "FIRST_BASE/Slots/RadarStation1_0"})",
                        R"({"at": 4, "do": "click", "target": "Interface/Popups/BuyBuildingPopup/BuyButtonBuy"})"}));
  ASSERT_TRUE(run.state.has_value()) << run.log;
  const std::vector<std::string> rows = AnalyticsRows(dir + "/korvel_server.db");
  const std::string bought = R"(building {"detail":"RadarStation1","count":1,"detail2":"FIRST_BASE"})";
  EXPECT_NE(std::find(rows.begin(), rows.end(), bought), rows.end()) << ::testing::PrintToString(rows);
  const std::optional<engine::Json> pending = engine::ParseJson(ReadFile(dir + "/notifications.json"));
  ASSERT_TRUE(pending.has_value() && pending->is_array() && pending->size() == 1u)
      << ReadFile(dir + "/notifications.json");
  EXPECT_EQ((*pending)[0]["Title"], "Come back and manage your production!");
  EXPECT_EQ((*pending)[0]["Category"], "notification.category.storage");
}

TEST(KorvelPlayerPaths, EveryBoughtTier2BuildingCarriesABoundBillboard) {
  DataFolder root("korvel-paths");
  ASSERT_FALSE(root.path().empty());
  const std::string dir = FolderWithSave(root, "boards", "finish_base01");
  const RunResult run = RunKorvel(dir, 3);
  ASSERT_TRUE(run.state.has_value()) << run.log;
  const std::optional<engine::Json> buildings =
      engine::ParseJson(ReadFile(std::string(KORVEL_SOURCE_DIR) + "/data/content/buildings.json"));
  ASSERT_TRUE(buildings.has_value());
  std::set<std::string> tier2Kinds;
  for (const auto& def : (*buildings)["Planet_01"]) {
    if (def.value("Type", "") == "ProductionTier2") tier2Kinds.insert(def.value("Id", ""));
  }
  std::set<std::string> bought, bound;
  for (const auto& base : (*run.state)["bases"]) {
    for (const auto& b : base["buildings"]) {
      if (tier2Kinds.count(b["id"].get<std::string>()) != 0) bought.insert(b["path"].get<std::string>());
    }
  }
  for (const auto& board : (*run.state)["billboards"]) {
    ASSERT_TRUE(board["building"].is_string()) << board.dump();
    bound.insert(board["building"].get<std::string>());
    EXPECT_FALSE(board["stocks"].empty()) << board.dump();
  }
  ASSERT_FALSE(bought.empty());
  EXPECT_EQ(bound, bought);
}

TEST(KorvelPlayerPaths, ATapOnAHarvesterStationFollowsItsVehicle) {
  DataFolder root("korvel-paths");
  ASSERT_FALSE(root.path().empty());
  const std::string dir = FolderWithSave(root, "harvester", "planet_02_base02");
  const RunResult run =
      RunKorvel(dir, 12,
                Script({R"({"at": 2.5, "do": "focus", "target": "BASE_02_01/Buildings/HarvesterStation_0"})",
                        R"({"at": 3, "do": "tap", "target": "BASE_02_01/Buildings/HarvesterStation_0"})"}));
  ASSERT_TRUE(run.state.has_value()) << run.log;
  EXPECT_EQ((*run.state)["menu"], "HarvesterStationMenu");
  EXPECT_TRUE((*run.state)["camera"]["following"].get<bool>());
}

TEST(KorvelPlayerPaths, AGameServicesIdOfAnotherAccountBringsUpTheRestorePopup) {
  DataFolder root("korvel-paths");
  ASSERT_FALSE(root.path().empty());
  // The first install links its game-services player; a second install with the same player and
  // the same backend registers an account of its own and finds the id taken.
  const std::string first = root.path() + "/first", second = root.path() + "/second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  const RunResult linked = RunKorvel(first, 3);
  ASSERT_TRUE(linked.state.has_value()) << linked.log;
  for (const char* file : {"korvel_server.db", "game_services.json", "game_services_key.json"}) {
    std::filesystem::copy_file(first + "/" + file, second + "/" + file);
  }
  const RunResult other = RunKorvel(second, 5);
  ASSERT_TRUE(other.state.has_value()) << other.log;
  EXPECT_NE((*other.state)["user"]["userid"], (*linked.state)["user"]["userid"]);
  EXPECT_EQ((*other.state)["popup"], "GameRestore");
}

TEST(KorvelPlayerPaths, ReachingThePlanetAfterALaunchUnlocksItsAchievement) {
  DataFolder root("korvel-paths");
  ASSERT_FALSE(root.path().empty());
  // The game services signed the player in at start, so the planet change reports "finish_p1".
  const std::string dir = FolderWithSave(root, "launch", "ready_to_launch");
  const RunResult run = RunKorvel(
      dir, 22,
      Script({R"({"at": 2.5, "do": "focus", "target": "LAUNCH_PAD/Buildings/SpaceCraft_0"})",
              R"({"at": 3, "do": "tap", "target": "LAUNCH_PAD/Buildings/SpaceCraft_0"})",
              R"({"at": 4, "do": "click", "target": "Interface/Menus/SpacecraftMenu/LaunchButton"})",
              R"({"at": 16, "do": "click", "target": "Interface/Popups/PlanetSelectionPopup/PlayPlanet_02"})"}));
  ASSERT_TRUE(run.state.has_value()) << run.log;
  ASSERT_EQ((*run.state)["planet"], "Planet_02");
  const std::optional<engine::Json> services = engine::ParseJson(ReadFile(dir + "/game_services.json"));
  ASSERT_TRUE(services.has_value()) << ReadFile(dir + "/game_services.json");
  EXPECT_EQ((*services)["Achievements"], engine::Json::array({"finish_p1"}));
}

TEST(KorvelPlayerPaths, TheSpacecraftStateShowsItsFuelLinesAndLeavesWithItsPlanet) {
  DataFolder root("korvel-paths");
  ASSERT_FALSE(root.path().empty());
  const std::string dir = FolderWithSave(root, "fuel", "ready_to_launch");
  const RunResult before = RunKorvel(dir, 3, Script({}));
  ASSERT_TRUE(before.state.has_value()) << before.log;
  const engine::Json& crafts = (*before.state)["spacecraft"];
  ASSERT_EQ(crafts.size(), 1u);
  EXPECT_EQ(crafts[0]["path"], "LAUNCH_PAD/Buildings/SpaceCraft_0");
  // Every line of the definition in its order, loaded to its need in the prepared save.
  std::vector<std::string> lines;
  for (const auto& [resource, line] : crafts[0]["fuel"].items()) {
    lines.push_back(resource);
    EXPECT_EQ(line["filled"], line["need"]) << resource;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"MachinePart", "Kerosene", "Polymer"}));
  EXPECT_EQ(crafts[0]["fuel"]["Kerosene"]["need"], 16000);

  // Launched and on the next planet, whose spacecraft is not built yet: the list is empty. (A start
  // this soon after the last shows no offline popup to close.)
  const RunResult after = RunKorvel(dir, 22,
                                    R"([{"at": 2.5, "do": "focus", "target": "LAUNCH_PAD/Buildings/SpaceCraft_0"},
          {"at": 3, "do": "tap", "target": "LAUNCH_PAD/Buildings/SpaceCraft_0"},
          {"at": 4, "do": "click", "target": "Interface/Menus/SpacecraftMenu/LaunchButton"},
          {"at": 16, "do": "click", "target": "Interface/Popups/PlanetSelectionPopup/PlayPlanet_02"}])");
  ASSERT_TRUE(after.state.has_value()) << after.log;
  ASSERT_EQ((*after.state)["planet"], "Planet_02");
  EXPECT_EQ((*after.state)["spacecraft"], engine::Json::array());
}

}  // namespace

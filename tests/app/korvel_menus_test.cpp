// The real korvel executable, headless, from the prepared "finish_base01" save: a scripted player
// buys an offline storage step in the warehouse menu, sends the drone on a short mission, calls it
// back at once for gems and opens its reward through the drone rewards popup; from
// "ready_to_launch", a tap on the connector pipe opens its tank's menu, where the pipe is upgraded.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"

namespace {

using korvel::testing::DataFolder;

// Plays a script file in one headless run and returns the state it prints, or nullopt when the
// pipe did not open or the exit was not 0. `seconds` has to reach past the script's last action,
// or that action cannot show in the state. Both paths are put between single quotes and must
// contain none.
std::optional<engine::Json> RunKorvel(const std::string& dir, const std::string& script, double seconds) {
  const std::string command = std::string(KORVEL_EXE) + " --headless --seconds " + std::to_string(seconds) +
                              " --data-dir '" + dir + "' --script '" + script + "' --state 2>'" + dir + "/run.log'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return engine::ParseJson(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One run covers both purchases, so the gem total has to show them together. The script opens each
// building's menu before clicking in it, and leaves the warehouse menu with "back" before it turns
// to the hangar.
TEST(KorvelMenus, WarehouseStepDroneCallBackAndItsRewardFromThePreparedSave) {
  DataFolder folder("korvel-menus");
  ASSERT_FALSE(folder.path().empty());
  const std::string save = ReadFile(std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/finish_base01.json");
  // The stream is a temporary that closes at the end of the statement, so the save is completely
  // written before the game starts.
  std::ofstream(folder.path() + "/korvel_save01.json") << save;
  // Each building is brought on screen the way a player's drag would before it is tapped.
  std::ofstream(folder.path() + "/menus.json") << R"([
    {"at": 1.5, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"},
    {"at": 1.9, "do": "focus", "target": "FIRST_BASE/Storage"},
    {"at": 2, "do": "tap", "target": "FIRST_BASE/Storage"},
    {"at": 3, "do": "click", "target": "Interface/Menus/WarehouseMenu/Scroll/Entries/Entry0/UnlockedContent/BuyButton"},
    {"at": 4, "do": "back"},
    {"at": 5.9, "do": "focus", "target": "FIRST_BASE/Buildings/DroneHangar_0"},
    {"at": 6, "do": "tap", "target": "FIRST_BASE/Buildings/DroneHangar_0"},
    {"at": 7, "do": "click", "target": "Interface/Menus/DroneHangarMenu/Missions/ShortMissionButton"},
    {"at": 8, "do": "click", "target": "Interface/Menus/DroneHangarMenu/Lower/InstantCallback/CallbackButton"},
    {"at": 9, "do": "click", "target": "Interface/Menus/DroneHangarMenu/Lower/CollectReward/CollectButton"}])";

  // The last action comes at 9 s; the remaining 11 s let its effects settle before the state is
  // printed.
  const std::optional<engine::Json> state = RunKorvel(folder.path(), folder.path() + "/menus.json", 20);
  ASSERT_TRUE(state.has_value()) << ReadFile(folder.path() + "/run.log");
  // The gem count is read from the save itself rather than written here as a number, so the test
  // still holds if the prepared save gets another amount.
  const std::optional<engine::Json> original = engine::ParseJson(save);
  ASSERT_TRUE(original.has_value());
  const int64_t gemsBefore = (*original)["Wallet"]["Resources"]["Premium"].get<int64_t>();
  // The storage step (its price) and one call-back of a fresh five-minute mission (5 gems), once.
  const engine::Json& wallet = (*state)["wallet"];
  // Strictly less, because the call-back alone takes exactly 5: from 100 gems, 95 would mean the
  // storage step was not paid for, while 94 or fewer shows both costs.
  EXPECT_LT(wallet["Premium"].get<int64_t>(), gemsBefore - 5);
  EXPECT_EQ((*state)["popup"], "DroneRewards");
  // The size is asserted first because the lines below index the only drone.
  ASSERT_EQ((*state)["drones"].size(), 1u);
  EXPECT_EQ((*state)["drones"][0]["hangar"], "FIRST_BASE/Buildings/DroneHangar_0");
  EXPECT_EQ((*state)["drones"][0]["mission"], "None") << "called back at once";
  EXPECT_EQ((*state)["drones"][0]["returnsIn"], 0);
}

// The script stops after sending the drone, so the state shows a mission still under way, where
// the test before it sees one already called back.
TEST(KorvelMenus, ADroneOnAShortMissionShowsItsReturnTimeAndTheMenuItsButtons) {
  DataFolder folder("korvel-menus");
  ASSERT_FALSE(folder.path().empty());
  std::ofstream(folder.path() + "/korvel_save01.json")
      << ReadFile(std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/finish_base01.json");
  std::ofstream(folder.path() + "/send.json") << R"([
    {"at": 1.5, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"},
    {"at": 1.9, "do": "focus", "target": "FIRST_BASE/Buildings/DroneHangar_0"},
    {"at": 2, "do": "tap", "target": "FIRST_BASE/Buildings/DroneHangar_0"},
    {"at": 3, "do": "click", "target": "Interface/Menus/DroneHangarMenu/Missions/ShortMissionButton"}])";
  const std::optional<engine::Json> state = RunKorvel(folder.path(), folder.path() + "/send.json", 10);
  ASSERT_TRUE(state.has_value()) << ReadFile(folder.path() + "/run.log");
  EXPECT_EQ((*state)["menu"], "DroneHangar");
  ASSERT_EQ((*state)["drones"].size(), 1u);
  EXPECT_EQ((*state)["drones"][0]["mission"], "Short");
  EXPECT_EQ((*state)["drones"][0]["destination"], "P1_First");
  // The bounds accept 1 to 299: 0 would mean the drone is already back, and 300 that the countdown
  // has not moved.
  const int64_t left = (*state)["drones"][0]["returnsIn"].get<int64_t>();
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 300) << "the return time counts down from five minutes";
  // The list is searched from end to end, so the button's position among the reachable objects
  // does not matter.
  bool callback = false;
  for (const auto& c : (*state)["clickable"]) {
    callback = callback || c["path"] == "Interface/Menus/DroneHangarMenu/Lower/InstantCallback/CallbackButton";
  }
  EXPECT_TRUE(callback) << "the call-back button is among the reachable buttons";
}

// The script taps the pipe, yet the upgrade button it clicks next belongs to OilTankMenu. The
// pipe's level can therefore rise only if that tap opened the tank's menu.
TEST(KorvelMenus, ATapOnTheConnectorPipeOpensItsTanksMenuAndItsUpgradeButtonRaisesThePipe) {
  DataFolder folder("korvel-pipe");
  ASSERT_FALSE(folder.path().empty());
  std::ofstream(folder.path() + "/korvel_save01.json")
      << ReadFile(std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/ready_to_launch.json");
  // The focus comes a second before the tap and the click 1.5 s after it, giving the view and then
  // the menu time to arrive.
  std::ofstream(folder.path() + "/pipe.json") << R"([
    {"at": 1.0, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"},
    {"at": 2.0, "do": "focus", "target": "BASE_01_03/Buildings/ConnectorPipe_0"},
    {"at": 3.0, "do": "tap", "target": "BASE_01_03/Buildings/ConnectorPipe_0"},
    {"at": 4.5, "do": "click", "target": "Interface/Menus/OilTankMenu/UpgradePanel/UpgradeButton"}])";
  const std::optional<engine::Json> state = RunKorvel(folder.path(), folder.path() + "/pipe.json", 14);
  ASSERT_TRUE(state.has_value()) << ReadFile(folder.path() + "/run.log");
  EXPECT_EQ((*state)["menu"], "OilTank") << "the tank's menu, not an empty connector robot menu";
  // -1 stays if no building has the pipe's path, so a missing pipe fails the check for 21 instead
  // of going unnoticed.
  int pipeLevel = -1;
  for (const engine::Json& base : (*state)["bases"]) {
    for (const engine::Json& b : base["buildings"]) {
      // The match is on the full path, which names the base, the building and its index, so
      // another base's connector pipe cannot be taken for this one.
      if (b["path"] == "BASE_01_03/Buildings/ConnectorPipe_0") pipeLevel = b["level"].get<int>();
    }
  }
  EXPECT_EQ(pipeLevel, 21) << "one level up from the save's 20";
  // The first planet's crystal site is a field of six crystals that never run out.
  ASSERT_EQ((*state)["crystalFields"].size(), 1u);
  EXPECT_EQ((*state)["crystalFields"][0]["path"], "BASE_01_02/ResourceSites/P1_BlueCrystalField");
  EXPECT_EQ((*state)["crystalFields"][0]["crystals"], 6);
  EXPECT_EQ((*state)["crystalFields"][0]["healthBar"], false);
}

}  // namespace

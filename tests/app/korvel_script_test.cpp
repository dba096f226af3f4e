// The real korvel executable played through --script as a player would: the spacecraft fuelled by
// clicks on its menu's fill buttons and launched to the next planet; two short sessions after one
// break credited the break once; a paused game unpaused by the script; a scripted drag moving the
// camera, and a focus bringing an off-screen plot on screen so a tap reaches it; --help.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"
#include "tests/app/run_korvel.h"

namespace {

using korvel::testing::DataFolder;
using korvel::testing::Prepared;
using korvel::testing::RunKorvel;
using korvel::testing::RunResult;

constexpr const char* kCloseOffline =
    R"({"at": 2, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"})";

std::vector<std::string> Headless(const std::string& dir, double seconds, const std::string& script = {}) {
  std::vector<std::string> args{"--headless", "--seconds", std::to_string(seconds), "--data-dir", dir, "--state"};
  if (!script.empty()) {
    args.push_back("--script");
    args.push_back(script);
  }
  return args;
}

std::string WriteScript(const std::string& dir, const std::string& name, const std::string& actions) {
  const std::string path = dir + "/" + name + ".json";
  std::ofstream(path) << "[" << actions << "]";
  return path;
}

std::vector<std::string> ClickablePaths(const engine::Json& state) {
  std::vector<std::string> out;
  for (const auto& c : state["clickable"]) out.push_back(c["path"].get<std::string>());
  return out;
}

TEST(KorvelScript, AnEmptySpacecraftIsFuelledByClicksLaunchedAndThePlanetSelectionLoadsTheNextPlanet) {
  DataFolder folder("korvel-script");
  ASSERT_FALSE(folder.path().empty());
  std::optional<engine::Json> save = engine::ParseJson(Prepared("ready_to_launch"));
  ASSERT_TRUE(save.has_value());
  engine::Json& craft = (*save)["Bases"]["LAUNCH_PAD"]["BoughtBuildings"]["SpaceCraft"]["0"];
  ASSERT_TRUE(craft.is_object());
  craft["Spacecraft"]["Fuel"] = engine::Json::object();
  std::ofstream(folder.path() + "/korvel_save01.json") << save->dump();
  const std::string menu = "Interface/Menus/SpacecraftMenu";
  const std::string script = WriteScript(folder.path(), "fuel", std::string(kCloseOffline) + R"(,
    {"at": 2.5, "do": "focus", "target": "LAUNCH_PAD/Buildings/SpaceCraft_0"},
    {"at": 3, "do": "tap", "target": "LAUNCH_PAD/Buildings/SpaceCraft_0"},
    {"at": 4, "do": "click", "target": ")" + menu + R"(/FuelEntries/Fuel_MachinePart/FillButton"},
    {"at": 4.5, "do": "click", "target": ")" + menu + R"(/FuelEntries/Fuel_Kerosene/FillButton"},
    {"at": 5, "do": "click", "target": ")" + menu + R"(/FuelEntries/Fuel_Polymer/FillButton"},
    {"at": 5.5, "do": "click", "target": ")" + menu + R"(/LaunchButton"},
    {"at": 18, "do": "click", "target": "Interface/Popups/PlanetSelectionPopup/PlayPlanet_02"})");
  // The launch pad lies off screen at the start: the focus drags the view there first (the
  // script's clock stands meanwhile).
  const RunResult run = RunKorvel(Headless(folder.path(), 40, script));
  ASSERT_EQ(run.exitCode, 0) << run.log;
  ASSERT_TRUE(run.state.has_value()) << run.log;
  EXPECT_EQ((*run.state)["planet"], "Planet_02");
  EXPECT_EQ((*run.state)["loaded"], true);
  EXPECT_EQ(run.log.find("LaunchSpacecraft refused"), std::string::npos) << run.log;
}

TEST(KorvelScript, ABreakIsCreditedOnceHoweverManyShortSessionsFollowIt) {
  DataFolder folder("korvel-script");
  ASSERT_FALSE(folder.path().empty());
  // The prepared save was last stored days ago: the first start offers the capped time away.
  std::ofstream(folder.path() + "/korvel_save01.json") << Prepared("ready_to_launch");
  const std::string collect = WriteScript(folder.path(), "collect", kCloseOffline);
  const RunResult first = RunKorvel(Headless(folder.path(), 3, collect));
  ASSERT_EQ(first.exitCode, 0) << first.log;
  ASSERT_TRUE(first.state.has_value()) << first.log;
  ASSERT_TRUE((*first.state).contains("offline")) << first.state->dump(2);
  EXPECT_GE((*first.state)["offline"]["seconds"].get<double>(), 28800.0);

  // Two short sessions right after it: each is away only the moments between the runs.
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    const RunResult again = RunKorvel(Headless(folder.path(), 3));
    ASSERT_EQ(again.exitCode, 0) << again.log;
    ASSERT_TRUE(again.state.has_value()) << again.log;
    EXPECT_EQ((*again.state)["popup"], "None") << "the break is offered once";
    if ((*again.state).contains("offline")) {
      EXPECT_LT((*again.state)["offline"]["seconds"].get<double>(), 120.0) << again.state->dump(2);
    }
  }
}

TEST(KorvelScript, AScriptThatPausesTheGameUnpausesItAndRunsToItsEnd) {
  DataFolder folder("korvel-script");
  ASSERT_FALSE(folder.path().empty());
  const std::string script = WriteScript(folder.path(), "pause", R"(
    {"at": 2, "do": "click", "target": "Interface/HUD/PauseButton"},
    {"at": 3, "do": "click", "target": "Interface/HUD/PauseButton"},
    {"at": 4, "do": "back"})");
  const RunResult run = RunKorvel(Headless(folder.path(), 5, script));
  ASSERT_EQ(run.exitCode, 0) << run.log;
  ASSERT_TRUE(run.state.has_value()) << run.log;
  // One second of the run stood still.
  EXPECT_NEAR((*run.state)["gameSeconds"].get<double>(), 4.0, 0.05);
}

TEST(KorvelScript, AScriptedDragMovesTheCameraAndAFocusBringsAnOffScreenPlotWithinReach) {
  DataFolder folder("korvel-script");
  ASSERT_FALSE(folder.path().empty());
  for (const char* run : {"still", "drag", "focus"}) {
    std::filesystem::create_directories(folder.path() + "/" + run);
    std::ofstream(folder.path() + "/" + run + "/korvel_save01.json") << Prepared("finish_base01");
  }
  const RunResult still =
      RunKorvel(Headless(folder.path() + "/still", 4, WriteScript(folder.path(), "still", kCloseOffline)));
  ASSERT_EQ(still.exitCode, 0) << still.log;
  ASSERT_TRUE(still.state.has_value()) << still.log;
  const engine::Json before = (*still.state)["camera"]["position"];
  ASSERT_TRUE(before.is_array()) << still.state->dump(2);

  const RunResult drag = RunKorvel(Headless(
      folder.path() + "/drag", 4,
      WriteScript(folder.path(), "drag",
                  std::string(kCloseOffline) + R"(, {"at": 3, "do": "drag", "from": [500, 360], "to": [800, 360]})")));
  ASSERT_EQ(drag.exitCode, 0) << drag.log;
  ASSERT_TRUE(drag.state.has_value()) << drag.log;
  const engine::Json after = (*drag.state)["camera"]["position"];
  double moved = 0;
  for (size_t i = 0; i < 3; ++i) moved += std::pow(after[i].get<double>() - before[i].get<double>(), 2);
  EXPECT_GT(std::sqrt(moved), 1.0) << before.dump() << " -> " << after.dump();

  // A bought building the still camera does not show: off screen, so no tap reaches it.
  const std::vector<std::string> reachable = ClickablePaths(*still.state);
  std::string far;
  for (const auto& base : (*still.state)["bases"]) {
    for (const auto& b : base["buildings"]) {
      const std::string path = b["path"];
      if (far.empty() && std::find(reachable.begin(), reachable.end(), path) == reachable.end()) far = path;
    }
  }
  ASSERT_FALSE(far.empty()) << "every building is on screen:\n" << still.state->dump(2);
  const RunResult tapFar = RunKorvel(
      Headless(folder.path() + "/still", 4,
               WriteScript(folder.path(), "tapfar", R"({"at": 3, "do": "tap", "target": ")" + far + R"("})")));
  EXPECT_EQ(tapFar.exitCode, 1);
  EXPECT_NE(tapFar.log.find("not reachable"), std::string::npos) << tapFar.log;
  // The same tap marked optional passes with a line naming it, and the run goes on to its end.
  const RunResult optionalFar = RunKorvel(Headless(
      folder.path() + "/still", 4,
      WriteScript(folder.path(), "optionalfar", R"({"at": 3, "do": "tap", "optional": true, "target": ")" + far + R"("},
                     {"at": 3.5, "do": "tap", "optional": true, "target": "Interface/NoSuchButton"})")));
  EXPECT_EQ(optionalFar.exitCode, 0) << optionalFar.log;
  EXPECT_NE(optionalFar.log.find("skipped (optional): script target is not reachable"), std::string::npos)
      << optionalFar.log;
  EXPECT_NE(optionalFar.log.find("skipped (optional): script target does not exist"), std::string::npos)
      << optionalFar.log;

  const RunResult focus =
      RunKorvel(Headless(folder.path() + "/focus", 20,
                         WriteScript(folder.path(), "focus",
                                     std::string(kCloseOffline) + R"(, {"at": 3, "do": "focus", "target": ")" + far +
                                         R"("}, {"at": 4, "do": "tap", "target": ")" + far + R"("})")));
  ASSERT_EQ(focus.exitCode, 0) << focus.log;
  ASSERT_TRUE(focus.state.has_value()) << focus.log;
  EXPECT_NE((*focus.state)["menu"], "None") << far << " opened no menu";
}

TEST(KorvelScript, AClockOffsetComesBackThatMuchLaterForTheGameAndItsServerAlike) {
  DataFolder folder("korvel-script");
  ASSERT_FALSE(folder.path().empty());
  std::ofstream(folder.path() + "/korvel_save01.json") << Prepared("ready_to_launch");
  const std::string collect = WriteScript(folder.path(), "collect", kCloseOffline);
  ASSERT_EQ(RunKorvel(Headless(folder.path(), 3, collect)).exitCode, 0);
  // Three hours later by the shifted clock: the save (stamped by the server's clock) and the
  // game's clock agree on the time away, so the break is three hours, not days and not nothing.
  std::vector<std::string> later = Headless(folder.path(), 3);
  later.insert(later.end(), {"--clock-offset", "10800"});
  const RunResult back = RunKorvel(later);
  ASSERT_EQ(back.exitCode, 0) << back.log;
  ASSERT_TRUE(back.state.has_value()) << back.log;
  ASSERT_TRUE((*back.state).contains("offline")) << back.state->dump(2);
  const double away = (*back.state)["offline"]["seconds"].get<double>();
  EXPECT_GE(away, 10800.0 - 5);
  EXPECT_LT(away, 10800.0 + 120);
  EXPECT_EQ((*back.state)["popup"], "OfflineProduction");
  // A malformed offset is a malformed command line.
  for (const char* bad : {"soon", "1e3", ""}) {
    std::vector<std::string> args = Headless(folder.path(), 1);
    args.insert(args.end(), {"--clock-offset", bad});
    EXPECT_EQ(RunKorvel(args).exitCode, 2) << bad;
  }
}

TEST(KorvelScript, HelpListsTheFlagsOneLineEach) {
  const RunResult run = RunKorvel({"--help"});
  EXPECT_EQ(run.exitCode, 0) << run.log;
  for (const char* flag : {"--headless", "--seconds", "--frames", "--data-dir", "--backend", "--state", "--script",
                           "--window", "--screenshot", "--seed", "--clock-offset", "--help"}) {
    EXPECT_NE(run.out.find(std::string("\n  ") + flag), std::string::npos) << flag << " missing from:\n" << run.out;
  }
}

}  // namespace

// The real korvel executable, headless, against its embedded server: a run stopped with SIGTERM
// uploads its save before it exits; the time away offers the offline popup whose collection
// credits the wallet; launching the planet-1 spacecraft changes to the chosen planet with the gems
// and artifacts kept; a plot's path from --state is what a scripted tap reaches.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

TEST(KorvelLife, ARunStoppedWithSigtermUploadsItsSaveBeforeItExits) {
  DataFolder folder("korvel-life");
  ASSERT_FALSE(folder.path().empty());
  const RunResult run = RunKorvel({"--headless", "--seconds", "100000", "--data-dir", folder.path(), "--state"},
                                  "Raising on planet loaded");
  EXPECT_EQ(run.exitCode, 0) << run.log;
  const size_t stop = run.log.find("Stop signal: asking to quit");
  const size_t sent = run.log.find("Leave-time upload sent", stop == std::string::npos ? 0 : stop);
  const size_t answered = run.log.find("Leave-time upload answered: 200", stop == std::string::npos ? 0 : stop);
  ASSERT_NE(stop, std::string::npos) << run.log;
  EXPECT_NE(sent, std::string::npos) << run.log;
  EXPECT_NE(answered, std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("Leave-time upload sent", sent + 1), std::string::npos) << "exactly one leave-time upload";
  ASSERT_TRUE(run.state.has_value());
  EXPECT_EQ((*run.state)["lastUpload"]["status"], 200);
  EXPECT_LT((*run.state)["gameSeconds"].get<double>(), 100000.0) << "the stop ended the run early";
}

TEST(KorvelLife, TheTimeAwayIsOfferedAndCollectingItCreditsTheWallet) {
  DataFolder folder("korvel-life");
  ASSERT_FALSE(folder.path().empty());
  // A legacy save last stored long ago: the time away is capped at the planet's maximum.
  std::ofstream(folder.path() + "/korvel_save01.json") << Prepared("ready_to_launch");
  std::ofstream(folder.path() + "/collect.json")
      << R"([{"at": 2, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"}])";
  // Two folders: one run looks at the popup, one collects it.
  std::filesystem::create_directories(folder.path() + "/b");
  std::filesystem::create_directories(folder.path() + "/c");
  std::filesystem::copy_file(folder.path() + "/korvel_save01.json", folder.path() + "/b/korvel_save01.json");
  std::filesystem::copy_file(folder.path() + "/korvel_save01.json", folder.path() + "/c/korvel_save01.json");
  const RunResult look = RunKorvel({"--headless", "--seconds", "1.5", "--data-dir", folder.path() + "/b", "--state"});
  ASSERT_TRUE(look.state.has_value()) << look.log;
  ASSERT_EQ((*look.state)["popup"], "OfflineProduction") << look.log;
  const engine::Json offered = (*look.state)["offlinePopup"]["amounts"];
  EXPECT_EQ(offered, (*look.state)["offline"]["amounts"]) << "the popup shows what was computed";
  EXPECT_DOUBLE_EQ((*look.state)["offlinePopup"]["seconds"].get<double>(), 28800.0);
  ASSERT_GT(offered.value("IronOre", 0), 0);

  const RunResult collect = RunKorvel({"--headless", "--seconds", "3", "--data-dir", folder.path() + "/c", "--script",
                                       folder.path() + "/collect.json", "--state"});
  ASSERT_TRUE(collect.state.has_value()) << collect.log;
  EXPECT_EQ((*collect.state)["popup"], "None");
  const engine::Json wallet = (*collect.state)["wallet"];
  const engine::Json before = (*look.state)["wallet"];
  for (const auto& [resource, amount] : offered.items()) {
    // Live production of the first seconds comes on top; spending needs a player.
    EXPECT_GE(wallet.value(resource, int64_t{0}), before.value(resource, int64_t{0}) + amount.get<int64_t>())
        << resource;
  }
}

TEST(KorvelLife, LaunchingThePlanet1SpacecraftChangesPlanetKeepingGemsAndArtifacts) {
  DataFolder folder("korvel-life");
  ASSERT_FALSE(folder.path().empty());
  std::optional<engine::Json> save = engine::ParseJson(Prepared("ready_to_launch"));
  ASSERT_TRUE(save.has_value());
  (*save)["Artifacts"] = engine::Json::array({{{"ID", "IronMelterEfficiency"}, {"Rarity", "Special"}, {"Seen", true}}});
  std::ofstream(folder.path() + "/korvel_save01.json") << save->dump();
  std::ofstream(folder.path() + "/launch.json") << R"([
    {"at": 2, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"},
    {"at": 2.5, "do": "focus", "target": "LAUNCH_PAD/Buildings/SpaceCraft_0"},
    {"at": 3, "do": "tap", "target": "LAUNCH_PAD/Buildings/SpaceCraft_0"},
    {"at": 4, "do": "click", "target": "Interface/Menus/SpacecraftMenu/LaunchButton"},
    {"at": 16, "do": "click", "target": "Interface/Popups/PlanetSelectionPopup/PlayPlanet_02"}])";
  // The launch pad lies off screen at the start: the focus drags the view there first.
  const RunResult run = RunKorvel({"--headless", "--seconds", "40", "--data-dir", folder.path(), "--script",
                                   folder.path() + "/launch.json", "--state"});
  ASSERT_EQ(run.exitCode, 0) << run.log;
  ASSERT_TRUE(run.state.has_value()) << run.log;
  const engine::Json& state = *run.state;
  EXPECT_EQ(state["planet"], "Planet_02");
  EXPECT_EQ(state["loaded"], true);
  EXPECT_EQ(state["wallet"]["Premium"], (*save)["Wallet"]["Resources"]["Premium"]);
  ASSERT_EQ(state["artifacts"].size(), 1u);
  EXPECT_EQ(state["artifacts"][0]["id"], "IronMelterEfficiency");
  ASSERT_TRUE(state["bases"].is_array());
  EXPECT_EQ(state["bases"][0]["id"], "BASE_02_01");
}

TEST(KorvelLife, ATapOnAnEmptyPlotsStatePathOpensItsBuyPopup) {
  DataFolder folder("korvel-life");
  ASSERT_FALSE(folder.path().empty());
  const std::string closeOffline =
      R"({"at": 2, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"})";
  for (const char* run : {"look", "near", "tap"}) {
    std::filesystem::create_directories(folder.path() + "/" + run);
    std::ofstream(folder.path() + "/" + run + "/korvel_save01.json") << Prepared("finish_base01");
  }
  std::ofstream(folder.path() + "/look.json") << "[" << closeOffline << "]";
  const RunResult look = RunKorvel({"--headless", "--seconds", "3", "--data-dir", folder.path() + "/look", "--script",
                                    folder.path() + "/look.json", "--state"});
  ASSERT_TRUE(look.state.has_value()) << look.log;
  // An empty plot (the start view may show none: a focus brings it on screen as a drag would).
  std::string plot;
  for (const auto& base : (*look.state)["bases"]) {
    for (const auto& slot : base["slots"]) {
      if (!slot["bought"].get<bool>() && plot.empty()) plot = slot["path"];
    }
  }
  ASSERT_FALSE(plot.empty()) << look.state->dump(2);
  const std::string focus = R"(, {"at": 2.5, "do": "focus", "target": ")" + plot + R"("})";

  // Once on screen, the path --state gives for it is among the objects a tap reaches...
  std::ofstream(folder.path() + "/near.json") << "[" << closeOffline << focus << "]";
  const RunResult near = RunKorvel({"--headless", "--seconds", "8", "--data-dir", folder.path() + "/near", "--script",
                                    folder.path() + "/near.json", "--state"});
  ASSERT_EQ(near.exitCode, 0) << near.log;
  ASSERT_TRUE(near.state.has_value()) << near.log;
  std::vector<std::string> clickable;
  for (const auto& c : (*near.state)["clickable"]) clickable.push_back(c["path"].get<std::string>());
  EXPECT_NE(std::find(clickable.begin(), clickable.end(), plot), clickable.end())
      << plot << " is not among the reachable objects:\n"
      << near.state->dump(2);

  // ...and a tap on it opens its buy popup.
  std::ofstream(folder.path() + "/tap.json")
      << "[" << closeOffline << focus << R"(, {"at": 3, "do": "tap", "target": ")" << plot << R"("}])";
  const RunResult tap = RunKorvel({"--headless", "--seconds", "8", "--data-dir", folder.path() + "/tap", "--script",
                                   folder.path() + "/tap.json", "--state"});
  ASSERT_EQ(tap.exitCode, 0) << tap.log;
  ASSERT_TRUE(tap.state.has_value()) << tap.log;
  EXPECT_EQ((*tap.state)["popup"], "BuyBuilding") << plot;
}

}  // namespace

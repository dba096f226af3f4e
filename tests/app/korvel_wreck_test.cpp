// The first planet's wreck played through the executable: from a fresh account the intro's OK
// taps bring up the wreck step, and taps on the wreck itself pay its 20 IronOre once and move the
// tutorial on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"
#include "tests/app/run_korvel.h"

namespace {

using korvel::testing::DataFolder;

TEST(KorvelWreck, TapsOnTheWreckPayTwentyIronOreOnceAndTheTutorialMovesOn) {
  DataFolder folder("korvel-wreck");
  ASSERT_FALSE(folder.path().empty());
  const std::string script = folder.path() + "/wreck_script.json";
  std::ofstream(script) << R"([{"at": 3, "do": "tap", "target": "@hint"}, {"at": 6, "do": "tap", "target": "@hint"},
    {"at": 9, "do": "tap", "target": "@hint"}, {"at": 12, "do": "focus", "target": "Planet_01/Wreck"},
    {"at": 12.1, "do": "tap", "target": "Planet_01/Wreck"}, {"at": 13, "do": "tap", "target": "Planet_01/Wreck"}])";
  const korvel::testing::RunResult before =
      korvel::testing::RunKorvel({"--headless", "--seconds", "2", "--data-dir", folder.path() + "/fresh", "--state"});
  ASSERT_TRUE(before.state.has_value()) << before.log;
  const int64_t start = (*before.state)["wallet"].value("IronOre", int64_t{0});
  const korvel::testing::RunResult run = korvel::testing::RunKorvel(
      {"--headless", "--seconds", "16", "--data-dir", folder.path() + "/played", "--state", "--script", script});
  ASSERT_EQ(run.exitCode, 0) << run.log;
  ASSERT_TRUE(run.state.has_value());
  EXPECT_EQ((*run.state)["wallet"].value("IronOre", int64_t{0}), start + 20) << "paid once for two taps";
  EXPECT_EQ((*run.state)["tutorial"]["step"], "T00a_Hello2a") << (*run.state)["tutorial"].dump();
}

}  // namespace

// The real korvel executable follows the first planet's tutorial by tapping "@hint" only.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"

namespace {

using korvel::testing::DataFolder;

std::optional<engine::Json> RunWithScript(const std::string& dataDir, double seconds, const std::string& script) {
  const std::string scriptPath = dataDir + "/hint_script.json";
  std::ofstream(scriptPath) << script;
  const std::string command = std::string(KORVEL_EXE) + " --headless --seconds " + std::to_string(seconds) +
                              " --data-dir '" + dataDir + "' --state --script '" + scriptPath + "' 2>'" + dataDir +
                              "/run.log'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return engine::ParseJson(out);
}

// Taps on "@hint" every second from `from` for `count` seconds.
std::string HintTaps(int from, int count) {
  engine::Json actions = engine::Json::array();
  for (int i = 0; i < count; ++i) actions.push_back({{"at", from + i}, {"do", "tap"}, {"target", "@hint"}});
  return actions.dump();
}

TEST(KorvelTutorial, HintTapsLeadAFreshAccountThroughTheIntroToTheFirstDriller) {
  DataFolder folder("korvel-tutorial");
  ASSERT_FALSE(folder.path().empty());
  const std::optional<engine::Json> state = RunWithScript(folder.path(), 16, HintTaps(3, 10));
  ASSERT_TRUE(state.has_value());
  ASSERT_TRUE(state->contains("tutorial")) << state->dump();
  const engine::Json& t = (*state)["tutorial"];
  EXPECT_EQ(t["planet"], "Planet_01");
  EXPECT_EQ(t["finished"], false);
  // Every OK step of the intro was passed; the hint now points at the first driller plot.
  EXPECT_EQ(t["step"], "T01_OreDriller") << t.dump();
  EXPECT_EQ(t["state"], "IsShowing");
  EXPECT_EQ(t["hintTarget"], "FIRST_BASE/Slots/IronDriller_0");
  EXPECT_EQ((*state)["tutorialStep"], "T01_OreDriller");
  // The taps stop with the intro; the plot the hint points at is where a tap reaches it.
  bool plotReachable = false;
  for (const engine::Json& c : (*state)["clickable"])
    plotReachable = plotReachable || c["path"] == "FIRST_BASE/Slots/IronDriller_0";
  EXPECT_TRUE(plotReachable) << (*state)["clickable"].dump();
}

TEST(KorvelTutorial, HintTapsReachTheDrillerPlotAndBuyTheFirstDriller) {
  // The camera has just glided to the dome when the driller hint shows: the hint brings the plot
  // back on screen and keeps its panel off it, so the taps buy the driller and go on.
  DataFolder folder("korvel-tutorial-t01");
  ASSERT_FALSE(folder.path().empty());
  const std::optional<engine::Json> state = RunWithScript(folder.path(), 30, HintTaps(3, 26));
  ASSERT_TRUE(state.has_value());
  const engine::Json& t = (*state)["tutorial"];
  EXPECT_NE(t["step"], "T01_OreDriller") << t.dump();
  EXPECT_NE(t["step"], "T01_OreDriller_2") << t.dump();
  int drillers = 0;
  for (const engine::Json& base : (*state)["bases"])
    if (base.contains("buildings"))
      for (const engine::Json& b : base["buildings"])
        if (b.is_object() && b.value("id", std::string()) == "IronDriller") ++drillers;
  EXPECT_GE(drillers, 1) << (*state)["bases"].dump();
}

}  // namespace

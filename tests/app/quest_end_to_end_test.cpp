// The real korvel executable, headless, from a fresh account: the first quest's building bought
// through a scripted tap and the buy popup makes the quest claimable, the quest menu opens from the
// HUD, and a click on the claim button that --state names pays the reward and brings the next
// quest.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"

namespace {

using korvel::testing::DataFolder;

std::optional<engine::Json> RunWithScript(const std::string& dir, const std::string& script) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/script.json") << script;
  const std::string command = std::string(KORVEL_EXE) + " --headless --seconds 8 --data-dir '" + dir + "' --script '" +
                              dir + "/script.json' --state 2>'" + dir + "/run.log'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return engine::ParseJson(out);
}

const engine::Json* QuestOf(const engine::Json& state, const std::string& id) {
  for (const auto& q : state["quests"]) {
    if (q["id"] == id) return &q;
  }
  return nullptr;
}

TEST(QuestEndToEnd, BuyingTheFirstQuestsBuildingMakesItClaimableAndTheClaimPaysAndBringsTheNext) {
  DataFolder folder("korvel-quests");
  ASSERT_FALSE(folder.path().empty());
  // The first plot lies off screen at the start: a focus drags the view there first.
  const std::string buyAndOpen = R"([
    {"at": 0.9, "do": "focus", "target": "FIRST_BASE/Slots/IronDriller_0"},
    {"at": 1, "do": "tap", "target": "FIRST_BASE/Slots/IronDriller_0"},
    {"at": 1.5, "do": "click", "target": "Interface/Popups/BuyBuildingPopup/BuyButtonBuy"},
    {"at": 2, "do": "click", "target": "Interface/HUD/MainButtons/QuestButton"})";

  const std::optional<engine::Json> open = RunWithScript(folder.path() + "/open", buyAndOpen + "]");
  ASSERT_TRUE(open.has_value());
  ASSERT_EQ((*open)["activeQuests"].front(), "BuildFirstOreDriller") << open->dump(2);
  const engine::Json* first = QuestOf(*open, "BuildFirstOreDriller");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((*first)["progress"], 1);
  EXPECT_EQ((*first)["value"], 1);
  EXPECT_EQ((*first)["claimable"], true);
  ASSERT_TRUE(first->contains("path"));
  const std::string claim = (*first)["path"];
  bool listed = false;
  for (const auto& c : (*open)["clickable"]) listed = listed || c["path"] == claim;
  EXPECT_TRUE(listed) << claim << " is not among the clickable objects";

  const std::optional<engine::Json> claimed = RunWithScript(
      folder.path() + "/claim", buyAndOpen + R"(, {"at": 3, "do": "click", "target": ")" + claim + R"("}])");
  ASSERT_TRUE(claimed.has_value());
  // The same run without the claim is the reference: the reward is the whole difference.
  EXPECT_EQ((*claimed)["wallet"]["IronOre"].get<int64_t>() - (*open)["wallet"]["IronOre"].get<int64_t>(), 60);
  EXPECT_EQ(QuestOf(*claimed, "BuildFirstOreDriller"), nullptr);
  const engine::Json* next = QuestOf(*claimed, "BuildSecondDriller");
  ASSERT_NE(next, nullptr) << claimed->dump(2);
  EXPECT_EQ((*next)["progress"], 1);
  EXPECT_EQ((*next)["claimable"], false);
  EXPECT_FALSE(next->contains("path"));
}

}  // namespace

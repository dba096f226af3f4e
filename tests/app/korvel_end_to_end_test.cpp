// The real korvel executable, headless, twice on one data folder against its embedded server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"

namespace {

using korvel::testing::DataFolder;

// Runs korvel and returns its --state (nullopt when it failed or printed none).
std::optional<engine::Json> RunKorvel(const std::string& dataDir, double seconds) {
  // The log is opened with 2>, so the second start replaces the first one's run.log.
  const std::string command = std::string(KORVEL_EXE) + " --headless --seconds " + std::to_string(seconds) +
                              " --data-dir '" + dataDir + "' --state 2>'" + dataDir + "/run.log'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  // pclose waits for the process to end, so a second start never overlaps the first. Its status is
  // 0 only after a normal exit with code 0.
  if (pclose(pipe) != 0) return std::nullopt;
  return engine::ParseJson(out);
}

// Both starts share one folder, and the difference between them is the point: the first reports
// loginType 2 after taking over the legacy save, the second 0 with the same user id.
TEST(KorvelEndToEnd, ASecondStartLogsInWithTheStoredAccountAndKeepsTheMigratedSave) {
  DataFolder folder("korvel-e2e");
  ASSERT_FALSE(folder.path().empty());
  // A legacy local savegame, as an older version left it.
  std::ofstream(folder.path() + "/korvel_save01.json") << R"({
    "SavegameVersion": 11, "Created": "2026-11-01T10:00:00Z", "Saved": "2026-12-01T10:00:00Z",
    "PlanetStarted": "2026-11-01T10:00:00Z", "PlanetScene": "Planet_01", "HasGotStartResources": true,
    "Bases": {"FIRST_BASE": {"BoughtBuildings": {}}},
    "Wallet": {"Resources": {"IronOre": 1234, "Premium": 56}}})";

  const std::optional<engine::Json> first = RunKorvel(folder.path(), 3);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(first->contains("user")) << first->dump();
  EXPECT_EQ((*first)["user"]["loginType"], 2) << "the legacy save was migrated";
  // With the save gone from its old name and present as a backup, the second start finds no legacy
  // file to migrate again.
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/korvel_save01.json"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/korvel_save01__migrationbackup"));
  EXPECT_EQ((*first)["wallet"]["IronOre"], 1234);

  const std::optional<engine::Json> second = RunKorvel(folder.path(), 3);
  ASSERT_TRUE(second.has_value());
  ASSERT_TRUE(second->contains("user")) << second->dump();
  EXPECT_EQ((*second)["user"]["loginType"], 0);
  EXPECT_EQ((*second)["user"]["userid"], (*first)["user"]["userid"]);
  // The whole wallet is compared, so a resource gained, lost or added between the two starts fails
  // the test, not just a change in IronOre.
  EXPECT_EQ((*second)["wallet"], (*first)["wallet"]);
  ASSERT_TRUE((*second)["bases"].is_array());
  // Indexing [0] below needs an array with at least one entry, hence the two assertions that stop
  // the test first.
  ASSERT_FALSE((*second)["bases"].empty());
  EXPECT_EQ((*second)["bases"][0]["id"], "FIRST_BASE");
  EXPECT_EQ((*second)["bases"][0]["unlocked"], true);
}

}  // namespace

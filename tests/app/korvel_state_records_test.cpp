// The real korvel executable, headless, from prepared saves changed in a few records: what
// `--state` shows of each bought building's own record (a tier-2 building's robot arm and recipe,
// a power plant's own level) is what the save holds, building by building, so a player's tool
// reading the state sees which building lacks an arm or runs another recipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"
#include "tests/app/run_korvel.h"

namespace {

using korvel::testing::DataFolder;

struct RecordCase {
  const char* save;
  const char* base;
  const char* kind;
  const char* index;
  const char* path;     // the bought building's scene path in the state
  const char* section;  // the sub-record changed in the save, and its member
  const char* member;
  engine::Json value;
  const char* stateKey;  // where the state shows it
  engine::Json shown;
};

const engine::Json* BuildingAt(const engine::Json& state, const std::string& path) {
  for (const engine::Json& base : state["bases"])
    for (const engine::Json& b : base["buildings"])
      if (b.value("path", std::string()) == path) return &b;
  return nullptr;
}

TEST(KorvelStateRecords, EachBoughtBuildingShowsItsOwnArmRecipeAndPlantLevel) {
  const std::vector<RecordCase> cases = {
      // One refinery of three without its arm and on the other recipe; its neighbours keep theirs.
      {"ready_to_launch", "BASE_01_03", "Factory", "1", "BASE_01_03/Buildings/Factory_1", "ProductionT2",
       "RobotArmBought", false, "robotArm", false},
      {"ready_to_launch", "BASE_01_03", "Factory", "1", "BASE_01_03/Buildings/Factory_1", nullptr, "ActiveRecipe",
       "CrystalsOilToPolymer", "recipe", "CrystalsOilToPolymer"},
      // A power plant upgraded on its own: its level, not the kind's.
      {"planet3_allbuilt", "BASE_03_01", "NuclearPowerPlant", "0", "BASE_03_01/Buildings/NuclearPowerPlant_0", "NPP",
       "Level", 4, "plantLevel", 4},
  };
  DataFolder folder("korvel-state-records");
  ASSERT_FALSE(folder.path().empty());
  int n = 0;
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(std::string(c.save) + " " + c.path + " " + c.member);
    std::optional<engine::Json> save = engine::ParseJson(korvel::testing::Prepared(c.save));
    ASSERT_TRUE(save.has_value());
    engine::Json& record = (*save)["Bases"][c.base]["BoughtBuildings"][c.kind][c.index];
    ASSERT_TRUE(record.is_object());
    (c.section != nullptr ? record[c.section] : record)[c.member] = c.value;
    const std::string dir = folder.path() + "/" + std::to_string(n++);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/korvel_save01.json") << save->dump();
    const korvel::testing::RunResult run =
        korvel::testing::RunKorvel({"--headless", "--seconds", "1", "--data-dir", dir, "--state"});
    ASSERT_TRUE(run.state.has_value()) << run.log;
    const engine::Json* changed = BuildingAt(*run.state, c.path);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ((*changed)[c.stateKey], c.shown);
    if (std::string(c.kind) == "Factory") {
      // The unchanged neighbour still shows the save's own record.
      const engine::Json* other = BuildingAt(*run.state, "BASE_01_03/Buildings/Factory_0");
      ASSERT_NE(other, nullptr);
      EXPECT_EQ((*other)["robotArm"], true);
      EXPECT_EQ((*other)["recipe"], "SulfurOilToKerosene");
      EXPECT_FALSE(other->contains("plantLevel"));
    }
  }
}

}  // namespace

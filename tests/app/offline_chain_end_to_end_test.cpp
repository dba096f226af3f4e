// The real korvel executable, started from prepared saves whose later bases were opened by the
// radar station of a base that is itself opened by another: the offline production of the first
// start counts the buildings of every open base, the last link of the chain included.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"
#include "tests/app/run_korvel.h"

namespace {

using korvel::testing::DataFolder;
using korvel::testing::Prepared;
using korvel::testing::RunKorvel;

struct ChainCase {
  const char* save;
  const char* resource;  // made only in a base at the end of a chain of radar stations
  const char* base;
};

TEST(OfflineChainEndToEnd, TheOfflineProductionCountsEveryBaseOfARadarChain) {
  const ChainCase cases[] = {
      {"ready_to_launch", "Oil", "BASE_01_03"},           // the pipe of the oil field, opened by the ridge
      {"p2_readytolaunch", "Ammonia", "BASE_02_03"},      // the basin's pipe, opened by the flats
      {"planet3_allbuilt", "Copper", "BASE_03_03"},       // the copper ridge, opened by the hollow
      {"planet3_allbuilt", "UraniumCell", "BASE_03_04"},  // the lake's ionizers, one link further
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(std::string(c.save) + " " + c.resource);
    DataFolder dir("korvel-offline-chain");
    ASSERT_FALSE(dir.path().empty());
    std::ofstream(dir.path() + "/korvel_save01.json") << Prepared(c.save);
    // The saves were written long ago: the first start sees the longest time away.
    const auto run = RunKorvel({"--headless", "--seconds", "2", "--data-dir", dir.path(), "--state", "--seed", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(run.state.has_value()) << run.out;
    const engine::Json& state = *run.state;
    bool open = false;
    for (const engine::Json& b : state["bases"]) open = open || (b["id"] == c.base && b["unlocked"].get<bool>());
    EXPECT_TRUE(open) << c.base << " is not open";
    const engine::Json& amounts = state["offline"]["amounts"];
    ASSERT_TRUE(amounts.contains(c.resource)) << amounts.dump();
    EXPECT_GT(amounts[c.resource].get<int64_t>(), 0) << amounts.dump();
  }
}

}  // namespace

// The gem shop through the game executable, from the prepared "finish_base01" save: purchases are
// clicks of a script, the results are read from --state, and a pack's gains survive a SIGTERM.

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
using korvel::testing::RunResult;

// Two actions without the enclosing brackets: a test puts "[" in front and goes on with a comma,
// its own actions and "]". The offline popup is closed before the shop button is clicked, so a
// test's own clicks start at 4 seconds, with the shop already requested.
constexpr const char* kCollectOffline =
    R"({"at": 2, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"},
       {"at": 3, "do": "click", "target": "Interface/HUD/MainButtons/ShopButton"})";

// A wallet that lists no Premium counts as 0 gems.
int64_t Gems(const engine::Json& state) { return state["wallet"].value("Premium", int64_t{0}); }

TEST(ShopEndToEnd, AMediumExcursionIsFreeOnceThenTakesItsGemsOnce) {
  DataFolder folder("korvel-shop");
  std::ofstream(folder.path() + "/korvel_save01.json") << Prepared("finish_base01");
  // The first purchase opens a popup, which has to be closed and the shop reopened before the
  // second one at 7 seconds. The run ends at 8 with nothing closing the second popup, which is why
  // the state still names ArtifactBought.
  std::ofstream(folder.path() + "/buy.json") << std::string("[") + kCollectOffline + R"(,
    {"at": 4, "do": "click", "target": "Interface/Popups/ShopPopup/MediumExcursion/MediumExcursionButton"},
    {"at": 5, "do": "click", "target": "Interface/Popups/ArtifactBoughtPopup/CloseButton"},
    {"at": 6, "do": "click", "target": "Interface/HUD/MainButtons/ShopButton"},
    {"at": 7, "do": "click", "target": "Interface/Popups/ShopPopup/MediumExcursion/MediumExcursionButton"}])";
  const RunResult run = RunKorvel({"--headless", "--seconds", "8", "--data-dir", folder.path(), "--script",
                                   folder.path() + "/buy.json", "--state"});
  ASSERT_EQ(run.exitCode, 0) << run.log;
  ASSERT_TRUE(run.state.has_value()) << run.log;
  const engine::Json& state = *run.state;
  EXPECT_EQ(state["popup"], "ArtifactBought");
  // The expected counts come from the same save the run started from, so they follow it if its
  // artifacts or gems change.
  const engine::Json prepared = engine::ParseJson(Prepared("finish_base01")).value();
  EXPECT_EQ(state["artifacts"].size(), prepared["Artifacts"].size() + 2) << "one artifact per excursion";
  const int64_t price = 60;  // the planet's medium price
  EXPECT_EQ(Gems(state), prepared["Wallet"]["Resources"].value("Premium", int64_t{0}) - price)
      << "the free one took nothing, the next took its price once";
  EXPECT_EQ(state["shop"]["offers"][0]["id"], "Medium");
  EXPECT_EQ(state["shop"]["offers"][0]["price"], price) << "not free again before a day has passed";
  const std::string nextFree = state["shop"]["nextFreeMedium"];
  // Both times are text in the same year-first UTC format, so comparing the strings orders them by
  // time.
  EXPECT_GT(nextFree, std::string("2026-01-12T10:00:00Z")) << "the free use moved the timer a day on";
}

TEST(ShopEndToEnd, APackBoughtBeforeASigtermIsCreditedAtTheNextStart) {
  DataFolder folder("korvel-shop");
  std::ofstream(folder.path() + "/korvel_save01.json") << Prepared("finish_base01");
  std::ofstream(folder.path() + "/pack.json") << std::string("[") + kCollectOffline + R"(,
    {"at": 4, "do": "click", "target": "Interface/Popups/ShopPopup/PurchasablesParent/FastForward60/BuyButton"}])";
  // The 100000 seconds are only an upper limit: RunKorvel sends SIGTERM as soon as the log shows
  // the purchase. An exit code of 0 then means korvel quit by itself, since death by the signal
  // would read as -1.
  const RunResult bought = RunKorvel({"--headless", "--seconds", "100000", "--data-dir", folder.path(), "--script",
                                      folder.path() + "/pack.json", "--state"},
                                     "Fast forward bought");
  ASSERT_EQ(bought.exitCode, 0) << bought.log;
  ASSERT_TRUE(bought.state.has_value()) << bought.log;
  ASSERT_NE(bought.log.find("Stop signal: asking to quit"), std::string::npos) << bought.log;
  ASSERT_EQ((*bought.state)["popup"], "FastForward");
  const engine::Json gains = (*bought.state)["popupGains"];
  // Without a real gain the loop below could pass while proving nothing.
  ASSERT_GT(gains.value("IronOre", int64_t{0}), 0);
  EXPECT_EQ(Gems(*bought.state), 500 - 40);

  // The same data folder and no script: whatever the wallet gains comes from the save and the time
  // passed, not from a new purchase.
  const RunResult next = RunKorvel({"--headless", "--seconds", "1", "--data-dir", folder.path(), "--state"});
  ASSERT_TRUE(next.state.has_value()) << next.log;
  const engine::Json& before = (*bought.state)["wallet"];
  const engine::Json& after = (*next.state)["wallet"];
  // With 100 held and a pack of 50, the next start must show at least 150 and less than 200.
  for (const auto& [resource, amount] : gains.items()) {
    const int64_t held = before.value(resource, int64_t{0});
    const int64_t pack = amount.get<int64_t>();
    // The pack once; the seconds between the runs and the first second of play come on top.
    EXPECT_GE(after.value(resource, int64_t{0}), held + pack) << resource;
    // For a gain of 0 the upper bound would equal the amount held, and an unchanged wallet would
    // fail it.
    if (pack > 0) {
      EXPECT_LT(after.value(resource, int64_t{0}), held + 2 * pack) << resource << ": not twice";
    }
  }
  // Still 460, so the restart neither charges for the pack again nor gives its gems back.
  EXPECT_EQ(Gems(*next.state), 500 - 40);
}

}  // namespace

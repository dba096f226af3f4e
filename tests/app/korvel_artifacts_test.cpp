// The real korvel executable, headless, from the prepared "finish_base01" save: a scripted player
// taps the first base's dome, presses inventory tiles and the artifact popup's buttons. Three
// equips fill the dome and raise the boosted building's cycle; a fourth shows why it cannot go
// in; fusing three alike leaves one of the next rarity, marked new.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"
#include "tests/app/run_korvel.h"

namespace {

using korvel::testing::DataFolder;

constexpr const char* kTiles = "Interface/Popups/DomePopup/InventoryScroll/InventoryParent/";
constexpr const char* kArtifactPopup = "Interface/Popups/ArtifactPopup/";

// One run from the prepared save with the dome popup open at 4 s and `steps` (do, target) half a
// second apart after it.
korvel::testing::RunResult RunFromTheDome(const DataFolder& folder, const std::string& name,
                                          const std::vector<std::pair<std::string, std::string>>& steps,
                                          double seconds) {
  const std::string dir = folder.path() + "/" + name;
  std::ofstream(dir + "/korvel_save01.json") << korvel::testing::Prepared("finish_base01");
  engine::Json script = engine::Json::array();
  script.push_back({{"at", 1}, {"do", "click"}, {"target", "Interface/Popups/OfflineProductionPopup/CloseButton"}});
  script.push_back({{"at", 2}, {"do", "focus"}, {"target", "FIRST_BASE/Dome"}});
  script.push_back({{"at", 4}, {"do", "tap"}, {"target", "FIRST_BASE/Dome"}});
  double at = 4.5;
  for (const auto& [what, target] : steps) {
    script.push_back({{"at", at}, {"do", what}, {"target", target}});
    at += 0.5;
  }
  std::ofstream(dir + "/script.json") << engine::DumpJson(script);
  return korvel::testing::RunKorvel({"--headless", "--seconds", std::to_string(seconds), "--data-dir", dir, "--script",
                                     dir + "/script.json", "--state"});
}

std::string Tile(const std::string& groupAndTile) { return kTiles + groupAndTile; }

TEST(KorvelArtifacts, ThreeEquipsFillTheDomeAFourthIsRefusedAndAFuseMakesTheNextRarity) {
  DataFolder folder("korvel-artifacts");
  ASSERT_FALSE(folder.path().empty());
  for (const char* run : {"equip", "fuse"}) std::filesystem::create_directories(folder.path() + "/" + run);
  const std::string equip = std::string(kArtifactPopup) + "EquipButton";
  const korvel::testing::RunResult equipRun =
      RunFromTheDome(folder, "equip",
                     {{"click", Tile("Group_IronDriller/IronDrillerValue_Common")},
                      {"click", equip},
                      {"click", Tile("Group_IronMelter/IronMelterEfficiency_Common")},
                      {"click", equip},
                      {"click", Tile("Group_MachinePartsPress/MachinePartsPressValue_Special")},
                      {"click", equip},
                      {"click", Tile("Group_IronDriller/IronDrillerEfficiency_Improved")}},
                     10);
  ASSERT_EQ(equipRun.exitCode, 0) << equipRun.log;
  ASSERT_TRUE(equipRun.state.has_value()) << equipRun.log;
  const std::optional<engine::Json>& equipped = equipRun.state;
  const korvel::testing::RunResult fuseRun =
      RunFromTheDome(folder, "fuse",
                     {{"click", Tile("Group_IronDriller/IronDrillerValue_Common")},
                      {"click", std::string(kArtifactPopup) + "FuseButton"}},
                     12);
  ASSERT_EQ(fuseRun.exitCode, 0) << fuseRun.log;
  ASSERT_TRUE(fuseRun.state.has_value()) << fuseRun.log;
  const std::optional<engine::Json>& fused = fuseRun.state;

  const engine::Json& dome = (*equipped)["domes"][0];
  EXPECT_EQ(dome["base"], "FIRST_BASE");
  EXPECT_EQ(dome["equipped"],
            engine::Json::array({"IronDrillerValue", "IronMelterEfficiency", "MachinePartsPressValue"}));
  // The fourth stays in the inventory; its popup stays open on the reason.
  EXPECT_EQ((*equipped)["popup"], "Artifact");
  EXPECT_EQ((*equipped)["artifactPopup"]["equipRefusal"], "DomeSlotsFull");
  EXPECT_EQ((*equipped)["artifactPopup"]["notice"], "Slots are full");
  EXPECT_FALSE((*equipped)["artifactPopup"]["equipButtonActive"].get<bool>());
  EXPECT_EQ((*equipped)["artifacts"].size(), 6u);
  // The boosts show in the cycles of the first base; the fuse run equips nothing.
  const engine::Json& boosted = dome["production"];
  const engine::Json& plain = (*fused)["domes"][0]["production"];
  EXPECT_GT(boosted["IronDriller"]["cycleValue"].get<int>(), plain["IronDriller"]["cycleValue"].get<int>());
  EXPECT_GT(boosted["MachinePartsPress"]["cycleValue"].get<int>(), plain["MachinePartsPress"]["cycleValue"].get<int>());
  EXPECT_LT(boosted["IronMelter"]["cycleSeconds"].get<double>(), plain["IronMelter"]["cycleSeconds"].get<double>());

  int commons = 0, improved = 0;
  for (const engine::Json& a : (*fused)["artifacts"]) {
    if (a["kind"] != "IronDrillerValue") continue;
    if (a["rarity"] == "Common") ++commons;
    if (a["rarity"] == "Improved") {
      ++improved;
      EXPECT_TRUE(a["new"].get<bool>());
    }
  }
  EXPECT_EQ(commons, 0);
  EXPECT_EQ(improved, 1);
  EXPECT_EQ((*fused)["artifactPopup"]["rarity"], "Improved") << "the popup shows the fused one after its transition";
}

}  // namespace

// The savegame's JSON form against committed texts, byte for byte.
#include <gtest/gtest.h>

#include "tests/save/savegame_test_support.h"

namespace korvel {
namespace {

using testing::ReadFixture;

class SavegameJsonTest : public testing::SavegameTest {};

// The comparison is on the raw text, so member order, indentation and number format all count, not
// just the values.
TEST_F(SavegameJsonTest, FreshSaveMatchesGoldenText) {
  Savegame::Init(std::vector<std::string>{"BASE_01", "BASE_02"});
  EXPECT_EQ(Savegame::GetSerializedData(false), ReadFixture("save/fresh_savegame.json"));
}

// Init leaves three members out of the text; after Fix and an upload serialization they appear
// with defaults. The searched strings include the value and the trailing comma, so the formatting
// is checked too.
TEST_F(SavegameJsonTest, RepairAndUploadAddTheMembersAFreshSaveLacks) {
  Savegame::Init(std::vector<std::string>{"BASE_01"});
  const std::string fresh = Savegame::GetSerializedData(false);
  for (const char* member : {"\"PlanetScene\"", "\"FinishedTutorials\"", "\"BoughtOfflineStorage\""}) {
    EXPECT_EQ(fresh.find(member), std::string::npos) << member;
  }
  Savegame::Fix(std::vector<std::string>{"BASE_01"});
  const std::string uploaded = Savegame::GetSerializedData(true);
  EXPECT_NE(uploaded.find("\"SavegameVersion\": 11,"), std::string::npos);
  EXPECT_NE(uploaded.find("\"PlanetScene\": \"Planet_01\","), std::string::npos);
  EXPECT_NE(uploaded.find("\"FinishedTutorials\": [],"), std::string::npos);
  EXPECT_NE(uploaded.find("\"BoughtOfflineStorage\": {},"), std::string::npos);
}

// Identical text alone would not reveal a value misread and then written back with the mirrored
// mistake, so selected values are also checked in the parsed data.
TEST_F(SavegameJsonTest, LateGameSaveReadsAndWritesBackIdentically) {
  const std::string text = ReadFixture("save/late_game_savegame.json");
  Savegame::SavegameData data;
  ASSERT_TRUE(Savegame::Parse(text, data));
  EXPECT_EQ(Savegame::Serialize(data), text);

  // The values behind the text are the ones it spells.
  ASSERT_TRUE(data.Bases);
  EXPECT_EQ(data.Bases->size(), 4u);
  const auto& wallet = data.Wallet->Resources;
  // INT64_MAX has no exact double representation, so this fails if amounts pass through floating
  // point.
  EXPECT_EQ(wallet.at(ResourceType::IronOre), INT64_MAX);
  EXPECT_EQ(wallet.at(ResourceType::Battery), -3);
  // The remainder is the part below one second, which must keep its last tick.
  EXPECT_EQ(data.Saved.Ticks() % engine::TimeSpan::kTicksPerSecond, 1234567);
  EXPECT_TRUE(data.Saved.IsUtc());
  EXPECT_EQ(data.Progress->LastAnomaly, engine::DateTime::MinValue());
  const auto& subPlants = data.Bases->at("P2_BASE_02")->BoughtBuildings.at(BuildingId::NuclearSubPlant);
  EXPECT_EQ(subPlants.at(3)->NPP->Level, 1);
  const auto& farm = data.Bases->at("P2_BASE_03")->BoughtBuildings.at(BuildingId::BugFarm).at(0)->BugFarm;
  EXPECT_EQ(farm->Bugs.at(2)->Feeds, 4);
  EXPECT_EQ(data.Quality->AutoLevel, Savegame::QualitySettingsGraphicsLevel::Balanced);
  EXPECT_EQ((*data.DroneRewardQueue)[0].artifacts[0].Rarity, ArtifactRarity::Special);
}

// The getter has a side effect: asking for an amount that is not stored inserts it as zero, which
// then shows up in the written record. SteelBar sits three levels deep at two spaces each, hence
// the six spaces in the expected text.
TEST_F(SavegameJsonTest, ReadingALoadedAmountStoresAZeroEntry) {
  BuildingModelData record;
  record.ProductionT2 = std::make_shared<ProductionTier2BuildingData>();
  EXPECT_EQ(record.GetLoadedAmount(ResourceType::SteelBar), 0.0);
  const std::string text = engine::WriteJsonText(record, {2, true});
  EXPECT_NE(text.find("\"LoadedAmount\": {\n      \"SteelBar\": 0\n    },"), std::string::npos) << text;
}

// An empty object creates a record with its defaults, while an absent member such as Wallet stays
// unset. A text without a version reads as version 1, not as the current one.
TEST_F(SavegameJsonTest, AbsentMembersKeepTheRecordDefaults) {
  Savegame::SavegameData data;
  ASSERT_TRUE(Savegame::Parse(R"({"Bases": {"B": {"BoughtBuildings": {"Factory": {"0": {"ProductionT2": {},
      "NPP": {}}}}}}, "Quality": {}})",
                              data));
  EXPECT_EQ(data.SavegameVersion, 1);
  EXPECT_FALSE(data.Wallet);
  const auto& record = data.Bases->at("B")->BoughtBuildings.at(BuildingId::Factory).at(0);
  EXPECT_EQ(record->ProductionT2->RobotArmRatio, 1.0f);
  EXPECT_EQ(record->NPP->Level, 1);
  EXPECT_TRUE(data.Quality->AllowNotifications);
  EXPECT_EQ(data.Quality->Resolution, 0.0f);
}

}  // namespace
}  // namespace korvel

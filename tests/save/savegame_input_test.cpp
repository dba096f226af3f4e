// Savegame texts that cannot be read, saves of another version, and the
// legacy local file.
#include <ostream>
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/log.h"
#include "engine/data/json.h"
#include "tests/save/savegame_test_support.h"

namespace korvel {
namespace {

// One rejected text per row. The test looks for member and reason as substrings of the log line,
// so an empty string matches any line and switches that check off.
struct BadSave {
  const char* name;
  const char* text;
  const char* member;  // named in the log line ("" for a text that is not JSON)
  const char* reason;
};
// Case names, not bytes, in test output.
inline void PrintTo(const BadSave& c, std::ostream* os) { *os << c.name; }

// The member column spells the path the way the log does: dots join members and map keys, brackets
// give a list index. In UnknownEnumName the first quest is valid, so the complaint names
// ClaimedQuests[1]. 3000000000 is a valid JSON integer but exceeds the 32-bit maximum of
// 2147483647. The two null rows are errors here because Parse is strict; SetDataFromServerJson
// drops such entries instead.
const BadSave kBadSaves[] = {
    {"NotJson", R"({"SavegameVersion": 11, "Bases": {)", "", ""},
    {"WrongTypeInAMember", R"({"SavegameVersion": "eleven"})", "SavegameVersion", "expected integer"},
    {"WrongTypeDeepInside", R"({"Bases": {"B1": {"BoughtBuildings": {"Dome": {"0": {"Dome": {"Equipped": []}}}}}}})",
     "Bases.B1.BoughtBuildings.Dome.0.Dome.Equipped", "expected object"},
    {"UnknownEnumName", R"({"ClaimedQuests": ["BuildFirstOreDriller", "BuildADeathStar"]})", "ClaimedQuests[1]",
     "BuildADeathStar"},
    {"UnknownEnumKey", R"({"Wallet": {"Resources": {"Gold": 5}}})", "Wallet.Resources.Gold", "invalid key"},
    {"EnumNumberOutOfRange", R"({"Quality": {"AutoLevel": 9}})", "Quality.AutoLevel", "number 9"},
    {"IntegerOutOfRange", R"({"Progress": {"UFOsCaught": 3000000000}})", "Progress.UFOsCaught", "out of range"},
    {"BadDate", R"({"Saved": "yesterday"})", "Saved", "invalid date-time"},
    {"NullBuildingRecord", R"({"Bases": {"B1": {"BoughtBuildings": {"Storage": {"0": null}}}}})",
     "Bases.B1.BoughtBuildings.Storage.0", "null record"},
    {"NullInventoryEntry", R"({"Artifacts": [null]})", "Artifacts[0]", "null record"},
};

class BadSaveTest : public testing::SavegameTest, public ::testing::WithParamInterface<BadSave> {};

// Parses straight into the live Savegame::Data, because a parser that filled its target member by
// member would leave half of a rejected text behind. Comparing the serialized save before and
// after catches that in every member that is written out.
TEST_P(BadSaveTest, IsRejectedWithOneLineAndChangesNothing) {
  const BadSave& c = GetParam();
  Savegame::Init(std::vector<std::string>{"B1"});
  const std::string before = Savegame::Serialize(Savegame::Data);
  // Created after Init and Serialize, so that only what Parse logs is counted.
  engine::LogCapture capture;

  // The third argument names the source of the text and comes back in quotes in the log line.
  EXPECT_FALSE(Savegame::Parse(c.text, Savegame::Data, "upload"));

  EXPECT_EQ(Savegame::Serialize(Savegame::Data), before);
  // Must be an ASSERT: back() on an empty list of lines would be undefined behaviour.
  ASSERT_EQ(capture.Count("####"), 1u);
  const std::string& line = capture.lines().back().second;
  // rfind with position 0 can match only at the very start, so this is a starts-with check.
  EXPECT_EQ(line.rfind("#### Savegame \"upload\" rejected: ", 0), 0u) << line;
  EXPECT_NE(line.find(c.member), std::string::npos) << line;
  EXPECT_NE(line.find(c.reason), std::string::npos) << line;
}

// The row's name becomes the last part of the test name, as in
// Inputs/BadSaveTest.IsRejectedWithOneLineAndChangesNothing/NotJson. GoogleTest needs these names
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, BadSaveTest, ::testing::ValuesIn(kBadSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts each test with a live save for base B1 that carries a marker in LatestVersion. A test
// that expects a refusal checks that the marker is still there, which shows that the live save was
// not replaced.
class ServerSaveTest : public testing::SavegameTest {
 protected:
  void SetUp() override {
    // This override replaces the base fixture's SetUp, so it has to be called explicitly, and
    // before the save is touched.
    SavegameTest::SetUp();
    Savegame::Init(std::vector<std::string>{"B1"});
    Savegame::Data.LatestVersion = "live";
  }
};

// The text has no PlanetScene, yet the adopted save ends up with Planet_01, so adoption also fills
// in absent members. Loaded takes the fixture's clock, and a clean adoption writes no backup.
TEST_F(ServerSaveTest, CurrentVersionIsAdopted) {
  auto json = engine::ParseJson(R"({"SavegameVersion": 11, "Bases": {}, "Progress": {"UFOsCaught": 3}})");
  // ParseJson yields an empty result for bad text, and the next line dereferences it, so a typo in
  // the literal has to stop the test here.
  ASSERT_TRUE(json);
  EXPECT_TRUE(Savegame::SetDataFromServerJson(*json));
  EXPECT_TRUE(Savegame::HasData());
  EXPECT_EQ(Savegame::Data.Progress->UFOsCaught, 3);
  EXPECT_EQ(Savegame::Data.PlanetScene, "Planet_01");
  EXPECT_EQ(Savegame::Data.Loaded, now);
  EXPECT_TRUE(folder.files().empty());
}

// Covers three ways to be refused. Version 10 is backed up under a name with its version, a wrong
// type under a name with "unreadable", and a readable save of version 11 without Bases is refused
// with no backup at all.
TEST_F(ServerSaveTest, SavesThatAreNotAdoptedLeaveTheLiveSaveAlone) {
  struct Case {
    const char* name;
    const char* text;
    const char* backup;  // part of the backup file's name; "" for none
  };
  const Case cases[] = {
      {"OtherVersion", R"({"SavegameVersion": 10, "Bases": {"B1": {"BoughtBuildings": {}}}, "Extra": 1})", "version10"},
      {"Unreadable", R"({"SavegameVersion": 11, "Bases": {}, "Wallet": {"Resources": {"IronOre": "lots"}}})",
       "unreadable"},
      {"WithoutBases", R"({"SavegameVersion": 11})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the folder is emptied here; otherwise a backup from the
    // previous case would break the file counts below.
    folder = engine::MemoryDataFolder();
    auto json = engine::ParseJson(c.text);
    ASSERT_TRUE(json);
    EXPECT_FALSE(Savegame::SetDataFromServerJson(*json));
    EXPECT_FALSE(Savegame::HasData());
    EXPECT_EQ(Savegame::Data.LatestVersion, "live");
    // The empty string, not a null pointer, marks a case without a backup, so reading the first
    // character is valid for every row.
    if (*c.backup == '\0') {
      EXPECT_TRUE(folder.files().empty());
      continue;
    }
    // Guards the dereference of begin() on the next line, which needs at least one file.
    ASSERT_EQ(folder.files().size(), 1u);
    const auto& [name, text] = *folder.files().begin();
    EXPECT_NE(name.find(c.backup), std::string::npos) << name;
    // The text as it came, unknown members included.
    EXPECT_EQ(engine::ParseJson(text), json);
  }
}

// An entry without a value (a null record, list element or map value) costs only that entry: the
// stored text is backed up whole, then the rest is adopted.
TEST_F(ServerSaveTest, NullEntriesAreDroppedAfterABackupAndTheRestIsAdopted) {
  struct Case {
    const char* name;
    const char* text;
  };
  // Every row carries base B2 and a UFO count of 3 next to its null, so the same checks can show
  // for each of them that the surroundings of the null survived.
  const Case cases[] = {
      {"NullBase", R"({"SavegameVersion": 11, "Bases": {"B1": null, "B2": {"BoughtBuildings": {}}},
                       "Progress": {"UFOsCaught": 3}})"},
      {"NullBuildingRecord",
       R"({"SavegameVersion": 11, "Bases": {"B2": {"BoughtBuildings": {"Storage": {"0": null}}}},
           "Progress": {"UFOsCaught": 3}})"},
      {"NullListElement", R"({"SavegameVersion": 11, "Bases": {"B2": {}}, "ClaimedQuests": [null],
                              "Artifacts": [null], "Progress": {"UFOsCaught": 3}})"},
      {"NullDuration", R"({"SavegameVersion": 11, "Bases": {"B2": {}}, "PlayDurations": {"1": [12.5, null]},
                           "Progress": {"UFOsCaught": 3}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder = engine::MemoryDataFolder();
    auto json = engine::ParseJson(c.text);
    ASSERT_TRUE(json);
    // Unlike a wrong type, a null entry still ends in adoption, although its backup name contains
    // "unreadable" as well.
    EXPECT_TRUE(Savegame::SetDataFromServerJson(*json));
    EXPECT_TRUE(Savegame::HasData());
    EXPECT_EQ(Savegame::Data.Progress->UFOsCaught, 3);
    ASSERT_TRUE(Savegame::Data.Bases);
    EXPECT_TRUE(Savegame::Data.Bases->contains("B2"));
    // The live save had B1 from SetUp, and the first case sends B1 as null. Its absence shows that
    // the null entry is dropped and that the old base is not merged into the adopted save.
    EXPECT_FALSE(Savegame::Data.Bases->contains("B1"));
    ASSERT_EQ(folder.files().size(), 1u);
    EXPECT_NE(folder.files().begin()->first.find("unreadable"), std::string::npos);
    // Compared as parsed JSON, so the backup must still contain the null entries, while its
    // whitespace may differ.
    EXPECT_EQ(engine::ParseJson(folder.files().begin()->second), json);
  }
}

// Whatever the game holds, it reads back what it wrote (a non-finite duration included).
TEST_F(ServerSaveTest, AWrittenSaveWithANonFiniteDurationReadsBack) {
  Savegame::Data.SavegameVersion = Savegame::CURRENT_SAVEGAME_VERSION;
  // PlayDurations is optional and has to be created before the map inside it can be indexed.
  Savegame::Data.PlayDurations.emplace();
  (*Savegame::Data.PlayDurations)[1] = {30.0, std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity()};
  Savegame::SavegameData back;
  ASSERT_TRUE(Savegame::Parse(Savegame::Serialize(Savegame::Data), back));
  ASSERT_TRUE(back.PlayDurations);
  // JSON has no spelling for NaN or infinity. Such durations keep their place in the list instead
  // of being dropped, so the size stays 3 and the NaN at index 1 reads back as 0.0.
  EXPECT_EQ(back.PlayDurations->at(1).size(), 3u);
  EXPECT_EQ(back.PlayDurations->at(1)[1], 0.0);
}

TEST_F(ServerSaveTest, ParsedRecordOfAnotherVersionIsBackedUp) {
  // Starting from true gives the HasData check below its meaning: refusing the record has to
  // withdraw the earlier adoption.
  Savegame::HasLoadedData = true;  // an earlier adoption
  auto old = std::make_shared<Savegame::SavegameData>();
  old->SavegameVersion = 9;
  old->Bases.emplace();
  old->Bases->try_emplace("B1", nullptr);  // the version decides before anything else
  Savegame::SetDataFromServer(old);
  EXPECT_FALSE(Savegame::HasData());
  EXPECT_EQ(Savegame::Data.LatestVersion, "live");
  ASSERT_EQ(folder.files().size(), 1u);
  // The caller hands over a record and not a text, so the backup holds the record's serialized
  // form.
  EXPECT_EQ(folder.files().begin()->second, Savegame::Serialize(*old));
}

// ---- legacy local file -------------------------------------------------------------

class LegacyFileTest : public testing::SavegameTest {};

TEST_F(LegacyFileTest, WriteThenLoadRestoresTheSave) {
  Savegame::Init(std::vector<std::string>{"B1"});
  Savegame::Data.Progress->BugsCaught = 12;
  Savegame::Write();
  ASSERT_TRUE(folder.Exists("/korvel_save01.json"));

  // Wipes the save in memory, so the count of 12 can only come from the file.
  Savegame::Data = Savegame::SavegameData{};
  // Moves the clock between writing and loading, so that Loaded must be the time of the load and
  // not that of the write.
  now = now.AddMinutes(5);
  Savegame::LoadFromFile();
  EXPECT_TRUE(Savegame::HasData());
  EXPECT_EQ(Savegame::Data.Progress->BugsCaught, 12);
  EXPECT_EQ(Savegame::Data.SavegameVersion, 11);
  EXPECT_EQ(Savegame::Data.Loaded, now);

  Savegame::Delete();
  EXPECT_FALSE(folder.Exists("/korvel_save01.json"));
  Savegame::Write();  // a deleted save is not written again
  EXPECT_FALSE(folder.Exists("/korvel_save01.json"));
}

// The first LoadFromFile finds no file, the second finds valid JSON whose Bases has the wrong
// type. Neither may change the live save or mark it as loaded.
TEST_F(LegacyFileTest, UnreadableOrMissingFileLeavesTheSaveAlone) {
  Savegame::Init(std::vector<std::string>{"B1"});
  const std::string before = Savegame::Serialize(Savegame::Data);
  Savegame::LoadFromFile();
  ASSERT_TRUE(folder.WriteText("/korvel_save01.json", "{\"Bases\": 5}"));
  Savegame::LoadFromFile();
  EXPECT_EQ(Savegame::Serialize(Savegame::Data), before);
  EXPECT_FALSE(Savegame::HasData());
  EXPECT_EQ(Savegame::ReadLegacySave(), nullptr);
}

// An old version is handled in two stages: loading puts it into Savegame::Data without marking it
// as loaded, and the later write keeps its text in a backup.
TEST_F(LegacyFileTest, OlderVersionIsReadButNotAdoptedAndKeptInABackup) {
  const std::string text = R"({"SavegameVersion": 7, "Bases": {}})";
  ASSERT_TRUE(folder.WriteText("/korvel_save01.json", text));
  Savegame::LoadFromFile();
  EXPECT_FALSE(Savegame::HasData());
  // Data already shows version 7 although HasData is false, so the contents of Data alone do not
  // tell whether a save was adopted.
  EXPECT_EQ(Savegame::Data.SavegameVersion, 7);

  // The next write replaces the file; the old text survives in a backup.
  Savegame::Init(std::vector<std::string>{"B1"});
  Savegame::Write();
  // Two files are expected: the newly written save and the backup of the old text.
  ASSERT_EQ(folder.files().size(), 2u);
  int backups = 0;
  for (const auto& [name, content] : folder.files()) {
    if (name.find("version7") == std::string::npos) continue;
    ++backups;
    EXPECT_EQ(content, text);
  }
  EXPECT_EQ(backups, 1);
}

// ReadLegacySave leaves the file in place, so moving it is a separate step that comes after the
// read. The text must arrive unchanged under the backup name, and a second move returns false
// because no legacy file is left.
TEST_F(LegacyFileTest, MigratedFileMovesToItsBackupName) {
  const std::string text = R"({"SavegameVersion": 11, "Bases": {}})";
  ASSERT_TRUE(folder.WriteText("/korvel_save01.json", text));
  auto legacy = Savegame::ReadLegacySave();
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->SavegameVersion, 11);
  EXPECT_TRUE(Savegame::MoveLegacySaveToBackup());
  EXPECT_FALSE(folder.Exists("/korvel_save01.json"));
  EXPECT_EQ(folder.ReadText("/korvel_save01__migrationbackup"), text);
  EXPECT_FALSE(Savegame::MoveLegacySaveToBackup());
}

}  // namespace
}  // namespace korvel

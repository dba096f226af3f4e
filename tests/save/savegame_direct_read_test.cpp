// Reading a savegame straight from the parsed text gives exactly what reading it through a tree
// gives: the same records, the same refusals and the same error texts, for the prepared saves and
// for odd and broken texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/data/json.h"
#include "engine/platform/atomic_file.h"
#include "save/savegame_internal.h"
#include "tests/save/savegame_test_support.h"

namespace korvel {
namespace {

// The name becomes part of a test's name, where googletest allows only letters, digits and
// underscores and needs each one to be unique. A prepared save's file stem is used for it
// unchanged, so the same rule binds those file names.
struct Text {
  std::string name;
  std::string text;
};
// googletest finds this overload through the argument's namespace and uses it to print a
// parameter. Without it a failure would dump the raw bytes of the struct.
inline void PrintTo(const Text& c, std::ostream* os) { *os << c.name; }

// Wraps `inner` in `depth` lists, so Nested(2, "1") gives [[1]]. A negative depth would turn into
// a huge length in the cast to size_t, so callers pass zero or more.
std::string Nested(int depth, const std::string& inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// A savegame with `count` unknown members besides its version; `repeat` names the last one twice.
std::string ManyMembers(int count, bool repeat) {
  // ManyMembers(60, true) yields the version 11, Unknown0 to Unknown59, then Unknown59 again as -1
  // and the version again as 12, so a known and an unknown member are both repeated. With
  // `repeat`, count must be at least 1, or the extra name would be Unknown-1 and repeat nothing.
  std::string text = R"({"SavegameVersion": 11)";
  for (int i = 0; i < count; ++i) text += ", \"Unknown" + std::to_string(i) + "\": " + std::to_string(i);
  if (repeat) text += ", \"Unknown" + std::to_string(count - 1) + "\": -1, \"SavegameVersion\": 12";
  return text + "}";
}

std::vector<Text> PreparedSaves() {
  std::vector<Text> out;
  // The iterator promises no order, so nothing may depend on a save's position in the list. A
  // missing folder throws here instead of giving an empty list that would let the tests pass
  // without a save.
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KORVEL_SOURCE_DIR) / "data" / "cheatsaves")) {
    if (entry.path().extension() != ".json") continue;
    // A file that yields no content stays in the list under its name with an empty text.
    out.push_back({"Prepared_" + entry.path().stem().string(), engine::ReadWholeFile(entry.path()).value_or("")});
  }
  return out;
}

std::vector<Text> OddTexts() {
  // This prefix leaves seven objects open and stops where the value of "Equipped" belongs. A text
  // built on the whole prefix has to close all seven. FloatsOfEveryForm cuts it before the first
  // "Dome", which leaves four open, and adds a "Storage" map of its own.
  const std::string dome = R"({"Bases": {"B1": {"BoughtBuildings": {"Dome": {"0": {"Dome": {"Equipped": )";
  return {
      {"Empty", ""},
      {"NotJson", R"({"SavegameVersion": 11, "Bases": {)"},
      {"TrailingText", R"({"SavegameVersion": 11} x)"},
      {"NullDocument", "null"},
      {"ListDocument", "[1, 2]"},
      {"NumberDocument", "11"},
      {"EmptyObject", "{}"},
      {"WrongTypeInAMember", R"({"SavegameVersion": "eleven"})"},
      {"WrongTypeDeepInside", dome + "[]}}}}}}}"},
      {"UnknownEnumName", R"({"ClaimedQuests": ["BuildFirstOreDriller", "BuildADeathStar"]})"},
      {"EnumNamesAnyCaseAndNumbers",
       R"({"ClaimedQuests": [0, 1, "buildfirstoredriller"], "Quality": {"AutoLevel": 1}})"},
      {"EnumNumberOutOfRange", R"({"Quality": {"AutoLevel": 9}})"},
      {"EnumAsFloat", R"({"Quality": {"AutoLevel": 1.0}, "ClaimedQuests": [1.5]})"},
      {"EnumAsBool", R"({"Quality": {"AutoLevel": true}})"},
      {"UnknownEnumKey", R"({"Wallet": {"Resources": {"Gold": 5}}})"},
      {"EnumKeyAsNumberText", R"({"Wallet": {"Resources": {"0": 5, "1": -7}}})"},
      {"IntegerOutOfRange", R"({"Progress": {"UFOsCaught": 3000000000}})"},
      {"IntegerLargestUnsigned", R"({"Progress": {"UFOsCaught": 18446744073709551615}})"},
      {"IntegerNegative", R"({"Progress": {"UFOsCaught": -4}, "SavegameVersion": -9223372036854775808})"},
      {"IntegerAsFloat", R"({"SavegameVersion": 11.0, "Progress": {"BugsCaught": 2e3}})"},
      {"IntegerWithFraction", R"({"SavegameVersion": 11.5})"},
      {"IntegerAsText", R"({"SavegameVersion": "11"})"},
      {"FloatsOfEveryForm", dome.substr(0, dome.find("\"Dome\": {\"0\"")) +
                                R"("Storage": {"0": {"ProductionT1": {"ProductionTimer": 7.038531e-26}},
                                   "1": {"ProductionT1": {"ProductionTimer": -0.0}},
                                   "2": {"ProductionT1": {"ProductionTimer": 3}},
                                   "3": {"ProductionT1": {"ProductionTimer": 3.4028235e38}}}}}}})"},
      {"FloatOutOfRange", R"({"Quality": {"SoundVolume": 1e300}})"},
      {"FloatAsText", R"({"Quality": {"SoundVolume": "loud"}})"},
      {"BoolAsNumber", R"({"HasGotStartResources": 1})"},
      {"BadDate", R"({"Saved": "yesterday"})"},
      {"DateAsNumber", R"({"Saved": 5})"},
      {"TextWithEscapes",
       R"({"PlanetScene": "Pl\u00e4net \"1\"\n\t\\", "FinishedTutorials": ["a\u0000b", "\ud83d\ude00"]})"},
      {"InvalidUtf8", "{\"PlanetScene\": \"\xff\xfe\"}"},
      {"UnknownMembers", R"({"Whatever": [1, {"a": null, "b": [true]}], "SavegameVersion": 11, "Z": {}})"},
      {"MembersOutOfOrder",
       R"({"Wallet": {"Resources": {"Gems": 3}}, "Saved": "2026-01-12T18:00:00Z", "SavegameVersion": 11,
           "Quality": {"StorageNotifications": false, "FpsSixty": false, "Bloom": true}})"},
      {"NullMembersKeepDefaults", R"({"SavegameVersion": null, "Wallet": null, "Quality": {"Bloom": null}})"},
      {"NullListElement", R"({"ClaimedQuests": [null]})"},
      {"NullMapValue", R"({"Wallet": {"Resources": {"Gems": null}}})"},
      {"NullBuildingRecord", R"({"Bases": {"B1": {"BoughtBuildings": {"Storage": {"0": null}}}}})"},
      {"NullBug", R"({"Bases": {"B1": {"BoughtBuildings": {"Storage": {"0": {"BugFarm": {"Bugs": {"1": null}}}}}}}})"},
      {"NullInventoryEntry", R"({"Artifacts": [null]})"},
      {"BadMapKey", R"({"Bases": {"B1": {"BoughtBuildings": {"Storage": {"zero": {}}}}}})"},
      {"ListWhereObjectBelongs", R"({"Wallet": [], "Bases": {"B1": []}})"},
      {"ObjectWhereListBelongs", R"({"ClaimedQuests": {}})"},
      {"RepeatedMember", R"({"SavegameVersion": 3, "PlanetScene": "A", "SavegameVersion": 5})"},
      {"RepeatedMemberBadFirst", R"({"Saved": "yesterday", "Saved": "2026-01-12T18:00:00Z"})"},
      {"RepeatedMapKey", R"({"Wallet": {"Resources": {"Gems": 1, "Premium": 4, "Gems": "x"}}})"},
      {"RepeatedKeyInUnknownMember", R"({"X": {"a": 1, "a": 2}, "SavegameVersion": 11})"},
      {"RepeatedMapKeyBadFirst", R"({"Wallet": {"Resources": {"IronOre": "x", "Premium": 4, "IronOre": 2}}})"},
      {"RepeatedMapKeyBothGood", R"({"Wallet": {"Resources": {"IronOre": 1, "Premium": 4, "IronOre": 2}}})"},
      {"RepeatedTown", R"({"Bases": {"B1": {"BoughtBuildings": {"Storage": {"0": {"SavegameIndex": 3}}}},
                           "B2": {}, "B1": {"BoughtBuildings": {"Dome": {"1": {"SavegameIndex": 1}}}}}})"},
      {"RepeatedMemberDeepInside", dome + R"({"FactoryValue": "Epic"}}, "SavegameIndex": 1, "Dome": {}}}}}}})"},
      {"RepeatedEmptyKey", R"({"": 1, "SavegameVersion": 11, "": 2})"},
      {"KeysAlikeButForTheirEnds",
       R"({"SavegameVersioX": 1, "SavegameVersion": 11, "SavegameVersionX": 2, "Saved": "2026-01-12T18:00:00Z",
           "Savex": "x", "S": 1, "Sa": 2, "Sav": 3})"},
      {"ManyUnknownMembers", ManyMembers(70, false)},
      {"ManyUnknownMembersOneRepeated", ManyMembers(60, true)},
      {"DeepUnknownMemberInsideLimit", R"({"X": )" + Nested(254, "1") + "}"},
      {"DeepUnknownMemberAtLimit", R"({"X": )" + Nested(255, "1") + "}"},
      {"DeepUnknownMemberJustPastLimit", R"({"X": )" + Nested(256, "1") + "}"},
      {"DeepUnknownMemberPastLimit", R"({"X": )" + Nested(300, "1") + "}"},
      {"PendingGainsAnyValue", R"({"PendingGains": {"a": [1, 2.5, "x", null, {"b": false}]}})"},
  };
}

std::vector<Text> AllTexts() {
  std::vector<Text> all = PreparedSaves();
  // The loop variable is a non-const reference into the temporary vector, which lives until the
  // loop ends, so the strings can be moved out instead of copied.
  for (auto& t : OddTexts()) all.push_back(std::move(t));
  return all;
}

class DirectReadTest : public testing::SavegameTest, public ::testing::WithParamInterface<Text> {};

// Each text is read four times: by the mapper through the tree and directly, then by the savegame
// through the tree and directly. The mapper pair pins down error texts, the savegame pair the log
// lines.
TEST_P(DirectReadTest, ReadsWhatTheTreeReads) {
  const std::string& text = GetParam().text;
  Savegame::Init(std::vector<std::string>{"B1"});
  // All four reads begin with this prefilled value, so a member that the text leaves out or sets
  // to null has a known value to keep, and a wrongly reset one shows up in the comparison.
  const Savegame::SavegameData start = Savegame::Data;

  // The mapper's own entry points: result, error text and the value left behind.
  Savegame::SavegameData viaTree = start;
  Savegame::SavegameData direct = start;
  std::string treeError;
  std::string directError;
  const bool treeOk = engine::ReadJsonText(text, viaTree, &treeError);
  const bool directOk = engine::ReadJsonTextDirect(text, direct, &directError);
  EXPECT_EQ(directOk, treeOk);
  EXPECT_EQ(directError, treeError);
  // Compared even when both reads failed: whatever a failed read has already stored must be the
  // same on both routes. Comparing serialized text covers the records without needing an equality
  // operator for them.
  EXPECT_EQ(Savegame::Serialize(direct), Savegame::Serialize(viaTree));

  // The savegame's: acceptance, the records and the log line of a refusal.
  Savegame::SavegameData oldOut = start;
  Savegame::SavegameData newOut = start;
  bool oldOk = false;
  std::vector<std::string> oldLines;
  {
    // A capture of its own for each route keeps their lines apart. The lines are copied out before
    // the block ends because the capture ends with it.
    engine::LogCapture capture;
    std::string parseError;
    // The tree route is spelled out by hand. A syntax error never reaches ParseJson, so its
    // refusal has to be logged here, with the same "upload" label that Parse receives below.
    if (auto json = engine::ParseJson(text, &parseError)) {
      oldOk = Savegame::ParseJson(*json, oldOut, "upload");
    } else {
      savegame_detail::LogRejected("upload", parseError);
    }
    // The level is dropped, so two lines that differ in severity alone count as equal.
    for (const auto& [level, line] : capture.lines()) oldLines.push_back(line);
  }
  std::vector<std::string> newLines;
  bool newOk = false;
  {
    engine::LogCapture capture;
    newOk = Savegame::Parse(text, newOut, "upload");
    for (const auto& [level, line] : capture.lines()) newLines.push_back(line);
  }
  EXPECT_EQ(newOk, oldOk);
  EXPECT_EQ(newLines, oldLines);
  EXPECT_EQ(Savegame::Serialize(newOut), Savegame::Serialize(oldOut));
  // Agreement between the routes is not enough for a refusal, since both could leave the same
  // half-read record. The target must still equal the starting value.
  if (!newOk) {
    EXPECT_EQ(Savegame::Serialize(newOut), Savegame::Serialize(start));
  }
}

// The list is built before any test runs, and the lambda turns each text's name into the test's
// suffix, so a failure names the text directly.
INSTANTIATE_TEST_SUITE_P(Texts, DirectReadTest, ::testing::ValuesIn(AllTexts()),
                         [](const auto& info) { return info.param.name; });

// The comparison above means little if the texts all fell back to the tree: the prepared saves
// are read from the document, the odd ones that a tree reads differently are not, and a read that
// starts inside another read on the same thread leaves the first document alone.
TEST(DirectReadPath, TakesTheDocumentWhereItCanAndOnlyThere) {
  for (const Text& save : PreparedSaves()) {
    Savegame::SavegameData data;
    // True means that the document itself was used. ReadJsonTextDirect could not show this, as it
    // gives the same result after falling back to the tree.
    EXPECT_TRUE(engine::json_detail::ReadFromDocument(save.text, data)) << save.name;
  }
  // A cut-off text and an empty one both fail to parse, so the lease is left without a root.
  for (const char* text : {"{\"a\": ", ""}) {
    engine::json_detail::DocumentLease lease(text);
    EXPECT_FALSE(lease.root.has_value()) << text;
  }
  // A record that repeats a member, even one it does not know, and any failed read go to the tree;
  // a map that repeats a key reads as the tree does and stays on the document.
  for (const char* text : {R"({"a": 1, "a": 2})", R"({"SavegameVersion": 3, "SavegameVersion": 5})",
                           R"({"Quality": {"Bloom": true, "FXAA": true, "Bloom": false}})", R"({"Saved": "yesterday"})",
                           R"({"Wallet": {"Resources": {"IronOre": "x", "IronOre": 2}}})"}) {
    Savegame::SavegameData data;
    // No text in this list contains 77, so finding it afterwards shows that the failed read stored
    // nothing in the caller's version. The second text would otherwise leave 3 or 5 here.
    data.SavegameVersion = 77;
    EXPECT_FALSE(engine::json_detail::ReadFromDocument(text, data)) << text;
    EXPECT_EQ(data.SavegameVersion, 77) << text;
  }
  // The later value wins, so IronOre goes from 1 to 2 while Premium stays 4. The repeated "k" sits
  // inside the value of an unknown member, not in a record, and so does not force the tree either.
  Savegame::SavegameData repeatedKey;
  ASSERT_TRUE(engine::json_detail::ReadFromDocument(
      R"({"Wallet": {"Resources": {"IronOre": 1, "Premium": 4, "IronOre": 2}}, "X": {"k": 1, "k": 2}})", repeatedKey));
  ASSERT_TRUE(repeatedKey.Wallet);
  EXPECT_EQ(repeatedKey.Wallet->Resources, (ResourceAmounts{{ResourceType::IronOre, 2}, {ResourceType::Premium, 4}}));
  // The outer object counts as a level: 255 lists inside it make 256 levels and are accepted, 256
  // lists make 257 and are refused. Both leases are temporaries that end with their statement,
  // which matters because a live lease would deny the next one a root.
  EXPECT_TRUE(engine::json_detail::DocumentLease(R"({"X": )" + Nested(255, "1") + "}").root.has_value());
  EXPECT_FALSE(engine::json_detail::DocumentLease(R"({"X": )" + Nested(256, "1") + "}").root.has_value());

  // Held until the end of the test, so the reads in the block below happen while this document is
  // in use.
  engine::json_detail::DocumentLease outer(R"({"k": "outer"})");
  ASSERT_TRUE(outer.root.has_value());
  {
    engine::json_detail::DocumentLease inner(R"({"k": "inner"})");
    // The inner text is valid. It gets no root solely because the outer lease is still live on
    // this thread.
    EXPECT_FALSE(inner.root.has_value());
    std::vector<std::string> read;
    // The nested read still succeeds by way of the tree, so callers need not know whether another
    // read is under way.
    EXPECT_TRUE(engine::ReadJsonTextDirect(R"(["inner"])", read));
    EXPECT_EQ(read, std::vector<std::string>{"inner"});
  }
  // Would fail if the inner reads had reused the outer document's storage.
  EXPECT_EQ((*outer.root->members().begin()).second.text(), "outer");
}

// The text written while describe() runs is the text of the tree the same save builds, for every
// prepared save.
TEST(DirectWritePath, WritesWhatTheTreePrints) {
  // The same options go to building the tree and to printing it, and they have to match the layout
  // Serialize uses, or the texts would differ for reasons unrelated to the records.
  const engine::JsonWriteOptions saveLayout{2, true};
  for (const Text& save : PreparedSaves()) {
    Savegame::SavegameData data;
    // An assertion that stops the test, since comparing the output of a refused save would prove
    // nothing about it.
    ASSERT_TRUE(Savegame::Parse(save.text, data)) << save.name;
    EXPECT_EQ(Savegame::Serialize(data), engine::DumpJson(engine::WriteJson(data, saveLayout), saveLayout))
        << save.name;
  }
}

}  // namespace
}  // namespace korvel

/*
 * Pins down how the id enumerations map to names, numbers and JSON. A shared template walks the
 * values of an enumeration and looks them up again by name and number, while tables and a small
 * reading helper check the JSON forms. Writing uses one form per enumeration, name or number, but
 * reading accepts both, so data in either form loads. The last test runs the Python generator in
 * check mode and therefore needs python3 and the source tree at run time.
 */
#include "content/enums.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/data/json.h"

namespace korvel {
namespace {

// Every value reads back from its own name and number, and names and numbers
// are unique within an enumeration.
template <class E>
void ExpectConsistent(const char* enumName, size_t expectedCount) {
  const auto values = engine::EnumValues<E>();
  // The loop below sees just the values that are listed, so this count is what notices one added
  // or lost.
  EXPECT_EQ(values.size(), expectedCount) << enumName;
  std::set<std::string_view> names;
  std::set<int> numbers;
  for (E v : values) {
    const std::string_view name = engine::EnumName(v);
    EXPECT_FALSE(name.empty()) << enumName;
    EXPECT_EQ(engine::EnumFromName<E>(name), v) << enumName << "::" << name;
    EXPECT_EQ(engine::EnumFromNumber<E>(static_cast<int>(v)), v) << enumName << "::" << name;
    names.insert(name);
    numbers.insert(static_cast<int>(v));
  }
  EXPECT_EQ(names.size(), values.size()) << enumName;
  // Two values sharing a number compare equal and would pass the lookups above; the set drops the
  // repeat and comes out smaller.
  EXPECT_EQ(numbers.size(), values.size()) << enumName;
}

// These counts change together with the id list. A count need not be the highest number plus one:
// RecipeId has 32 values, yet its numbers reach 40 because some are skipped.
TEST(EnumsTest, NamesAndNumbersAreConsistent) {
  ExpectConsistent<ResourceType>("ResourceType", 30);
  ExpectConsistent<BuildingId>("BuildingId", 31);
  ExpectConsistent<RecipeId>("RecipeId", 32);
  ExpectConsistent<ArtifactId>("ArtifactId", 25);
  ExpectConsistent<QuestId>("QuestId", 162);
  ExpectConsistent<TutorialStepId>("TutorialStepId", 63);
  ExpectConsistent<TutorialRequirementType>("TutorialRequirementType", 21);
  ExpectConsistent<PopupType>("PopupType", 21);
  ExpectConsistent<DroneDestinationID>("DroneDestinationID", 9);
}

// JSON may hold the bare number, so a value inserted in the middle that shifts later ones would
// make existing numbers read as something else.
TEST(EnumsTest, NumbersOtherCodeReliesOn) {
  EXPECT_EQ(ToInt(TutorialStepId::T09_Artifact01), 29);
  EXPECT_EQ(ToInt(TutorialStepId::P2_T01_HelloAgain), 39);
  EXPECT_EQ(ToInt(TutorialStepId::Dummy_01), 54);
  EXPECT_EQ(ToInt(TutorialStepId::Dummy_09), 62);
  EXPECT_EQ(ToInt(QuestId::P2_BuildFirstHarvester), 47);
  EXPECT_EQ(ToInt(QuestId::P3_BuildSpaceCraft), 156);
  EXPECT_EQ(ToInt(QuestId::Dummy_05), 161);
  EXPECT_EQ(ToInt(RecipeId::P2_FactoryBatteries), 20);
  EXPECT_EQ(ToInt(RecipeId::P3_EnergyPack), 40);
  EXPECT_EQ(ToInt(PopupType::Dome), 18);
}

struct WriteCase {
  const char* what;
  // Already converted when the table is built, which lets one table hold different enumerations.
  // Comparing as Json also tells the number 19 from the string "19".
  engine::Json written;
  engine::Json expected;
};

TEST(EnumsTest, WrittenByNameOrNumberAsDeclared) {
  const WriteCase cases[] = {
      {"ResourceType by name", engine::WriteJson(ResourceType::IronOre), "IronOre"},
      {"lower-case name kept", engine::WriteJson(HintPosition::bottom), "bottom"},
      {"RecipeId after the gap", engine::WriteJson(RecipeId::P3_IronOreDrillerRecipe), "P3_IronOreDrillerRecipe"},
      {"QuestId by name", engine::WriteJson(QuestId::P3_CatchUFO01), "P3_CatchUFO01"},
      {"PopupType by number", engine::WriteJson(PopupType::GameRestore), 19},
      {"DroneDestinationID by number", engine::WriteJson(DroneDestinationID::P2_First), 3},
      {"LoginType by number", engine::WriteJson(LoginType::Migrated), 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.written, c.expected) << c.what;
  }
}

// Folds the success flag and the value into one optional, so a single comparison covers both. On
// failure the contents of out are dropped.
template <class E>
std::optional<E> Read(const engine::Json& j) {
  E out{};
  if (!engine::ReadJson(j, out)) return std::nullopt;
  return out;
}

// The form used for writing does not limit reading: PopupType is written as a number yet loads
// from "PlanetSelection", and ResourceType is written by name yet loads from 4.
TEST(EnumsTest, ReadFromNameOrNumber) {
  EXPECT_EQ(Read<ResourceType>("Premium"), ResourceType::Premium);
  EXPECT_EQ(Read<ResourceType>(4), ResourceType::Premium);
  EXPECT_EQ(Read<HintPosition>("bottom"), HintPosition::bottom);
  EXPECT_EQ(Read<HintPosition>(1), HintPosition::bottom);
  EXPECT_EQ(Read<RecipeId>(20), RecipeId::P2_FactoryBatteries);
  EXPECT_EQ(Read<PopupType>(16), PopupType::PlanetSelection);
  EXPECT_EQ(Read<PopupType>("PlanetSelection"), PopupType::PlanetSelection);
  EXPECT_EQ(Read<DroneDestinationID>("P3_Third"), DroneDestinationID::P3_Third);
  EXPECT_EQ(Read<DroneDestinationID>(8), DroneDestinationID::P3_Third);
  EXPECT_EQ(Read<LoginType>(1), LoginType::Registered);
}

// A plain cast would let these numbers through. RecipeId 12, 19 and 29 fall in gaps between listed
// values, and QuestId 162 is one past Dummy_05.
TEST(EnumsTest, UnlistedNumbersAndUnknownNamesRejected) {
  EXPECT_EQ(Read<RecipeId>(12), std::nullopt);
  EXPECT_EQ(Read<RecipeId>(19), std::nullopt);
  EXPECT_EQ(Read<RecipeId>(29), std::nullopt);
  EXPECT_EQ(Read<RecipeId>(41), std::nullopt);
  EXPECT_EQ(Read<PopupType>(17), std::nullopt);
  EXPECT_EQ(Read<QuestId>(162), std::nullopt);
  EXPECT_EQ(Read<ResourceType>("Gold"), std::nullopt);
  EXPECT_EQ(Read<TutorialStepId>("Dummy_10"), std::nullopt);
}

// JSON object keys must be strings, so PopupType appears here by name although it is written as a
// number elsewhere. The 1 is the mapped int, not the number of Shop.
TEST(EnumsTest, MapKeysOfNumberEnumsAreValueNames) {
  engine::OrderedMap<PopupType, int> popups;
  popups[PopupType::Shop] = 1;
  EXPECT_EQ(engine::WriteJson(popups), engine::Json::parse(R"({"Shop":1})"));
}

// The header is written from content/ids.json; an edit of one without the other fails here.
TEST(EnumsTest, GeneratedHeaderMatchesTheIdList) {
  // The quotes keep a source path with spaces in one piece. popen captures standard output alone,
  // so errors are merged into it to show up in the failure text.
  const std::string command = "python3 '" + std::string(KORVEL_SOURCE_DIR) + "/tools/gen_ids.py' --check 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // pclose returns a wait status, not the exit code, so WIFEXITED has to hold before WEXITSTATUS
  // means anything. If python3 is not found, the shell exits with a nonzero code and the test
  // fails.
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

}  // namespace
}  // namespace korvel

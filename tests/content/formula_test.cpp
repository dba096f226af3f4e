/*
 * Checks the two ways a Formula turns a level into a number: a curve with a power term, and a
 * lookup in a list of values. Two builders make formulas for the table of direct calculations, and
 * further tests load them from JSON and write them back. Results are compared exactly, because
 * some cases differ from a pure double calculation just in the late digits.
 */
#include "content/formula.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/data/json.h"

namespace korvel {
namespace {

// With x = level + LO the result is A + B*x + D*C^x. For Exp(5, 2, 2, 1, 1) at level 3, x is 4 and
// 5 + 8 + 16 gives 29.
Formula Exp(double a, double b, float c, float d, float lo, bool floorResult = true) {
  Formula f;
  f.Type = FormulaType::Exponential;
  f.A = a;
  f.B = b;
  f.C = c;
  f.D = d;
  f.LO = lo;
  f.floor = floorResult;
  return f;
}

// The optional lets a case tell an absent list from one that has entries.
Formula List(std::optional<std::vector<double>> values, bool floorResult = true) {
  Formula f;
  f.Type = FormulaType::ValueList;
  f.Values = std::move(values);
  f.floor = floorResult;
  return f;
}

struct CalcCase {
  const char* name;
  Formula formula;
  int level;
  double expected;
};

// The clamp to 0 belongs to the exponential type, since a list entry of -7 comes back as it is. A
// list is indexed from 0, and a level outside it gives 0 instead of failing.
TEST(FormulaTest, CalcCases) {
  const CalcCase cases[] = {
      {"worked example", Exp(5, 2, 2, 1, 1), 3, 29},
      {"sum below zero clamps to 0", Exp(-100, 0, 2, 1, 0), 3, 0},
      {"floor false keeps the fraction", Exp(0.5, 0, 0, 0, 0, false), 4, 0.5},
      {"floor true drops the fraction", Exp(0.5, 0, 0, 0, 0), 4, 0},
      // x = 0.1f + 3 is 3.0999999 in float; B*x in double stays below 3100.
      {"level offset added in float", Exp(0, 1000, 0, 0, 0.1f), 3, 3099},
      // 1.1f^100 rounded to float, not the double power of 1.1.
      {"power in float", Exp(0, 0, 1.1f, 1, 0, false), 100, 13780.642578125},
      // D*p is a float product: 3 * 117.39098f = 352.17294f.
      {"power term product in float", Exp(0, 0, 1.1f, 3, 0, false), 50, 352.1729431152344},
      {"list entry", List(std::vector<double>{1, 2.5, 7}), 1, 2},
      {"list entry unfloored", List(std::vector<double>{1, 2.5, 7}, false), 1, 2.5},
      {"negative list value kept", List(std::vector<double>{4, -7}), 1, -7},
      {"level equal to count gives 0", List(std::vector<double>{1, 2, 3}), 3, 0},
      {"negative level gives 0", List(std::vector<double>{1, 2, 3}), -1, 0},
      {"absent list gives 0", List(std::nullopt), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.formula.Calc(c.level), c.expected) << c.name;
  }
}

TEST(FormulaTest, UnknownTypeGivesZero) {
  // As an exponential this would give 50 + 2 + 4 = 56 at level 2, so a 0 shows that an unknown
  // type does not fall back to that branch.
  Formula f = Exp(50, 1, 2, 1, 0);
  f.Type = static_cast<FormulaType>(7);
  EXPECT_EQ(f.Calc(2), 0);
}

TEST(FormulaTest, FreshFormulaDefaults) {
  const Formula f;
  EXPECT_EQ(f.Type, FormulaType::Exponential);
  EXPECT_EQ(f.D, 1.0f);
  EXPECT_TRUE(f.floor);
  EXPECT_FALSE(f.Values.has_value());
}

struct JsonCase {
  const char* json;
  int level;
  double expected;
};

TEST(FormulaTest, ReadFromContentJson) {
  const JsonCase cases[] = {
      // D absent counts as 1 (2^3 = 8), floor absent as true (8.5 -> 8).
      {R"({"A":0.5,"C":2})", 3, 8},
      {R"({"A":0.5,"C":2,"floor":false})", 3, 8.5},
      {R"({"Type":"ValueList","Values":[10,20,30]})", 2, 30},
      {R"({"Type":1,"Values":[10,20,30]})", 0, 10},
      {R"({"Type":"Exponential","A":5,"B":2,"C":2,"D":1,"LO":1})", 3, 29},
  };
  for (const auto& c : cases) {
    Formula f;
    std::string error;
    // Stops at the first text that does not load, as calculating with a partly read formula would
    // say nothing.
    ASSERT_TRUE(engine::ReadJsonText(c.json, f, &error)) << c.json << ": " << error;
    EXPECT_EQ(f.Calc(c.level), c.expected) << c.json;
  }
}

TEST(FormulaTest, JsonRoundTrip) {
  Formula f = List(std::vector<double>{1.5, -2}, false);
  // The list type does not use A, but it has to survive the trip too. floor is false for a like
  // reason: its default is true, so a lost field would show.
  f.A = 3;
  const engine::Json j = engine::WriteJson(f);
  EXPECT_EQ(j.at("Type"), "ValueList");
  Formula back;
  ASSERT_TRUE(engine::ReadJson(j, back));
  EXPECT_EQ(back.Type, FormulaType::ValueList);
  EXPECT_EQ(back.A, 3);
  EXPECT_FALSE(back.floor);
  EXPECT_EQ(back.Values, f.Values);
}

}  // namespace
}  // namespace korvel

/*
 * Reads colours from JSON as hex strings, arrays and objects, and writes them back as objects.
 * Reads start from a colour that is already filled in, which shows what each form overwrites and
 * that a refused one changes nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/data/json.h"
#include "engine/world/color.h"

namespace engine {
namespace {

TEST(ColorJsonTest, ReadsEveryAcceptedForm) {
  struct Case {
    const char* text;
    Color expected;
  };
  // Four different values, none of them a default, so a member that was kept can be told from one
  // that was reset.
  const Color start(0.1f, 0.2f, 0.3f, 0.4f);
  const Case cases[] = {
      {R"("#FF8000")", Color(1, 128 / 255.0f, 0, 1)},
      {R"("#ff000080")", Color(1, 0, 0, 128 / 255.0f)},
      {"[0, 0.5, 0]", Color(0, 0.5f, 0, 1)},  // absent alpha is opaque
      {"[0.25, 0.5, 0.75, 0.125]", Color(0.25f, 0.5f, 0.75f, 0.125f)},
      {R"({"g": 1, "a": 0.5})", Color(0.1f, 1, 0.3f, 0.5f)},  // absent members keep their value
  };
  for (const auto& c : cases) {
    Color out = start;
    std::string error;
    ASSERT_TRUE(ReadJsonText(c.text, out, &error)) << c.text << ": " << error;
    EXPECT_EQ(out, c.expected) << c.text;
  }
  // The object with a bad r and a good g matters most: g must not be stored when r fails.
  for (const char* bad : {R"("#12345")", R"("FF0000")", R"("#GG0000")", "[1, 2]", "[1, 2, 3, 4, 5]", R"([1, "x", 0])",
                          R"({"r": "x", "g": 1})", "true"}) {
    Color out = start;
    EXPECT_FALSE(ReadJsonText(bad, out)) << bad;
    EXPECT_EQ(out, start) << bad;  // a refused colour leaves the value as it was
  }
}

TEST(ColorJsonTest, WrittenAsObjectThatReadsBackExactly) {
  const Color c(0.3f, 0.25f, 1.0f / 3.0f, 0.7f);  // none of these survive 8-bit hex
  const Json j = WriteJson(c);
  ASSERT_TRUE(j.is_object());
  // Six characters are enough to show that r comes first and is written as a number below 1.
  EXPECT_EQ(DumpJson(j).substr(0, 6), R"({"r":0)");
  Color back;
  ASSERT_TRUE(ReadJson(j, back));
  EXPECT_EQ(back, c);
}

}  // namespace
}  // namespace engine

/*
 * Exercises the engine's JSON layer end to end: values go out through WriteJson, WriteJsonText and
 * DumpJson, come back through ReadJson and ReadJsonText, and are checked against exact texts and
 * error messages. The sample structs expose their members through describe(), which serves
 * reading, writing and field listing alike, so the order of its calls fixes the order of members
 * in the text. Two types without describe() go through hand-written JsonCodec specializations
 * instead. Later tests compare faster paths with slower ones that must agree: direct text against
 * a built tree, the engine's parser against nlohmann's, and document reads against tree reads. The
 * tests share sample types and helper functions but no mutable state, so they can run in any
 * order.
 */
#include "engine/data/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jt {

// The gap between 2 and 5 is used by the tests: 3 lies inside the range yet is not listed, so
// reading it has to fail.
enum class Color : int { None = 0, Red = 1, Green = 2, Blue = 5 };
ENGINE_ENUM(Color, Name, None, Red, Green, Blue)

enum class Popup : int { None = 0, Shop = 9, Dome = 18 };
// Declared with Number, so a value is written as its integer, for example Dome as 18. As a map key
// it is still written by name, because JSON keys are text.
ENGINE_ENUM(Popup, Number, None, Shop, Dome)

struct Holder {
  enum class Level { Low = 0, High = 1 };
  // An enum nested in a struct is registered with the member form of the macro, inside that
  // struct.
  ENGINE_ENUM_MEMBER(Level, Name, Low, High)
};

// The defaulted equality compares Speed exactly, so a round trip passes only if the float text
// reads back to an equal value.
struct Part {
  int Count = 0;
  float Speed = 1.0f;
  std::string Label;
  bool operator==(const Part&) const = default;
  void describe(engine::Fields& f) { f("Count", Count)("Speed", Speed)("Label", Label); }
};

// The defaults matter as much as the types: tests read partial documents into a fresh Record and
// expect untouched members to hold these values.
struct Record {
  int32_t Version = 1;
  int64_t Amount = 0;
  double Ratio = 0.5;
  bool Enabled = false;
  Color Tint = Color::Red;
  Popup Last = Popup::None;
  Holder::Level Level = Holder::Level::Low;
  engine::DateTime When;
  Part Main;
  // Extra, Values and Note can each be empty, which is written as null or left out depending on
  // the write options.
  std::shared_ptr<Part> Extra;
  std::optional<std::vector<int>> Values;
  std::vector<Part> Parts;
  engine::OrderedMap<Color, int64_t> Wallet;
  engine::OrderedMap<int, std::string> ByIndex;
  std::map<std::string, float> ByName;
  std::optional<std::string> Note;

  // The indented text, the field indices in the listing test and the order in which members are
  // read all follow this sequence. A new field also changes the expected count of 16.
  void describe(engine::Fields& f) {
    f("Version", Version)("Amount", Amount)("Ratio", Ratio)("Enabled", Enabled)("Tint", Tint)("Last", Last);
    f("Level", Level)("When", When)("Main", Main)("Extra", Extra)("Values", Values)("Parts", Parts);
    f("Wallet", Wallet)("ByIndex", ByIndex)("ByName", ByName)("Note", Note);
  }
};

// Gives nearly every member a value other than its default, so a member lost on the way shows up
// in a comparison. Note stays unset to cover the empty case.
Record Filled() {
  Record r;
  r.Version = 11;
  r.Amount = 9'000'000'000'000LL;
  r.Ratio = 0.1;
  r.Enabled = true;
  r.Tint = Color::Blue;
  r.Last = Popup::Dome;
  r.Level = Holder::Level::High;
  // Seven fractional digits go down to 100-nanosecond steps, so any rounding of the fraction would
  // change Ticks().
  r.When = *engine::DateTime::ParseIso8601("2026-12-26T05:18:27.1234567Z");
  r.Main = {3, 0.7f, "main"};
  r.Extra = std::make_shared<Part>(Part{4, 2.5f, "extra"});
  r.Values = std::vector<int>{3, 1, 2};
  r.Parts = {{1, 1.0f, "a"}, {2, 1e-7f, "b"}};
  // Inserted as 2, 0, 1 by numeric value. A map that sorted its keys by value would give None,
  // Red, Green and fail the order check.
  r.Wallet[Color::Green] = 20;
  r.Wallet[Color::None] = -1;
  r.Wallet[Color::Red] = 7;
  r.ByIndex[10] = "ten";
  r.ByIndex[-2] = "minus two";
  r.ByName["z"] = 1.5f;
  r.ByName["a"] = 3.0f;
  return r;
}

// Compares member by member so that a failure names the member that differs.
void ExpectSame(const Record& a, const Record& b) {
  EXPECT_EQ(a.Version, b.Version);
  EXPECT_EQ(a.Amount, b.Amount);
  EXPECT_EQ(a.Ratio, b.Ratio);
  EXPECT_EQ(a.Enabled, b.Enabled);
  EXPECT_EQ(a.Tint, b.Tint);
  EXPECT_EQ(a.Last, b.Last);
  EXPECT_EQ(a.Level, b.Level);
  EXPECT_EQ(a.When.Ticks(), b.When.Ticks());
  EXPECT_EQ(a.When.Kind(), b.When.Kind());
  EXPECT_EQ(a.Main, b.Main);
  // Must be an ASSERT: it leaves this helper when just one side is null, and the dereference of
  // both pointers below depends on that.
  ASSERT_EQ(a.Extra == nullptr, b.Extra == nullptr);
  if (a.Extra) {
    EXPECT_EQ(*a.Extra, *b.Extra);
  }
  EXPECT_EQ(a.Values, b.Values);
  EXPECT_EQ(a.Parts, b.Parts);
  EXPECT_EQ(a.Wallet, b.Wallet);
  EXPECT_EQ(a.ByIndex, b.ByIndex);
  EXPECT_EQ(a.ByName, b.ByName);
  EXPECT_EQ(a.Note, b.Note);
}

TEST(Json, RoundTripKeepsEveryValueAndMapOrder) {
  Record in = Filled();
  // An indent of -1 gives the compact form and 2 the indented one; both must read back to the same
  // record.
  for (int indent : {-1, 2}) {
    std::string text = engine::WriteJsonText(in, {indent, true});
    Record out;
    // Neither the default Red nor the expected Blue, so the final value can only come from the
    // text.
    out.Tint = Color::None;
    std::string error;
    ASSERT_TRUE(engine::ReadJsonText(text, out, &error)) << error << "\n" << text;
    ExpectSame(in, out);
    // Collects the keys by iteration, so the order is checked directly and does not rest on what
    // map equality compares.
    std::vector<Color> order;
    for (const auto& [k, v] : out.Wallet) order.push_back(k);
    EXPECT_EQ(order, (std::vector<Color>{Color::Green, Color::None, Color::Red}));
    // Writing again gives the same text.
    EXPECT_EQ(engine::WriteJsonText(out, {indent, true}), text);
  }
}

TEST(Json, IndentedFormIsTwoSpacesOneMemberPerLine) {
  Record r = Filled();
  // Emptied containers must print as [] or {} on one line, with no line break inside. Note is
  // unset and nulls are omitted, so ByName ends the object without a trailing comma.
  r.Parts.clear();
  r.Values = std::vector<int>{};
  r.ByName.clear();
  const std::string expected = R"({
  "Version": 11,
  "Amount": 9000000000000,
  "Ratio": 0.1,
  "Enabled": true,
  "Tint": "Blue",
  "Last": 18,
  "Level": "High",
  "When": "2026-12-26T05:18:27.1234567Z",
  "Main": {
    "Count": 3,
    "Speed": 0.7,
    "Label": "main"
  },
  "Extra": {
    "Count": 4,
    "Speed": 2.5,
    "Label": "extra"
  },
  "Values": [],
  "Parts": [],
  "Wallet": {
    "Green": 20,
    "None": -1,
    "Red": 7
  },
  "ByIndex": {
    "10": "ten",
    "-2": "minus two"
  },
  "ByName": {}
})";
  EXPECT_EQ(engine::WriteJsonText(r, {2, true}), expected);
}

TEST(Json, NullMembersAreWrittenOrOmitted) {
  Record r;
  // With default options the text is compact and null members are kept.
  std::string full = engine::WriteJsonText(r);
  EXPECT_NE(full.find(R"("Extra":null)"), std::string::npos);
  EXPECT_NE(full.find(R"("Note":null)"), std::string::npos);
  std::string lean = engine::WriteJsonText(r, {-1, true});
  EXPECT_EQ(lean.find("Extra"), std::string::npos);
  EXPECT_EQ(lean.find("Values"), std::string::npos);
  EXPECT_EQ(lean.find("Note"), std::string::npos);
  // The never-set date is the minimum, written without a zone suffix.
  EXPECT_NE(lean.find(R"("When":"0001-01-01T00:00:00")"), std::string::npos);

  // DumpJson drops null members at any depth.
  engine::Json j = engine::Json::parse(R"({"a":null,"b":{"c":null,"d":1},"e":[null]})");
  // Only members are dropped. The null inside the list stays, since removing a list element would
  // shift the positions of those after it.
  EXPECT_EQ(engine::DumpJson(j, {-1, true}), R"({"b":{"d":1},"e":[null]})");
  EXPECT_EQ(engine::DumpJson(j), R"({"a":null,"b":{"c":null,"d":1},"e":[null]})");
}

TEST(Json, AbsentNullAndUnknownMembersKeepDefaults) {
  Record r;
  // Version and Parts get values unlike their defaults, to tell "left alone" apart from "reset to
  // default".
  r.Version = 42;
  r.Parts = {{9, 9.0f, "keep"}};
  std::string error;
  // Parts cannot hold null, so null there counts as absent and the old list survives. Unknown
  // names are skipped at the top level and inside Main, where Part has no Extra.
  ASSERT_TRUE(engine::ReadJsonText(R"({"Amount": 5, "Unknown": {"x": [1, 2]}, "Parts": null,
                                       "Main": {"Count": 2, "Extra": true}, "Note": "hi"})",
                                   r, &error))
      << error;
  EXPECT_EQ(r.Version, 42);
  EXPECT_EQ(r.Amount, 5);
  ASSERT_EQ(r.Parts.size(), 1u);
  EXPECT_EQ(r.Parts[0].Label, "keep");
  EXPECT_EQ(r.Main.Count, 2);
  // Main is present but lacks Speed, so the nested object keeps its own default for that member.
  EXPECT_EQ(r.Main.Speed, 1.0f);
  EXPECT_EQ(r.Note, "hi");

  // A present member replaces the default contents instead of adding to them.
  ASSERT_TRUE(engine::ReadJsonText(R"({"Parts": [{"Count": 1}], "Note": null})", r, &error)) << error;
  // Still one element, but with an empty Label instead of "keep": the element was built anew and
  // not merged into the old one.
  ASSERT_EQ(r.Parts.size(), 1u);
  EXPECT_EQ(r.Parts[0].Count, 1);
  EXPECT_EQ(r.Parts[0].Label, "");
  // An optional can represent null, so here null clears the value, unlike the list above.
  EXPECT_FALSE(r.Note.has_value());
}

TEST(Json, MembersInAnyOrderAreFound) {
  Part p;
  // The integer 3 is accepted for the float Speed.
  ASSERT_TRUE(engine::ReadJsonText(R"({"Label": "x", "Speed": 3, "Count": 4})", p));
  EXPECT_EQ(p, (Part{4, 3.0f, "x"}));
}

TEST(Json, EnumsReadFromNameOrNumberAndWriteAsDeclared) {
  struct Case {
    const char* text;
    bool ok;
    Color tint;
    Popup last;
  };
  // Besides its name, an enum accepts its number, the number as text ("5" is Blue), an integral
  // float (9.0 is Shop) and a name in another case. Rejected rows expect the defaults Red and
  // None, because a failed read must not touch the record.
  const Case cases[] = {
      {R"({"Tint":"Green","Last":"Shop"})", true, Color::Green, Popup::Shop},
      {R"({"Tint":5,"Last":18})", true, Color::Blue, Popup::Dome},
      {R"({"Tint":"5","Last":9.0})", true, Color::Blue, Popup::Shop},
      {R"({"Tint":"green"})", true, Color::Green, Popup::None},
      {R"({"Tint":"Purple"})", false, Color::Red, Popup::None},
      {R"({"Tint":3})", false, Color::Red, Popup::None},
      {R"({"Last":17})", false, Color::Red, Popup::None},
      {R"({"Tint":true})", false, Color::Red, Popup::None},
      {R"({"Tint":1.5})", false, Color::Red, Popup::None},
  };
  for (const auto& c : cases) {
    Record r;
    std::string error;
    EXPECT_EQ(engine::ReadJsonText(c.text, r, &error), c.ok) << c.text;
    EXPECT_EQ(r.Tint, c.tint) << c.text;
    EXPECT_EQ(r.Last, c.last) << c.text;
  }
  // Tint-like enums become text and Popup becomes a number, following the form given in their
  // declarations.
  EXPECT_EQ(engine::WriteJson(Color::Green), engine::Json("Green"));
  EXPECT_EQ(engine::WriteJson(Popup::Shop), engine::Json(9));
  // An unlisted value has no name; it is written as its number.
  EXPECT_EQ(engine::WriteJson(static_cast<Color>(77)), engine::Json(77));
}

TEST(Json, MapKeys) {
  engine::OrderedMap<Popup, int> byPopup;
  byPopup[Popup::Dome] = 1;
  // Popup is declared as Number, yet the key is its name.
  EXPECT_EQ(engine::WriteJsonText(byPopup), R"({"Dome":1})");

  struct Case {
    const char* text;
    bool ok;
  };
  // Keys follow the same rule as values: a name or a listed number as text. So "5" works as Blue,
  // while 3 is not listed and the empty key matches nothing.
  const Case enumKeys[] = {
      {R"({"Red":1,"5":2})", true}, {R"({"Purple":1})", false}, {R"({"3":1})", false}, {R"({"":1})", false}};
  for (const auto& c : enumKeys) {
    engine::OrderedMap<Color, int> m;
    EXPECT_EQ(engine::ReadJsonText(c.text, m), c.ok) << c.text;
  }
  // The whole key has to be an integer that fits: leading spaces, trailing letters and fractions
  // are refused, and 2147483648 is one above the int32 maximum.
  const Case intKeys[] = {{R"({"12":1,"-3":2})", true},   {R"({"1x":1})", false}, {R"({" 1":1})", false},
                          {R"({"2147483648":1})", false}, {R"({"":1})", false},   {R"({"1.0":1})", false}};
  for (const auto& c : intKeys) {
    engine::OrderedMap<int32_t, int> m;
    EXPECT_EQ(engine::ReadJsonText(c.text, m), c.ok) << c.text;
  }
  engine::OrderedMap<Color, int> m;
  // Name and number keys can be mixed in one object; "1" lands on Red.
  ASSERT_TRUE(engine::ReadJsonText(R"({"Blue":1,"1":2})", m));
  EXPECT_EQ(m.at(Color::Blue), 1);
  EXPECT_EQ(m.at(Color::Red), 2);
}

TEST(Json, ErrorsNameThePathAndReason) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A path joins members and map keys with dots and adds list positions in brackets, as in
  // Parts[1].Label; a failure at the root says "document" instead. Null is an error inside a list
  // or map of plain numbers, since such an element has no earlier value to keep, whereas a null
  // member is simply skipped.
  const Case cases[] = {
      {R"({"Version": "1"})", R"(member "Version": expected integer, got text)"},
      {R"({"Version": 2147483648})", R"(member "Version": number out of range)"},
      {R"({"Version": 1.5})", R"(member "Version": expected integer)"},
      {R"({"Amount": 9223372036854775808})", R"(member "Amount": number out of range)"},
      {R"({"Enabled": 1})", R"(member "Enabled": expected boolean)"},
      {R"({"Main": []})", R"(member "Main": expected object)"},
      {R"({"Main": {"Speed": "fast"}})", R"(member "Main.Speed": expected number)"},
      {R"({"Main": {"Speed": 1e300}})", R"(member "Main.Speed": number out of range)"},
      {R"({"Parts": [{}, {"Label": 3}]})", R"(member "Parts[1].Label": expected text)"},
      {R"({"Wallet": {"Red": "x"}})", R"(member "Wallet.Red": expected integer, got text)"},
      {R"({"Wallet": {"Purple": 1}})", R"(member "Wallet.Purple": invalid key, expected jt::Color)"},
      {R"({"Tint": "Purple"})", R"(member "Tint": unknown Color value "Purple")"},
      {R"({"Last": 17})", R"(member "Last": unknown Popup number 17)"},
      {R"({"When": "yesterday"})", R"(member "When": invalid date-time "yesterday")"},
      {R"({"Values": {}})", R"(member "Values": expected list)"},
      {R"({"Values": [1, null]})", R"(member "Values[1]": null is not a int32)"},
      {R"({"Wallet": {"Red": null}})", R"(member "Wallet.Red": null is not a int64)"},
      {R"([1])", R"(document: expected object)"},
  };
  for (const auto& c : cases) {
    Record r;
    std::string error;
    EXPECT_FALSE(engine::ReadJsonText(c.text, r, &error)) << c.text;
    // The full message is compared, so rewording an error in the reader means updating this table
    // too.
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(Json, FailedReadLeavesTargetUnchanged) {
  Record r;
  r.Amount = 77;
  r.Parts = {{1, 1.0f, "x"}};
  // Amount precedes Enabled in describe(), so it has already been read when "yes" fails. The
  // record must still show 77, which a read that stored straight into it would not give.
  EXPECT_FALSE(engine::ReadJsonText(R"({"Amount": 5, "Parts": [], "Enabled": "yes"})", r));
  EXPECT_EQ(r.Amount, 77);
  EXPECT_EQ(r.Parts.size(), 1u);
}

TEST(Json, HostileTextNeverThrows) {
  // One hundred thousand open brackets would exhaust the stack of a parser that recursed without a
  // depth limit.
  const std::string deep(100000, '[');
  const std::string cases[] = {"",
                               "{",
                               "{\"Version\":}",
                               "nul",
                               "{\"a\":1}}",
                               "\xff\xfe",
                               "[1,]",
                               "{'a':1}",
                               "1e99999",
                               deep,
                               deep + std::string(100000, ']'),
                               "\"\\ud800\""};
  for (const auto& text : cases) {
    Record r;
    std::string error;
    EXPECT_FALSE(engine::ReadJsonText(text, r, &error)) << text.substr(0, 20);
    // rfind with position 0 tests for a prefix: the rest of the message depends on the parser and
    // varies by case.
    EXPECT_EQ(error.rfind("invalid JSON", 0), 0u) << error;
  }
  // Deep nesting inside a valid document through a recursive type.
  engine::Json j = engine::Json::array();
  // Points at the innermost array. Only that array grows in each round, so the outer ones do not
  // reallocate and the pointer stays valid.
  engine::Json* cur = &j;
  for (int i = 0; i < 1000; ++i) {
    cur->push_back(engine::Json::array());
    cur = &cur->back();
  }
  engine::Json out;
  EXPECT_TRUE(engine::ReadJson(j, out));  // Json is copied as is
  std::vector<std::vector<std::vector<int>>> nested;
  std::string error;
  // The type has three list levels and then an int, but the tree still has an array at the fourth,
  // so the read has to fail cleanly instead of descending further.
  EXPECT_FALSE(engine::ReadJson(j, nested, &error));
}

// Refers to itself through a pointer, so the depth of a read is set by the document and not by the
// type.
struct Tree {
  std::vector<std::shared_ptr<Tree>> Children;
  void describe(engine::Fields& f) { f("Children", Children); }
};

TEST(Json, RecursiveRecordsStopAtTheDepthLimit) {
  // Builds a chain in which each level is an object holding a one-element Children list, so one
  // tree level costs two levels of JSON nesting.
  auto build = [](int levels) {
    engine::Json root = engine::Json::object();
    engine::Json* cur = &root;
    for (int i = 0; i < levels; ++i) {
      (*cur)["Children"] = engine::Json::array({engine::Json::object()});
      // Moves to the new leaf. Its ancestors are not modified afterwards, so the pointer remains
      // usable.
      cur = &(*cur)["Children"][0];
    }
    return root;
  };
  Tree t;
  std::string error;
  // The limit lies between the two sizes: 100 levels have to pass and 300 have to fail.
  EXPECT_TRUE(engine::ReadJson(build(100), t, &error)) << error;
  EXPECT_FALSE(engine::ReadJson(build(300), t, &error));
  // The path grows with the depth, so the test checks its beginning and prints just 80 characters
  // on failure.
  EXPECT_EQ(error.rfind("member \"Children[0].Children[0].", 0), 0u) << error.substr(0, 80);
  EXPECT_NE(error.find("nesting too deep"), std::string::npos);
}

TEST(Json, FloatsUseShortestTextWithFraction) {
  struct Case {
    float value;
    const char* text;
  };
  // 0.7f widened to double is about 0.699999988, so the text has to come from the float's own
  // shortest form. Whole values keep ".0" to remain recognisable as fractions, and exponents have
  // at least two digits.
  const Case cases[] = {
      {1.0f, "1.0"},
      {0.7f, "0.7"},
      {0.1f, "0.1"},
      {-2.5f, "-2.5"},
      {1e-7f, "1e-07"},
      {100.0f, "100.0"},
      {16777216.0f, "16777216.0"},
      {1e20f, "1e+20"},
      {3.4028235e38f, "3.4028235e+38"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {123456.79f, "123456.79"},
      // Its text read as a double lands exactly between two floats.
      {7.038531e-26f, "7.038531e-26"},
  };
  for (const auto& c : cases) {
    std::string text = engine::WriteJsonText(c.value);
    EXPECT_EQ(text, c.text);
    // Starts at -1, which no case uses, so a read that stored nothing would be noticed.
    float back = -1;
    ASSERT_TRUE(engine::ReadJsonText(text, back)) << text;
    // Negative zero compares equal to zero here, so its sign is covered by the text comparison
    // alone.
    EXPECT_EQ(back, c.value) << text;
  }
  EXPECT_EQ(engine::WriteJsonText(1.0), "1.0");
  EXPECT_EQ(engine::WriteJsonText(0.1), "0.1");
  EXPECT_EQ(engine::WriteJsonText(1.0 / 3.0), "0.3333333333333333");
}

// A non-finite number must never become a null that the reader then refuses inside a list: the
// game has to read back every text it wrote.
TEST(Json, NonFiniteNumbersAreWrittenAsFiniteValuesThatReadBack) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // NaN becomes 0 and the infinities become the largest finite value of matching sign, which keeps
  // the list the same length.
  const std::vector<double> doubles = {1.5, std::numeric_limits<double>::quiet_NaN(), kInf, -kInf};
  const std::string text = engine::WriteJsonText(doubles);
  EXPECT_EQ(text.find("null"), std::string::npos) << text;
  std::vector<double> back;
  ASSERT_TRUE(engine::ReadJsonText(text, back)) << text;
  EXPECT_EQ(back,
            (std::vector<double>{1.5, 0.0, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}));

  // The replacement is the float maximum, not the double one, which would be out of range when
  // read back into a float.
  const std::vector<float> floats = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
  std::vector<float> floatsBack;
  ASSERT_TRUE(engine::ReadJsonText(engine::WriteJsonText(floats), floatsBack));
  EXPECT_EQ(floatsBack,
            (std::vector<float>{0.0f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}));
}

TEST(Json, IntegersAcceptIntegralFloatsWithinRange) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // What counts is the value, not the spelling: -1e3 is the integer -1000. 9223372036854775808 is
  // 2^63, one above the int64 maximum, and 1e19 is also too large. Failed rows expect v to keep
  // its initial 0.
  const Case cases[] = {{"5", true, 5},
                        {"5.0", true, 5},
                        {"-1e3", true, -1000},
                        {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
                        {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
                        {"9223372036854775808", false, 0},
                        {"1e19", false, 0},
                        {"0.5", false, 0},
                        {"true", false, 0}};
  for (const auto& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(engine::ReadJsonText(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // The range is that of the target type: 0 to 255 here, so 256 and -1 fail at either edge.
  uint8_t small = 0;
  EXPECT_FALSE(engine::ReadJsonText("256", small));
  EXPECT_FALSE(engine::ReadJsonText("-1", small));
  EXPECT_TRUE(engine::ReadJsonText("255", small));
  EXPECT_EQ(small, 255);
  // This is 2^64 - 1, which does not fit in an int64, so an unsigned target cannot be read by way
  // of a signed one.
  uint64_t big = 0;
  EXPECT_TRUE(engine::ReadJsonText("18446744073709551615", big));
  EXPECT_EQ(big, std::numeric_limits<uint64_t>::max());
}

TEST(Json, TextsAreEscapedAndInvalidUtf8Replaced) {
  std::string s = "a\"b\\c\n\x01 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
  std::string text = engine::WriteJsonText(s);
  EXPECT_EQ(text, "\"a\\\"b\\\\c\\n\\u0001 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"");
  std::string back;
  ASSERT_TRUE(engine::ReadJsonText(text, back));
  EXPECT_EQ(back, s);
  // FF cannot occur in UTF-8 and the final C3 lacks its second byte; both become the replacement
  // character U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(engine::WriteJsonText(std::string("x\xFFy\xC3")), "\"x\xEF\xBF\xBDy\xEF\xBF\xBD\"");
  // ED A0 80 would decode to the surrogate D800, which UTF-8 forbids. Replacement works per byte,
  // hence three replacement characters.
  EXPECT_EQ(engine::WriteJsonText(std::string("\xED\xA0\x80")), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(Json, FieldListingNamesFieldsAndTypes) {
  Record r;
  auto fields = engine::ListFields(r);
  ASSERT_EQ(fields.size(), 16u);
  struct Expect {
    std::size_t index;
    const char* name;
    const char* type;
  };
  // Indices count the calls in describe() from zero. The type names hide the container used:
  // shared_ptr and std::optional both appear as optional, OrderedMap and std::map both as map.
  const Expect expected[] = {{0, "Version", "int32"},
                             {1, "Amount", "int64"},
                             {3, "Enabled", "bool"},
                             {4, "Tint", "jt::Color"},
                             {7, "When", "datetime"},
                             {8, "Main", "jt::Part"},
                             {9, "Extra", "optional<jt::Part>"},
                             {10, "Values", "optional<list<int32>>"},
                             {12, "Wallet", "map<jt::Color,int64>"},
                             {14, "ByName", "map<string,float>"}};
  for (const auto& e : expected) {
    EXPECT_EQ(fields[e.index].name, e.name);
    EXPECT_EQ(fields[e.index].typeName, e.type);
  }
  // The listing points at the live member of the record passed in, so the address is usable only
  // while that record exists.
  EXPECT_EQ(fields[1].address, static_cast<void*>(&r.Amount));
}

// Has no describe(); the JsonCodec specialization below takes its place.
struct Custom {
  int Raw = 0;
};

}  // namespace jt

// A hand-written codec is used wherever the type appears.
template <>
struct engine::JsonCodec<jt::Custom> {
  // Stores just the length of the text, so "abcd" gives 4. The codec reports a bare reason through
  // fail() and the reader puts the path in front, as in Items[0].
  static bool read(const Json& j, jt::Custom& out, JsonReader& r) {
    if (!j.is_string()) return r.fail("expected custom text"), false;
    out.Raw = static_cast<int>(j.get<std::string>().size());
    return true;
  }
  // Writes Raw copies of 'x', so the length survives a round trip but the original letters do not.
  // Raw must not be negative, since the cast would turn it into an enormous length.
  static void write(Json& j, const jt::Custom& v, JsonWriter&) {
    j = std::string(static_cast<std::size_t>(v.Raw), 'x');
  }
};

namespace jt {

struct WithCustom {
  std::vector<Custom> Items;
  int Seen = 0;
  // The reader's context reaches every describe(), e.g. for reference resolvers.
  void describe(engine::Fields& f) {
    f("Items", Items);
    // The context is an untyped pointer, so whoever passes one must pass an int for this type.
    // Testing reading() first keeps the reader from being used while writing or listing.
    if (f.reading() && f.reader()->userContext != nullptr) Seen = *static_cast<int*>(f.reader()->userContext);
  }
};

TEST(Json, CustomCodecsAndUserContext) {
  WithCustom w;
  std::string error;
  ASSERT_TRUE(engine::ReadJsonText(R"({"Items":["ab","abcd"]})", w, &error)) << error;
  ASSERT_EQ(w.Items.size(), 2u);
  EXPECT_EQ(w.Items[1].Raw, 4);
  EXPECT_EQ(engine::WriteJsonText(w), R"({"Items":["xx","xxxx"]})");
  int context = 7;
  // The context is the optional last argument; the earlier read passed none and left Seen at 0.
  ASSERT_TRUE(engine::ReadJsonText(R"({"Items":[]})", w, &error, &context));
  EXPECT_EQ(w.Seen, 7);
  EXPECT_FALSE(engine::ReadJsonText(R"({"Items":[1]})", w, &error));
  EXPECT_EQ(error, R"(member "Items[0]": expected custom text)");
}

}  // namespace jt

namespace jt {

// A codec that only builds trees: the direct writer prints what it builds, nulls and all.
struct TreeOnly {
  bool Empty = false;
};

}  // namespace jt

// A specialization of an engine template has to be declared in a namespace that encloses engine,
// which is why jt is closed before it and reopened after.
template <>
struct engine::JsonCodec<jt::TreeOnly> {
  // Accepts whatever it is given and stores nothing; this type exists for the writing tests.
  static bool read(const Json&, jt::TreeOnly&, JsonReader&) { return true; }
  static void write(Json& j, const jt::TreeOnly& v, JsonWriter&) {
    if (v.Empty) {
      // The whole value is null, so with nulls omitted a member of this type has to vanish
      // altogether.
      j = nullptr;
      return;
    }
    // Mixes null members at two depths, one of them inside a list, with an empty list, so the
    // direct writer must apply null omission inside a tree it did not build itself.
    j = Json::parse(R"({"kept":[1,{"gone":null}],"gone":null,"deep":{"a":{"b":[]}}})");
  }
};

namespace jt {

// Gathers shapes that are easy to print differently on the two paths: nulls in members, lists and
// maps, empty containers, and trees supplied from outside.
struct Mixed {
  Record Main;
  std::vector<Record> More;
  TreeOnly Tree;
  TreeOnly NoTree{true};
  std::vector<TreeOnly> Trees{TreeOnly{}, TreeOnly{true}};
  engine::OrderedMap<int, std::shared_ptr<Part>> Sparse;
  // std::vector<bool> hands out proxies instead of real bool references, so a writer that binds
  // elements by reference needs to cope with it.
  std::vector<bool> Flags{true, false};
  std::deque<std::optional<int>> Maybe{1, std::nullopt};
  std::vector<std::vector<int>> Nested{{}, {1}};
  // Its one member is null by default, so with nulls omitted the object has nothing left to print.
  struct Hollow {
    std::shared_ptr<Part> Only;
    void describe(engine::Fields& f) { f("Only", Only); }
  } Empty;
  engine::Json Raw = engine::Json::parse(R"({"x":null,"y":[null,{}]})");
  void describe(engine::Fields& f) {
    f("Main", Main)("More", More)("Tree", Tree)("NoTree", NoTree)("Trees", Trees)("Sparse", Sparse);
    f("Flags", Flags)("Maybe", Maybe)("Nested", Nested)("Empty", Empty)("Raw", Raw);
  }
};

// The text written while describe() runs equals the text of the tree it used to build, in every
// layout, with and without null members.
TEST(Json, DirectTextMatchesTheBuiltTree) {
  Mixed m;
  m.Main = Filled();
  // A default record beside a filled one puts empty and set optional members in the same list.
  m.More = {Record{}, Filled()};
  m.Sparse[3] = std::make_shared<Part>(Part{1, 0.25f, "p"});
  m.Sparse[4] = nullptr;
  const engine::JsonWriteOptions layouts[] = {{-1, false}, {-1, true}, {2, false}, {2, true}, {0, true}, {4, false}};
  for (const auto& o : layouts) {
    SCOPED_TRACE(testing::Message() << "indent " << o.indent << " omitNull " << o.omitNull);
    // Both sides get the same options, so a difference can only come from how the text is
    // produced.
    EXPECT_EQ(engine::WriteJsonText(m, o), engine::DumpJson(engine::WriteJson(m, o), o));
    EXPECT_EQ(engine::WriteJsonText(Mixed::Hollow{}, o), engine::DumpJson(engine::WriteJson(Mixed::Hollow{}, o), o));
    EXPECT_EQ(engine::WriteJsonText(std::vector<int>{}, o), "[]");
  }
}

// Floats print from their own shortest text; that must equal the double the tree stores.
TEST(Json, DirectFloatTextMatchesTheTreeForAnyBits) {
  // The seed is fixed and unsigned arithmetic wraps, so each run tests the same bit patterns. With
  // this odd increment and a multiplier one above a multiple of 4, no pattern repeats within 2^32
  // steps. The patterns can include NaNs, infinities and denormals.
  uint32_t bits = 0x9E3779B9u;
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    float f = 0;
    // Copying the bytes reinterprets the bits as a float without breaking the aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    // The counter rises only on a mismatch, and just the first four are reported in detail; the
    // rest are still counted for the final check.
    if (engine::WriteJsonText(f) != engine::DumpJson(engine::WriteJson(f)) && ++mismatches < 5) {
      ADD_FAILURE() << "bits " << std::hex << bits;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Two pairs of names differ only in case, so a lookup that ignores case has more than one
// candidate.
enum class Many : int { Alpha = 0, alpha = 1, Beta = 2, BETA = 3, Gamma = 4 };
ENGINE_ENUM(Many, Name, Alpha, alpha, Beta, BETA, Gamma)

TEST(Json, EnumNamesAreFoundExactlyFirstThenIgnoringCase) {
  struct Case {
    const char* name;
    std::optional<Many> exact;
    std::optional<Many> anyCase;
  };
  // An exact match wins, so "alpha" finds alpha although Alpha is declared earlier. Without one,
  // the first declared name is taken: "ALPHA" gives Alpha and "beta" gives Beta. A mere prefix
  // such as "Gamm" matches nothing.
  const Case cases[] = {
      {"Alpha", Many::Alpha, Many::Alpha},  {"alpha", Many::alpha, Many::alpha}, {"ALPHA", std::nullopt, Many::Alpha},
      {"BETA", Many::BETA, Many::BETA},     {"beta", std::nullopt, Many::Beta},  {"gamma", std::nullopt, Many::Gamma},
      {"Gamm", std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::EnumFromName<Many>(c.name), c.exact) << c.name;
    EXPECT_EQ(engine::EnumFromNameIgnoreCase<Many>(c.name), c.anyCase) << c.name;
  }
  // Also requires the lookup to work at compile time.
  static_assert(engine::EnumFromName<Many>("Gamma") == Many::Gamma);
}

}  // namespace jt

namespace jt {

// The fast parser accepts exactly what nlohmann's parser accepts, builds the same tree, and
// leaves every error message to it.
TEST(Json, FastParseAgreesWithTheReferenceParser) {
  // 256 nested lists are the deepest accepted text and 257 the first refused.
  const std::string nested256 = std::string(256, '[') + std::string(256, ']');
  const std::string nested257 = std::string(257, '[') + std::string(257, ']');
  // The case ending in \0 gives its length of 8 explicitly, because a plain literal would stop
  // before the zero byte and test a valid document.
  const std::string cases[] = {
      R"({"a":1,"b":[true,false,null],"c":{"d":-2,"e":0.5,"f":"x"}})",
      R"({"k":1,"other":2,"k":3})",  // a repeated key keeps its place and takes the last value
      R"([18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])",
      R"([0, -0, 1e3, 1E-3, -0.0, 123456789012345678901234567890])",
      R"("\u00e9\ud83d\ude00\n\"")",
      "\xEF\xBB\xBF{\"bom\":1}",
      R"("\ud800")",
      R"("\udc00")",
      "\"tab\there\"",
      "\"\xC3\x28\"",
      std::string("{\"a\":1}\0", 8),
      " [1] ",
      "[1] [2]",
      "1e400",
      "{\"a\":1,}",
      "-",
      "01",
      "true",
      "",
      nested256,
      nested257,
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    std::string fastError, slowError;
    const std::optional<engine::Json> fast = engine::ParseJson(text, &fastError);
    std::optional<engine::Json> slow;
    try {
      // nested257 is kept from nlohmann's parser, as the depth limit is the engine's own rule.
      // Slow then stays empty and the expected message is supplied by hand below.
      if (text.size() < 300 || text == nested256) slow = engine::Json::parse(text);
    } catch (const std::exception& e) {
      slowError = std::string("invalid JSON: ") + e.what();
    }
    if (text == nested257) slowError = "invalid JSON: nesting too deep";
    ASSERT_EQ(fast.has_value(), slow.has_value());
    if (fast) {
      // The dumped text also shows member order and number formatting, which complements the
      // comparison of the trees.
      EXPECT_EQ(engine::DumpJson(*fast), engine::DumpJson(*slow));
      EXPECT_EQ(*fast, *slow);
    } else {
      EXPECT_EQ(fastError, slowError);
    }
  }
  const std::optional<engine::Json> repeated = engine::ParseJson(R"({"k":1,"other":2,"k":3})");
  ASSERT_TRUE(repeated);
  // The repeated k stays ahead of "other", where it first appeared, but holds the last value.
  EXPECT_EQ(engine::DumpJson(*repeated), R"({"k":3,"other":2})");
}

}  // namespace jt

namespace jt {

// Combines free-form JSON, a described record, a map and a list, because repeated keys are treated
// differently in each.
struct Loose {
  engine::Json Any;
  Record Rec;
  engine::OrderedMap<std::string, Part> Named;
  std::vector<Part> List;
  void describe(engine::Fields& f) { f("Any", Any)("Rec", Rec)("Named", Named)("List", List); }
};

// Reading from the parsed document gives what the tree gives, repeated keys and failures included;
// `onDocument` says whether the document's own read takes the text.
TEST(Json, DocumentReadAgreesWithTheTree) {
  struct Case {
    std::string text;
    bool onDocument;
  };
  // Repeated keys are taken in free JSON, maps and unknown members, but a repeated member of a
  // described record makes the document read decline. The bracket rows probe the limit of 256: the
  // outer object is one level, so 255 lists fit and 256 do not; an inner {} counts as a level,
  // while the number 1 does not.
  const Case cases[] = {
      {R"({"Any": {"k": 1, "o": [{"x": 1, "y": 0, "x": 2}], "k": 3}, "Rec": {"Amount": 4}})", true},
      {R"({"Any": [1, -2, 18446744073709551615, 0.5, "t", true, false, null, {}, []]})", true},
      {R"({"Named": {"a": {"Count": 1}, "b": {"Count": 2}, "a": {"Label": "x"}}})", true},
      {R"({"Named": {"a": {"Count": "one"}, "b": {}, "a": {"Count": 3}}})", false},
      {R"({"Rec": {"Amount": 4, "Ratio": 0.25, "Amount": 5}})", false},
      {R"({"List": [{"Count": 1}, {"Count": 2, "Label": "a", "Count": 3}]})", false},
      {R"({"Rec": {"Main": {"Count": 1, "Speed": 2, "Label": "m"}, "Extra": null, "Values": [1, 2]}})", true},
      {R"({"Rec": {"Tint": "green", "Wallet": {"Blue": 1, "1": 2}, "ByIndex": {"-3": "x"}}})", true},
      {R"({"Rec": {"Tint": "Purple"}})", false},
      {R"({"List": [{"Count": 1}, null]})", false},
      {R"({"Rec": {"When": "2026-12-26T05:18:27Z", "Note": "n"}, "Unknown": {"a": 1, "a": 2}})", true},
      {R"({"Rec": {"Version": 3, "Amount": 1, "Ratio": 1, "Enabled": true, "Tint": 2, "Last": 9, "Level": "High",
                   "When": "2026-01-01T00:00:00Z", "Main": {}, "Extra": {}, "Values": null, "Parts": [],
                   "Wallet": {}, "ByIndex": {}, "ByName": {"q": 1}, "Note": null, "More": 1}})",
       true},
      {R"({"Rec": [], "Named": {}})", false},
      {"[]", false},
      {R"({"Any": )" + std::string(255, '[') + std::string(255, ']') + "}", true},
      {R"({"Any": )" + std::string(256, '[') + std::string(256, ']') + "}", false},
      {R"({"Any": )" + std::string(254, '[') + "{}" + std::string(254, ']') + "}", true},
      {R"({"Any": )" + std::string(255, '[') + "{}" + std::string(255, ']') + "}", false},
      {R"({"Any": )" + std::string(255, '[') + "1" + std::string(255, ']') + "}", true},
      {R"({"Any": )" + std::string(256, '[') + "1" + std::string(256, ']') + "}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    Loose start;
    // These values differ from the defaults, so both a wrongly reset member and a partly applied
    // failure become visible.
    start.Rec.Amount = 99;
    start.List = {Part{7, 7.0f, "seven"}};
    Loose viaTree = start;
    Loose direct = start;
    std::string treeError;
    std::string directError;
    const bool treeOk = engine::ReadJsonText(c.text, viaTree, &treeError);
    // The direct read must match the tree read in result, message and final contents even where
    // the document read declines, as with the repeated Amount.
    EXPECT_EQ(engine::ReadJsonTextDirect(c.text, direct, &directError), treeOk);
    EXPECT_EQ(directError, treeError);
    EXPECT_EQ(engine::WriteJsonText(direct), engine::WriteJsonText(viaTree));
    Loose onDocument = start;
    EXPECT_EQ(engine::json_detail::ReadFromDocument(c.text, onDocument), c.onDocument);
    // Loose has no equality operator, so the written texts are compared. After declining, the
    // document read must have left its target exactly as it started.
    EXPECT_EQ(engine::WriteJsonText(onDocument),
              c.onDocument ? engine::WriteJsonText(viaTree) : engine::WriteJsonText(start));
  }
}

}  // namespace jt

namespace jt {

// Byte by byte, as texts were escaped before the word-at-a-time scan.
std::string ReferenceEscape(const std::string& s) {
  std::string out = "\"";
  // Viewing the bytes as unsigned keeps those from 0x80 up positive, so the range tests below work
  // even where char is signed.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      out += '\\';
      // The position in the list of control characters selects the letter: a newline is at index
      // 2, which gives 'n'.
      out += "bfnrt"[std::string_view("\b\f\n\r\t").find(static_cast<char>(c))];
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // The lead byte sets the sequence length. C0, C1, bytes above F4 and stray continuation
      // bytes give 0, which marks them invalid.
      std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
      // Keeps the payload bits of the lead byte. For C3 A9 that is 3, and the loop then forms (3
      // << 6) | 0x29 = 0xE9.
      uint32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
      // The length check comes first so that the loop does not read past the end when a sequence
      // is cut off.
      bool valid = len != 0 && i + len <= s.size();
      for (std::size_t k = 1; valid && k < len; ++k) {
        valid = (p[i + k] & 0xC0) == 0x80;
        cp = (cp << 6) | (p[i + k] & 0x3F);
      }
      // Rejects three-byte forms of values that fit in two bytes, and surrogates. Two-byte forms
      // need no such test because lead bytes start at C2.
      if (valid && len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
      if (valid && len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) valid = false;
      if (valid) {
        out.append(s, i, len);
        i += len;
      } else {
        // Advances by one byte only, so the bytes after a bad lead are judged afresh and may begin
        // a valid sequence.
        out += "\xEF\xBF\xBD";
        ++i;
      }
      // This branch has already moved i, so the shared increment below must be skipped.
      continue;
    }
    ++i;
  }
  return out + "\"";
}

// Texts of every length up to a few words, drawn mostly from plain letters with an odd byte among
// them at any place, escape as they did byte by byte; as member names too, at every depth.
TEST(Json, TextsEscapeAsTheyDidByteByByte) {
  uint32_t state = 12345;
  const auto next = [&] { return state = state * 1664525u + 1013904223u; };
  // The text has 18 characters; the length of 19 takes in the literal's terminating zero, so a NUL
  // byte is among the odd ones.
  const std::string odd = std::string("\"\\\x01\x1F\x7F\x80\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\n ", 19);
  for (int round = 0; round < 20000; ++round) {
    std::string s(next() % 40, 'a');
    for (char& c : s) c = static_cast<char>('a' + next() % 26);
    // Replaces up to two bytes at random places, which often splits a multi-byte sequence and so
    // covers invalid UTF-8 too. The empty check also prevents a modulo by zero.
    for (uint32_t k = next() % 3; k > 0 && !s.empty(); --k) s[next() % s.size()] = odd[next() % odd.size()];
    ASSERT_EQ(engine::WriteJsonText(s), ReferenceEscape(s)) << round;
  }
  std::map<std::string, std::map<std::string, int>> nested;
  // Long names, names that need escaping and names in UTF-8 stand at both levels, since keys are
  // escaped just as values are.
  nested[std::string(70, 'k')]["a\"b"] = 1;
  nested["plain"][std::string(80, 'x')] = 2;
  nested["\xC3\xA9t\xC3\xA9"]["\x01"] = 3;
  // The indents of 40 and 90 give long runs of spaces, 180 at the second level for the latter, to
  // cover padding well beyond usual widths.
  for (int indent : {-1, 0, 2, 40, 90}) {
    const engine::JsonWriteOptions o{indent, false};
    EXPECT_EQ(engine::WriteJsonText(nested, o), engine::DumpJson(engine::WriteJson(nested, o), o)) << indent;
  }
}

}  // namespace jt

/*
 * Checks the texts made for amounts and durations, and the shuffling of lists. The formatting
 * tests run tables of input and exact expected text, with most of the rows at rounding and unit
 * boundaries. The shuffle draws from a shared random generator, so its tests set the seed first to
 * give the same run each time.
 */
#include "content/korvel_utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/data/random.h"

namespace korvel {
namespace {

struct NumberCase {
  double number;
  bool round;
  const char* expected;
};

// With rounding on, amounts from 10000 up are divided by thousands and cut to three significant
// digits, so 1234567 becomes 1.23M. The limit is tested before rounding: 9999.7 prints as 10000,
// not 10k. Other rounded amounts pass through a 64-bit integer, which is why -1e30 ends at the
// lowest such value.
TEST(KorvelUtilityTest, FormatNumber) {
  const NumberCase cases[] = {
      {15000, true, "15k"},
      {999999, true, "1000k"},  // degree taken before rounding
      {1234567, true, "1.23M"},
      {10000, true, "10k"},
      {9999, true, "9999"},
      {12.3456, false, "12.35"},
      {12.3456, true, "12"},
      {0.5, false, "0.5"},
      {12345.6, false, "12345.6"},  // an unrounded fraction is never shortened
      {9999.7, true, "10000"},
      {2.5, true, "2"},  // halves to even
      {3.5, true, "4"},
      {-5, true, "-5"},
      {-20000, true, "-20000"},  // negative amounts are never shortened
      {-20000, false, "-20000"},
      {-3000000000.0, true, "-3000000000"},  // beyond 32 bits
      {-9223372036854775807.0, true, "-9223372036854775808"},
      {-1e30, true, "-9223372036854775808"},  // saturates
      {9223372036854775807.0, true, "9.22E"},
      {2e24, true, "2Y"},
      {0, true, "0"},
      {0, false, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KorvelUtility::FormatNumber(c.number, c.round), c.expected) << c.number << " round=" << c.round;
  }
}

struct HumanizeCase {
  double d;
  const char* format;
  const char* expected;
};

// Units also go below one, so 0.5 becomes 500m. Unlike FormatNumber, negative amounts are scaled
// too. An empty format keeps three significant digits, while F1 asks for one decimal.
TEST(KorvelUtilityTest, HumanizeNumber) {
  const HumanizeCase cases[] = {
      {0.5, "", "500m"},
      {5, "", "5"},
      {15000, "", "15k"},
      {1234567, "", "1.23M"},
      {0.000002, "", "2\u03bc"},
      {-15000, "", "-15k"},
      {1.5e27, "", "1500Y"},  // past the last unit the number grows
      {0, "", "0"},
      {1500, "F1", "1.5k"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KorvelUtility::HumanizeNumber(c.d, false, c.format), c.expected) << c.d;
    // The long-units flag makes no difference to the text in these cases.
    EXPECT_EQ(KorvelUtility::HumanizeNumber(c.d, true, c.format), c.expected) << c.d << " longUnits";
  }
}

struct TimeCase {
  double seconds;
  bool noHours;
  bool showDays;
  const char* expected;
};

// noHours hides the hours only while they are zero, and a nonzero day count is shown even without
// showDays. 90061 seconds is 86400 + 3600 + 60 + 1, hence 01d 01:01:01. After rounding to
// milliseconds the rest is cut off: 59.9994 becomes 59.999 and shows 59.
TEST(KorvelUtilityTest, FormatSecondsToTimeString) {
  const TimeCase cases[] = {
      {75, true, false, "01:15"},           {75, false, false, "00:01:15"},
      {75, false, true, "00d 00:01:15"},    {75, true, true, "00d 00:01:15"},       // showDays wins
      {90061, false, true, "01d 01:01:01"}, {90061, false, false, "01d 01:01:01"},  // days kept
      {3725, true, false, "01:02:05"},      {3700, true, false, "01:01:40"},        // hours kept
      {90 * 60, true, false, "01:30:00"},   {90061, true, false, "01d 01:01:01"},
      {59.9996, false, false, "00:01:00"},  // rounded to milliseconds first
      {59.9994, false, false, "00:00:59"},  {100 * 86400.0, false, true, "100d 00:00:00"},
      {-75, false, false, "-00:01:15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KorvelUtility::FormatSecondsToTimeString(c.seconds, c.noHours, c.showDays), c.expected)
        << c.seconds << " noHours=" << c.noHours << " showDays=" << c.showDays;
  }
}

TEST(KorvelUtilityTest, NonFiniteValuesHaveTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(KorvelUtility::FormatNumber(nan, true), "NaN");
  EXPECT_EQ(KorvelUtility::FormatNumber(inf, true), "Infinity");
  EXPECT_EQ(KorvelUtility::HumanizeNumber(-inf, false, ""), "-Infinity");
  // A duration has no text for NaN and shows as zero time instead.
  EXPECT_EQ(KorvelUtility::FormatSecondsToTimeString(nan, false, false), "00:00:00");
}

TEST(KorvelUtilityTest, ShuffleOfTwoSwapsAboutHalfTheTime) {
  engine::SeedSharedRandom(1234);
  int swapped = 0;
  const int runs = 2000;
  for (int i = 0; i < runs; ++i) {
    std::vector<int> list{1, 2};
    IListExtensions::Shuffle(list);
    if (list[0] == 2) ++swapped;
  }
  // About 1000 swaps are expected with a spread near 22, so the limits of 800 and 1200 leave wide
  // room for another seed or generator. A shuffle that never swaps, or does so on each run, lands
  // at 0 or 2000 and fails.
  EXPECT_GT(swapped, runs * 2 / 5);
  EXPECT_LT(swapped, runs * 3 / 5);
}

TEST(KorvelUtilityTest, ShuffleKeepsTheElements) {
  engine::SeedSharedRandom(7);
  std::vector<int> empty;
  // Empty and one-element lists have nothing to swap and must come through without an index
  // outside the list.
  IListExtensions::Shuffle(empty);
  std::vector<int> one{5};
  IListExtensions::Shuffle(one);
  EXPECT_EQ(one, std::vector<int>{5});
  std::vector<int> many{1, 2, 3, 4, 5, 6, 7, 8};
  IListExtensions::Shuffle(many);
  // The new order depends on the generator, so sorting leaves just the question whether an element
  // was lost or doubled.
  std::sort(many.begin(), many.end());
  EXPECT_EQ(many, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace korvel

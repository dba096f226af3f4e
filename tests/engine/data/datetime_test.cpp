/*
 * Checks calendar times and time spans, both held as whole ticks of which ten million make a
 * second. Text is parsed and printed again, so the two directions check each other, and tick
 * counts are compared as well to catch errors that would cancel out. Parsing bad text gives an
 * empty optional, while arithmetic that leaves the range stops at its end. The last test also
 * sends a span through JSON.
 */
#include "engine/data/datetime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/data/json.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

TEST(DateTime, IsoTextRoundTrips) {
  struct Case {
    const char* text;
    int64_t ticksAfterSecond;
    DateTimeKind kind;
  };
  // The fraction fills seven digits from the left, so .12 is 1'200'000 ticks, not 12. Printing
  // drops trailing zeros, and the Z appears only for Utc, which lets each text come back
  // unchanged.
  const Case cases[] = {
      {"2026-12-26T05:18:27Z", 0, DateTimeKind::Utc},
      {"2026-12-26T05:18:27.1Z", 1'000'000, DateTimeKind::Utc},
      {"2026-12-26T05:18:27.12Z", 1'200'000, DateTimeKind::Utc},
      {"2026-12-26T05:18:27.123Z", 1'230'000, DateTimeKind::Utc},
      {"2026-12-26T05:18:27.1234Z", 1'234'000, DateTimeKind::Utc},
      {"2026-12-26T05:18:27.12345Z", 1'234'500, DateTimeKind::Utc},
      {"2026-12-26T05:18:27.123456Z", 1'234'560, DateTimeKind::Utc},
      {"2026-12-26T05:18:27.1234567Z", 1'234'567, DateTimeKind::Utc},
      {"2026-12-26T05:18:27.0000001Z", 1, DateTimeKind::Utc},
      {"2026-12-26T05:18:27.5", 5'000'000, DateTimeKind::Unspecified},
      {"2026-12-26T05:18:27", 0, DateTimeKind::Unspecified},
  };
  const DateTime base = *DateTime::FromParts(2026, 12, 26, 5, 18, 27);
  for (const auto& c : cases) {
    auto parsed = DateTime::ParseIso8601(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->Ticks(), base.Ticks() + c.ticksAfterSecond) << c.text;
    EXPECT_EQ(parsed->Kind(), c.kind) << c.text;
    EXPECT_EQ(parsed->ToIso8601(), c.text);
  }
}

TEST(DateTime, MinimumAndMaximum) {
  EXPECT_EQ(DateTime::MinValue().Ticks(), 0);
  EXPECT_EQ(DateTime::MinValue().ToIso8601(), "0001-01-01T00:00:00");
  EXPECT_EQ(DateTime().ToIso8601(), "0001-01-01T00:00:00");
  EXPECT_EQ(DateTime::MaxValue().ToIso8601(), "9999-12-31T23:59:59.9999999");
  EXPECT_EQ(DateTime::ParseIso8601("0001-01-01T00:00:00")->Ticks(), 0);
  EXPECT_EQ(DateTime::ParseIso8601("9999-12-31T23:59:59.9999999")->Ticks(), DateTime::kMaxTicks);
  // Arithmetic clamps instead of leaving the calendar.
  EXPECT_EQ((DateTime::MinValue() - TimeSpan::FromSeconds(1)).Ticks(), 0);
  EXPECT_EQ((DateTime::MaxValue() + TimeSpan::FromDays(1)).Ticks(), DateTime::kMaxTicks);
  // The two tick counts add up to more than an int64_t holds, so the clamp can't rely on a plain
  // sum being compared afterwards.
  EXPECT_EQ((DateTime::MaxValue() + TimeSpan::MaxValue()).Ticks(), DateTime::kMaxTicks);
}

TEST(DateTime, OffsetsConvertToUtc) {
  struct Case {
    const char* text;
    const char* utc;
  };
  // The offset is subtracted: 01:30 at +02:00 is 23:30 the day before, which is the 28th in 2026
  // but the 29th in the leap year 2024. A negative offset adds, here carrying into the next year.
  const Case cases[] = {
      {"2026-03-01T01:30:00+02:00", "2026-02-28T23:30:00Z"},       {"2024-03-01T01:30:00+0200", "2024-02-29T23:30:00Z"},
      {"2026-12-31T23:00:00-01:30", "2027-01-01T00:30:00Z"},       {"2026-06-01T12:00:00+05", "2026-06-01T07:00:00Z"},
      {"2026-06-01T12:00:00.25+00:00", "2026-06-01T12:00:00.25Z"},
  };
  for (const auto& c : cases) {
    auto parsed = DateTime::ParseIso8601(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->ToIso8601(), c.utc) << c.text;
  }
}

TEST(DateTime, OtherAcceptedForms) {
  // Time parts left out count as zero, and without a zone the result prints no Z.
  EXPECT_EQ(DateTime::ParseIso8601("2026-05-04")->ToIso8601(), "2026-05-04T00:00:00");
  EXPECT_EQ(DateTime::ParseIso8601("2026-05-04T10:11")->ToIso8601(), "2026-05-04T10:11:00");
  // Digits past the seventh are truncated.
  EXPECT_EQ(DateTime::ParseIso8601("2026-05-04T10:11:12.123456789Z")->ToIso8601(), "2026-05-04T10:11:12.1234567Z");
}

TEST(DateTime, InvalidTextsAreRejected) {
  // The last two are valid local times whose UTC instant falls outside the calendar, half an hour
  // before its start or after its end. Parsing rejects them where arithmetic would clamp.
  const char* cases[] = {"",
                         "yesterday",
                         "2026-13-01T00:00:00",
                         "2026-02-29T00:00:00",
                         "2100-02-29T00:00:00",
                         "2026-04-31T00:00:00",
                         "0000-12-31T00:00:00",
                         "2026-01-01T24:00:00",
                         "2026-01-01T23:60:00",
                         "2026-01-01T23:59:60",
                         "2026-01-01T23:59:59.",
                         "2026-01-01T23:59:59Zx",
                         "2026-01-01 23:59:59",
                         "26-01-01T00:00:00",
                         "2026-1-01T00:00:00",
                         "2026-01-01T00:00:00+2",
                         "2026-01-01T00:00:00+15:00",
                         "0001-01-01T00:30:00+01:00",
                         "9999-12-31T23:30:00-01:00"};
  for (const char* text : cases) EXPECT_FALSE(DateTime::ParseIso8601(text).has_value()) << text;
  // 2000 is divisible by 400 and so a leap year; 2100, rejected above, is not.
  EXPECT_TRUE(DateTime::ParseIso8601("2000-02-29T00:00:00").has_value());
}

TEST(DateTime, CalendarPartsAndArithmetic) {
  DateTime t = *DateTime::FromParts(2024, 2, 29, 23, 59, 58, 250, DateTimeKind::Utc);
  EXPECT_EQ(t.Year(), 2024);
  EXPECT_EQ(t.Month(), 2);
  EXPECT_EQ(t.Day(), 29);
  EXPECT_EQ(t.Hour(), 23);
  EXPECT_EQ(t.Minute(), 59);
  EXPECT_EQ(t.Second(), 58);
  EXPECT_EQ(t.Millisecond(), 250);
  // Days count from Sunday as 0.
  EXPECT_EQ(t.DayOfWeek(), 4);  // Thursday
  // 31 days of January plus 29.
  EXPECT_EQ(t.DayOfYear(), 60);
  DateTime later = t.AddSeconds(2.75);
  // 58.25 + 2.75 is 61 seconds, which carries through minute, hour, day and month. The fraction
  // comes out as zero and isn't printed.
  EXPECT_EQ(later.ToIso8601(), "2024-03-01T00:00:01Z");
  EXPECT_EQ((later - t).TotalSeconds(), 2.75);
  EXPECT_TRUE(t < later);
  // Equality is by instant; the kind does not take part.
  EXPECT_EQ(t.WithKind(DateTimeKind::Unspecified), t);
  EXPECT_FALSE(DateTime::FromParts(2023, 2, 29).has_value());
}

TEST(DateTime, UnixSeconds) {
  DateTime epoch = DateTime::FromUnixSeconds(0);
  EXPECT_EQ(epoch.ToIso8601(), "1970-01-01T00:00:00Z");
  EXPECT_EQ(epoch.Ticks(), DateTime::kUnixEpochTicks);
  // A half is exact in a double, so no rounding blurs the comparisons below.
  DateTime t = DateTime::FromUnixSeconds(1798262307.5);
  EXPECT_EQ(t.ToIso8601(), "2026-12-26T05:18:27.5Z");
  EXPECT_DOUBLE_EQ(t.ToUnixSeconds(), 1798262307.5);
  // This is -1.5 milliseconds; cutting off the fraction would give -1.
  EXPECT_EQ(DateTime::FromUnixSeconds(-0.0015).ToUnixMilliseconds(), -2);
  DateTime now = engine::SystemUtcNow();
  // The clock differs on each run, so only its kind and a plausible year can be checked.
  EXPECT_TRUE(now.IsUtc());
  EXPECT_GT(now.Year(), 2020);
}

TEST(TimeSpan, ConversionsRoundToTicksAndSaturate) {
  EXPECT_EQ(TimeSpan::FromSeconds(1.5).Ticks(), 15'000'000);
  EXPECT_EQ(TimeSpan::FromSeconds(0.00000005).Ticks(), 1);  // half a tick rounds away from zero
  EXPECT_EQ(TimeSpan::FromMilliseconds(-2.5).Ticks(), -25'000);
  EXPECT_EQ(TimeSpan::FromMinutes(1).Ticks(), TimeSpan::kTicksPerMinute);
  EXPECT_EQ(TimeSpan::FromHours(2).TotalMinutes(), 120.0);
  EXPECT_EQ(TimeSpan::FromDays(1).TotalHours(), 24.0);
  // NaN has no nearest tick and becomes zero. Values too large for int64_t must be caught before
  // the cast, which is undefined for them in C++.
  EXPECT_EQ(TimeSpan::FromSeconds(std::numeric_limits<double>::quiet_NaN()).Ticks(), 0);
  EXPECT_EQ(TimeSpan::FromSeconds(1e300).Ticks(), INT64_MAX);
  EXPECT_EQ(TimeSpan::FromSeconds(-std::numeric_limits<double>::infinity()).Ticks(), INT64_MIN);
  EXPECT_EQ((TimeSpan::MaxValue() + TimeSpan(1)).Ticks(), INT64_MAX);
  // The lowest int64_t has no positive counterpart, so negating it stops at the maximum.
  EXPECT_EQ((-TimeSpan::MinValue()).Ticks(), INT64_MAX);
  // 90061.5 is 86400 + 3600 + 60 + 1 + 0.5, so each part is one unit. Every part carries the sign
  // of the whole span.
  TimeSpan s = TimeSpan::FromSeconds(-(90061.5));
  EXPECT_EQ(s.Days(), -1);
  EXPECT_EQ(s.Hours(), -1);
  EXPECT_EQ(s.Minutes(), -1);
  EXPECT_EQ(s.Seconds(), -1);
  EXPECT_EQ(s.Milliseconds(), -500);
}

TEST(TimeSpan, TextForm) {
  struct Case {
    int64_t ticks;
    const char* text;
  };
  // Days appear only when there are some, and a fraction that isn't zero keeps all seven digits.
  // The lowest value ends in 5808, one tick beyond the largest positive count, so its text can't
  // be read as a positive int64_t and then negated.
  const Case cases[] = {
      {0, "00:00:00"},
      {15'000'000, "00:00:01.5000000"},
      {TimeSpan::kTicksPerDay + 2 * TimeSpan::kTicksPerHour + 3 * TimeSpan::kTicksPerMinute +
           4 * TimeSpan::kTicksPerSecond + 1,
       "1.02:03:04.0000001"},
      {-TimeSpan::kTicksPerHour, "-01:00:00"},
      {INT64_MAX, "10675199.02:48:05.4775807"},
      {INT64_MIN, "-10675199.02:48:05.4775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeSpan(c.ticks).ToString(), c.text);
    auto parsed = TimeSpan::Parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->Ticks(), c.ticks) << c.text;
  }
  // A lone number means days, and two fields mean hours and minutes, not minutes and seconds.
  EXPECT_EQ(TimeSpan::Parse("3")->Ticks(), 3 * TimeSpan::kTicksPerDay);
  EXPECT_EQ(TimeSpan::Parse("1:30")->Ticks(), 90 * TimeSpan::kTicksPerMinute);
  EXPECT_EQ(TimeSpan::Parse("00:00:00.25")->Ticks(), 2'500'000);
  // Hours stop at 23 and minutes at 59, days need a dot and a time after them, and an hour count
  // too big to be valid is refused rather than saturated.
  for (const char* bad : {"", "-", "1:60", "24:00:00", "1:2:3:4", "a", "00:00:00.", "1.2", "99999999999999:00"}) {
    EXPECT_FALSE(TimeSpan::Parse(bad).has_value()) << bad;
  }
  // One hour, two minutes and 3.25 seconds, so several fields and a fraction have to survive the
  // trip.
  TimeSpan in = TimeSpan::FromSeconds(3723.25);
  TimeSpan out;
  ASSERT_TRUE(engine::ReadJsonText(engine::WriteJsonText(in), out));
  EXPECT_EQ(out, in);
}

}  // namespace

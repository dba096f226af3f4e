#pragma once
// Calendar date-times and durations counted in ticks of 100 ns.
// DateTime counts from 0001-01-01T00:00:00 (proleptic Gregorian calendar).
// Arithmetic clamps to the representable range instead of overflowing.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class TimeSpan {
 public:
  static constexpr int64_t kTicksPerMillisecond = 10'000;
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
  static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
  static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}

  static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }
  // Fractions round to the nearest tick; NaN gives zero, out-of-range values saturate.
  static TimeSpan FromSeconds(double seconds);
  static TimeSpan FromMilliseconds(double ms);
  static TimeSpan FromMinutes(double minutes);
  static TimeSpan FromHours(double hours);
  static TimeSpan FromDays(double days);
  static constexpr TimeSpan Zero() { return TimeSpan(0); }
  static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }
  static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }

  constexpr int64_t Ticks() const { return ticks_; }
  double TotalSeconds() const { return static_cast<double>(ticks_) / kTicksPerSecond; }
  double TotalMilliseconds() const { return static_cast<double>(ticks_) / kTicksPerMillisecond; }
  double TotalMinutes() const { return static_cast<double>(ticks_) / kTicksPerMinute; }
  double TotalHours() const { return static_cast<double>(ticks_) / kTicksPerHour; }
  double TotalDays() const { return static_cast<double>(ticks_) / kTicksPerDay; }

  // Components (truncated toward zero, signed like the span).
  constexpr int Days() const { return static_cast<int>(ticks_ / kTicksPerDay); }
  constexpr int Hours() const { return static_cast<int>((ticks_ / kTicksPerHour) % 24); }
  constexpr int Minutes() const { return static_cast<int>((ticks_ / kTicksPerMinute) % 60); }
  constexpr int Seconds() const { return static_cast<int>((ticks_ / kTicksPerSecond) % 60); }
  constexpr int Milliseconds() const { return static_cast<int>((ticks_ / kTicksPerMillisecond) % 1000); }

  TimeSpan operator+(TimeSpan o) const;
  TimeSpan operator-(TimeSpan o) const;
  TimeSpan operator-() const;
  TimeSpan& operator+=(TimeSpan o) { return *this = *this + o; }
  TimeSpan& operator-=(TimeSpan o) { return *this = *this - o; }

  constexpr auto operator<=>(const TimeSpan&) const = default;

  // "[-][d.]hh:mm:ss[.fffffff]", the constant form also used in JSON.
  std::string ToString() const;
  static std::optional<TimeSpan> Parse(std::string_view text);

 private:
  int64_t ticks_ = 0;
};

enum class DateTimeKind { Unspecified, Utc };

class DateTime {
 public:
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999LL;  // 9999-12-31T23:59:59.9999999
  static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000LL;

  constexpr DateTime() = default;
  constexpr explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
      : ticks_(ticks < 0 ? 0 : (ticks > kMaxTicks ? kMaxTicks : ticks)), kind_(kind) {}

  // Null when a part is out of range (month 1-12, day of that month, 0-23, 0-59, 0-59, ms 0-999).
  static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                           int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

  static constexpr DateTime MinValue() { return DateTime(0, DateTimeKind::Unspecified); }
  static constexpr DateTime MaxValue() { return DateTime(kMaxTicks, DateTimeKind::Unspecified); }

  constexpr int64_t Ticks() const { return ticks_; }
  constexpr DateTimeKind Kind() const { return kind_; }
  constexpr bool IsUtc() const { return kind_ == DateTimeKind::Utc; }
  // Same instant count with another kind (no conversion).
  constexpr DateTime WithKind(DateTimeKind kind) const { return DateTime(ticks_, kind); }

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerHour) % 24); }
  int Minute() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerMinute) % 60); }
  int Second() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerSecond) % 60); }
  int Millisecond() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerMillisecond) % 1000); }
  int DayOfWeek() const;  // 0 = Sunday
  int DayOfYear() const;  // 1-based
  DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::kTicksPerDay, kind_); }
  TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::kTicksPerDay); }

  DateTime Add(TimeSpan span) const;
  DateTime AddTicks(int64_t ticks) const { return Add(TimeSpan(ticks)); }
  DateTime AddSeconds(double s) const { return Add(TimeSpan::FromSeconds(s)); }
  DateTime AddMilliseconds(double ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }
  DateTime AddMinutes(double m) const { return Add(TimeSpan::FromMinutes(m)); }
  DateTime AddHours(double h) const { return Add(TimeSpan::FromHours(h)); }
  DateTime AddDays(double d) const { return Add(TimeSpan::FromDays(d)); }

  DateTime operator+(TimeSpan s) const { return Add(s); }
  DateTime operator-(TimeSpan s) const { return Add(-s); }
  TimeSpan operator-(DateTime o) const { return TimeSpan(ticks_ - o.ticks_); }
  DateTime& operator+=(TimeSpan s) { return *this = Add(s); }
  DateTime& operator-=(TimeSpan s) { return *this = Add(-s); }

  // Instants compare by ticks; the kind is not part of equality.
  constexpr bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
  constexpr std::strong_ordering operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

  // "2026-12-26T05:18:27.1234567Z": fraction only when non-zero (trailing zeros
  // dropped), "Z" only for Utc.
  std::string ToIso8601() const;
  // Accepts "YYYY-MM-DD[Thh:mm[:ss[.fraction]]][Z|+hh:mm|-hh:mm|+hhmm|+hh]". Z gives
  // Utc, no suffix Unspecified, an offset is converted to Utc. Fractions beyond 7
  // digits are truncated. Null for anything else or out of range.
  static std::optional<DateTime> ParseIso8601(std::string_view text);

  static DateTime FromUnixSeconds(double seconds);  // Utc
  double ToUnixSeconds() const;
  int64_t ToUnixMilliseconds() const;

 private:
  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// The system clock now, Utc.
DateTime SystemUtcNow();

}  // namespace engine

/*
 * Turns dates, times and durations into counts of 100 ns ticks and back, and reads and writes them
 * as text. Calendar work goes through a day number relative to 1970-01-01, which a fixed shift
 * ties to the ticks counted from year 1. Both parsers walk the text with one small cursor, check
 * the ranges of the parts, and give null instead of a clamped value when the result does not fit.
 * Arithmetic saturates instead, and the DateTime constructor then clamps to its own narrower
 * range. The clock adds a process-wide atomic offset that can be changed while other threads read
 * it.
 */
#include "engine/data/datetime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/data/clock_offset.h"
#include "engine/data/numbers.h"

namespace engine {
namespace {

// The day functions count from 1970 and DateTime from year 1, so this is added on the way to ticks
// and subtracted on the way back. Times kTicksPerDay it equals DateTime::kUnixEpochTicks.
constexpr int64_t kDaysTo1970 = 719'162;  // days from 0001-01-01 to 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are taken to start on 1 March, so January and February belong to the year before and a
  // leap day falls at the very end, where it shifts no other month.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are moved down by 399 first to make it a
  // floor; yoe then stays in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0 and February month 11. The 153/5 slope reproduces the 31 and 30 day
  // pattern: 1 April has month 1, (153 + 2) / 5 = 31, so it is day 31 counted from 1 March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, through the same 400-year eras and March-based years.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days passed so far are taken out before dividing by 365. Day 1460 is a 29 February:
  // 1460 - 1 = 1459 gives year 3, where a plain division would already give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the previous March-based year, so they get their civil
  // year back here.
  y = static_cast<int>(yy + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; callers test it first.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Ticks of a valid calendar date and time of day.
int64_t TicksOf(int y, int mo, int d, int h, int mi, int s) {
  int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) + kDaysTo1970;
  return days * TimeSpan::kTicksPerDay + h * TimeSpan::kTicksPerHour + mi * TimeSpan::kTicksPerMinute +
         s * TimeSpan::kTicksPerSecond;
}

TimeSpan FromUnits(double value, double ticksPerUnit) {
  // NaN has no nearest tick, so it is settled before the rounding, which takes halves away from
  // zero: 2.5 ticks become 3 and -2.5 become -3.
  if (std::isnan(value)) return TimeSpan(0);
  return TimeSpan(FloatToInt64(std::round(value * ticksPerUnit)));
}

// Small cursor over the text being parsed.
struct Cursor {
  // Only a view: the parsed text must outlive the cursor.
  std::string_view s;
  std::size_t i = 0;
  bool done() const { return i >= s.size(); }
  // The '\0' at the end matches no digit or separator, so eat and digits fail there without a
  // bounds test of their own.
  char peek() const { return done() ? '\0' : s[i]; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i;
    return true;
  }
  // Exactly n digits.
  bool digits(int n, int& out) {
    // On failure the digits already read stay consumed and `out` is partial, so callers give up
    // instead of trying another form.
    out = 0;
    for (int k = 0; k < n; ++k) {
      char c = peek();
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
      ++i;
    }
    return true;
  }
};

}  // namespace

// ---- TimeSpan ------------------------------------------------------------------

TimeSpan TimeSpan::FromSeconds(double seconds) { return FromUnits(seconds, static_cast<double>(kTicksPerSecond)); }
TimeSpan TimeSpan::FromMilliseconds(double ms) { return FromUnits(ms, static_cast<double>(kTicksPerMillisecond)); }
TimeSpan TimeSpan::FromMinutes(double minutes) { return FromUnits(minutes, static_cast<double>(kTicksPerMinute)); }
TimeSpan TimeSpan::FromHours(double hours) { return FromUnits(hours, static_cast<double>(kTicksPerHour)); }
TimeSpan TimeSpan::FromDays(double days) { return FromUnits(days, static_cast<double>(kTicksPerDay)); }

TimeSpan TimeSpan::operator+(TimeSpan o) const { return TimeSpan(SatAdd(ticks_, o.ticks_)); }
TimeSpan TimeSpan::operator-(TimeSpan o) const { return TimeSpan(SatSub(ticks_, o.ticks_)); }
// Saturating, because the most negative count has no positive counterpart in 64 bits.
TimeSpan TimeSpan::operator-() const { return TimeSpan(SatSub(0, ticks_)); }

std::string TimeSpan::ToString() const {
  // Magnitude as unsigned so the most negative span prints too.
  uint64_t mag = ticks_ < 0 ? 0 - static_cast<uint64_t>(ticks_) : static_cast<uint64_t>(ticks_);
  const uint64_t days = mag / kTicksPerDay;
  const uint64_t rest = mag % kTicksPerDay;
  const unsigned h = static_cast<unsigned>(rest / kTicksPerHour);
  const unsigned m = static_cast<unsigned>(rest / kTicksPerMinute % 60);
  const unsigned s = static_cast<unsigned>(rest / kTicksPerSecond % 60);
  const unsigned f = static_cast<unsigned>(rest % kTicksPerSecond);
  char buf[64];
  int n = 0;
  if (ticks_ < 0) buf[n++] = '-';
  if (days > 0) n += std::snprintf(buf + n, sizeof(buf) - n, "%llu.", static_cast<unsigned long long>(days));
  n += std::snprintf(buf + n, sizeof(buf) - n, "%02u:%02u:%02u", h, m, s);
  // All seven digits are printed, trailing zeros too, unlike ToIso8601: 90061.5 seconds give
  // "1.01:01:01.5000000".
  if (f != 0) std::snprintf(buf + n, sizeof(buf) - n, ".%07u", f);
  return buf;
}

std::optional<TimeSpan> TimeSpan::Parse(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  Cursor c{text};
  const bool negative = c.eat('-');
  auto number = [&](uint64_t& out) {
    out = 0;
    std::size_t start = c.i;
    while (!c.done() && c.peek() >= '0' && c.peek() <= '9') {
      // Stops long digit runs before they can wrap: an accepted number stays below about 10^12,
      // small enough for the range checks further down.
      if (out > 100'000'000'000ULL) return false;
      out = out * 10 + static_cast<uint64_t>(c.peek() - '0');
      ++c.i;
    }
    return c.i > start;
  };
  uint64_t first = 0;
  if (!number(first)) return std::nullopt;
  uint64_t days = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
  // A lone number means days, but one followed by ':' means hours: "5" is five days, "5:00" five
  // hours.
  if (c.done()) {
    days = first;
  } else {
    if (c.eat('.')) {
      days = first;
      if (!number(hours)) return std::nullopt;
    } else {
      hours = first;
    }
    if (!c.eat(':') || !number(minutes)) return std::nullopt;
    if (c.eat(':')) {
      if (!number(seconds)) return std::nullopt;
      if (c.eat('.')) {
        int digits = 0;
        while (!c.done() && c.peek() >= '0' && c.peek() <= '9') {
          // Digits past the seventh are below one tick and are dropped. Shorter fractions are
          // padded below, so ".5" becomes 5000000 ticks.
          if (digits < 7) fraction = fraction * 10 + static_cast<uint64_t>(c.peek() - '0');
          ++digits;
          ++c.i;
        }
        if (digits == 0) return std::nullopt;
        for (int k = digits; k < 7; ++k) fraction *= 10;
      }
    }
    // Hours stop at 23 even without a day part, so "24:00" is refused and must be written
    // "1.00:00".
    if (!c.done() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  }
  // Checked before multiplying, so the sum below cannot wrap its unsigned type.
  const uint64_t maxDays = static_cast<uint64_t>(INT64_MAX / kTicksPerDay);
  if (days > maxDays) return std::nullopt;
  const uint64_t mag =
      days * kTicksPerDay + hours * kTicksPerHour + minutes * kTicksPerMinute + seconds * kTicksPerSecond + fraction;
  // The negative side reaches one tick further, which lets MinValue survive ToString and Parse.
  const uint64_t limit = static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0);
  if (mag > limit) return std::nullopt;
  return TimeSpan(negative ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag));
}

// ---- DateTime ------------------------------------------------------------------

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateTimeKind kind) {
  // The month is tested before DaysInMonth uses it; the order of these conditions matters.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
    return std::nullopt;
  }
  return DateTime(TicksOf(year, month, day, hour, minute, second) + millisecond * TimeSpan::kTicksPerMillisecond, kind);
}

int DateTime::Year() const {
  int y, m, d;
  // The constructor keeps ticks at zero or more, so this division is a true floor to the day.
  CivilFromDays(ticks_ / TimeSpan::kTicksPerDay - kDaysTo1970, y, m, d);
  return y;
}
int DateTime::Month() const {
  int y, m, d;
  CivilFromDays(ticks_ / TimeSpan::kTicksPerDay - kDaysTo1970, y, m, d);
  return m;
}
int DateTime::Day() const {
  int y, m, d;
  CivilFromDays(ticks_ / TimeSpan::kTicksPerDay - kDaysTo1970, y, m, d);
  return d;
}
// 0001-01-01 was a Monday.
int DateTime::DayOfWeek() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerDay + 1) % 7); }
int DateTime::DayOfYear() const {
  int y = Year();
  int64_t jan1 = (DaysFromCivil(y, 1, 1) + kDaysTo1970);
  return static_cast<int>(ticks_ / TimeSpan::kTicksPerDay - jan1 + 1);
}

// Clamped twice: SatAdd guards the 64-bit sum, then the constructor brings it into 0..kMaxTicks.
// The kind is kept.
DateTime DateTime::Add(TimeSpan span) const { return DateTime(SatAdd(ticks_, span.Ticks()), kind_); }

std::string DateTime::ToIso8601() const {
  int y, mo, d;
  CivilFromDays(ticks_ / TimeSpan::kTicksPerDay - kDaysTo1970, y, mo, d);
  char buf[48];
  int n = std::snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, Hour(), Minute(), Second());
  int fraction = static_cast<int>(ticks_ % TimeSpan::kTicksPerSecond);
  if (fraction != 0) {
    char frac[16];
    std::snprintf(frac, sizeof(frac), "%07d", fraction);
    // The fraction is non-zero here, so at least one digit remains: "5000000" shrinks to "5".
    int len = 7;
    while (len > 0 && frac[len - 1] == '0') --len;
    buf[n++] = '.';
    for (int k = 0; k < len; ++k) buf[n++] = frac[k];
  }
  if (kind_ == DateTimeKind::Utc) buf[n++] = 'Z';
  return std::string(buf, static_cast<std::size_t>(n));
}

std::optional<DateTime> DateTime::ParseIso8601(std::string_view text) {
  Cursor c{text};
  int y, mo, d;
  if (!c.digits(4, y) || !c.eat('-') || !c.digits(2, mo) || !c.eat('-') || !c.digits(2, d)) return std::nullopt;
  int h = 0, mi = 0, s = 0;
  int64_t fraction = 0;
  if (c.eat('T')) {
    if (!c.digits(2, h) || !c.eat(':') || !c.digits(2, mi)) return std::nullopt;
    if (c.eat(':')) {
      if (!c.digits(2, s)) return std::nullopt;
      if (c.eat('.') || c.eat(',')) {
        int digits = 0;
        while (!c.done() && c.peek() >= '0' && c.peek() <= '9') {
          if (digits < 7) fraction = fraction * 10 + (c.peek() - '0');
          ++digits;
          ++c.i;
        }
        if (digits == 0) return std::nullopt;
        for (int k = digits; k < 7; ++k) fraction *= 10;
      }
    }
  }
  // No lower bounds are needed for the time parts, since digits() accepts no sign. A second of 60
  // is refused.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) {
    return std::nullopt;
  }
  int64_t ticks = TicksOf(y, mo, d, h, mi, s) + fraction;
  DateTimeKind kind = DateTimeKind::Unspecified;
  if (c.eat('Z')) {
    kind = DateTimeKind::Utc;
  } else if (c.peek() == '+' || c.peek() == '-') {
    const bool negative = c.peek() == '-';
    ++c.i;
    int oh = 0, om = 0;
    if (!c.digits(2, oh)) return std::nullopt;
    if (!c.done()) {
      // The result is ignored because the colon is optional: "+0530" and "+05:30" read the same.
      c.eat(':');
      if (!c.digits(2, om)) return std::nullopt;
    }
    if (oh > 14 || om > 59) return std::nullopt;
    int64_t offset = oh * TimeSpan::kTicksPerHour + om * TimeSpan::kTicksPerMinute;
    // 05:00+02:00 becomes 03:00 Utc.
    ticks += negative ? offset : -offset;  // local = utc + offset
    kind = DateTimeKind::Utc;
  }
  // Tested before constructing, as the constructor would clamp silently: 0001-01-01T00:00+01:00
  // falls before tick 0 and gives null.
  if (!c.done() || ticks < 0 || ticks > kMaxTicks) return std::nullopt;
  return DateTime(ticks, kind);
}

DateTime DateTime::FromUnixSeconds(double seconds) {
  return DateTime(SatAdd(kUnixEpochTicks, TimeSpan::FromSeconds(seconds).Ticks()), DateTimeKind::Utc);
}

double DateTime::ToUnixSeconds() const {
  // A double holds whole numbers exactly only up to 2^53, about 28 years of ticks, so further from
  // 1970 single ticks can be lost.
  return static_cast<double>(ticks_ - kUnixEpochTicks) / static_cast<double>(TimeSpan::kTicksPerSecond);
}

int64_t DateTime::ToUnixMilliseconds() const {
  int64_t t = ticks_ - kUnixEpochTicks;
  // Floor so times before 1970 round down like times after it.
  int64_t q = t / TimeSpan::kTicksPerMillisecond;
  // One tick before 1970 divides to 0 with remainder -1, and becomes -1 ms.
  if (t % TimeSpan::kTicksPerMillisecond < 0) --q;
  return q;
}

namespace {
// Read from the server's threads too.
std::atomic<int64_t> g_clockOffsetSeconds{0};
}  // namespace

DateTime SystemUtcNow() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
  // Relaxed order is enough: the offset is a single value and no other data is published through
  // it.
  ticks = SatAdd(ticks, SatMul(g_clockOffsetSeconds.load(std::memory_order_relaxed), TimeSpan::kTicksPerSecond));
  return DateTime(SatAdd(DateTime::kUnixEpochTicks, ticks), DateTimeKind::Utc);
}

// Replaces the previous offset instead of adding to it; DateTime values already read do not
// change.
void SetSystemClockOffset(int64_t seconds) { g_clockOffsetSeconds.store(seconds, std::memory_order_relaxed); }

int64_t SystemClockOffset() { return g_clockOffsetSeconds.load(std::memory_order_relaxed); }

}  // namespace engine

/*
 * Converts between UTC and the device's zone through the C library, which works in whole seconds.
 */
#include "engine/platform/local_time.h"

#include <ctime>

namespace engine {

namespace {
constexpr int64_t kTicksPerSecond = TimeSpan::kTicksPerSecond;

// Division rounding down, also before 1970: FloorDiv(-5, 10) gives -1 where plain division gives
// 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

DateTime ToLocalTime(DateTime utc) {
  int64_t sinceEpoch = utc.Ticks() - DateTime::kUnixEpochTicks;
  time_t t = static_cast<time_t>(FloorDiv(sinceEpoch, kTicksPerSecond));
  std::tm local{};
  if (!localtime_r(&t, &local)) return utc.WithKind(DateTimeKind::Unspecified);
  // tm_gmtoff is the zone's offset at that instant, daylight saving included.
  return DateTime(utc.Ticks() + static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond, DateTimeKind::Unspecified);
}

DateTime ToUniversalTime(DateTime local) {
  int64_t sinceEpoch = local.Ticks() - DateTime::kUnixEpochTicks;
  int64_t seconds = FloorDiv(sinceEpoch, kTicksPerSecond);
  // Never negative thanks to the floor; added back at the end because mktime drops it.
  int64_t fraction = sinceEpoch - seconds * kTicksPerSecond;
  std::tm parts{};
  time_t wall = static_cast<time_t>(seconds);
  if (!gmtime_r(&wall, &parts)) return local.WithKind(DateTimeKind::Utc);
  // gmtime_r left this at 0, meaning standard time; -1 makes mktime work out daylight saving for
  // that date.
  parts.tm_isdst = -1;
  time_t instant = mktime(&parts);
  if (instant == static_cast<time_t>(-1)) return local.WithKind(DateTimeKind::Utc);
  return DateTime(DateTime::kUnixEpochTicks + static_cast<int64_t>(instant) * kTicksPerSecond + fraction,
                  DateTimeKind::Utc);
}

}  // namespace engine

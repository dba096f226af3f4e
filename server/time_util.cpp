#include "server/time_util.h"

#include "engine/data/numbers.h"

namespace korvel::server {

UnixMillis SystemNowMillis() { return engine::SystemUtcNow().ToUnixMilliseconds(); }

engine::DateTime DateTimeFromUnixMillis(UnixMillis ms) {
  // Whole ticks, never through a double: a double of today's ticks is off by a few.
  const engine::DateTime epoch(engine::DateTime::kUnixEpochTicks, engine::DateTimeKind::Utc);
  return epoch.AddTicks(engine::SatMul(ms, engine::TimeSpan::kTicksPerMillisecond));
}

std::string FormatIsoUtc(UnixMillis ms) { return DateTimeFromUnixMillis(ms).ToIso8601(); }

}  // namespace korvel::server

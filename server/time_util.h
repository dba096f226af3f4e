#pragma once
// Wall-clock helpers of the backend: the protocol's ISO 8601 texts and 100-ns ticks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::server {

// Milliseconds since 1970-01-01T00:00:00Z.
using UnixMillis = int64_t;

UnixMillis SystemNowMillis();

// "2026-12-26T05:18:27.123Z": UTC, fraction only when not zero (trailing zeros dropped).
std::string FormatIsoUtc(UnixMillis ms);

// The never-set date-time as the game writes it (year 1, no zone suffix).
inline constexpr std::string_view kMinDateTimeText = "0001-01-01T00:00:00";

// 100-ns ticks since 0001-01-01T00:00:00 of an ISO 8601 date-time ("Z" and +hh:mm offsets
// are folded to UTC; a text without suffix is taken as it stands). nullopt when malformed.
std::optional<int64_t> ParseIsoTicks(std::string_view text);

// Ticks of a Unix time in milliseconds, for comparing server times with save times.
int64_t TicksFromUnixMillis(UnixMillis ms);

}  // namespace korvel::server

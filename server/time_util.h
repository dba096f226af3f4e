#pragma once
// The backend keeps its times as Unix milliseconds and sends them as the game's date-times.

#include "engine/data/datetime.h"

#include <cstdint>
#include <string>

namespace korvel::server {

// Milliseconds since 1970-01-01T00:00:00Z.
using UnixMillis = int64_t;

UnixMillis SystemNowMillis();

// The UTC date-time of a Unix time, exact to the millisecond.
engine::DateTime DateTimeFromUnixMillis(UnixMillis ms);

// Its ISO 8601 text as the game reads it: "2026-12-26T05:18:27.123Z".
std::string FormatIsoUtc(UnixMillis ms);

}  // namespace korvel::server

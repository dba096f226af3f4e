#pragma once
// Conversions between UTC and the device's local time zone.

#include "engine/data/datetime.h"

namespace engine {

// The same instant on the device's wall clock (kind Unspecified).
DateTime ToLocalTime(DateTime utc);
// The instant a local wall-clock time stands for (kind Utc). In a hole of a daylight
// saving change the system's rule decides.
DateTime ToUniversalTime(DateTime local);

}  // namespace engine

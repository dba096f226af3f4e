// A process-wide shift of SystemUtcNow (datetime.h): the game and an embedded server read the
// same shifted clock, so a run can start hours after the last one without waiting.
#pragma once

#include <cstdint>

namespace engine {

// Whole seconds added to SystemUtcNow from now on; 0 by default.
void SetSystemClockOffset(int64_t seconds);
int64_t SystemClockOffset();

}  // namespace engine

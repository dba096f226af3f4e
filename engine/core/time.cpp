/*
 * Stores the time scale in the world's state.
 */
#include "engine/core/time.h"

#include "engine/core/detail/world.h"

namespace engine {

// NaN also fails the comparison, so it becomes 0.
void Time::SetTimeScale(float scale) { detail::W().time.timeScale = scale > 0 ? scale : 0.0f; }

}  // namespace engine

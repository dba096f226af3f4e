#include "engine/core/time.h"

#include "engine/core/detail/world.h"

namespace engine {

namespace {
const detail::TimeState* State() {
  detail::World* w = detail::CurrentWorld();
  return w ? &w->time : nullptr;
}
}  // namespace

float Time::deltaTime() { return State() ? State()->deltaTime : 0.0f; }
float Time::unscaledDeltaTime() { return State() ? State()->unscaledDeltaTime : 0.0f; }
float Time::timeScale() { return State() ? State()->timeScale : 1.0f; }
void Time::SetTimeScale(float scale) { detail::W().time.timeScale = scale > 0 ? scale : 0.0f; }
float Time::time() { return State() ? static_cast<float>(State()->time) : 0.0f; }
double Time::timeAsDouble() { return State() ? State()->time : 0.0; }
float Time::unscaledTime() { return State() ? static_cast<float>(State()->unscaledTime) : 0.0f; }
double Time::realtimeSinceStartup() { return State() ? State()->realtime : 0.0; }
int64_t Time::frameCount() { return State() ? State()->frameCount : 0; }

}  // namespace engine

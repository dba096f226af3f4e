/*
 * Ties physics, tweens and renderer visibility to phases of a runtime's frame; hooks_ keeps the
 * three callbacks registered while the object lives.
 */
#include "engine/world/world_systems.h"

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/world/physics.h"
#include "engine/world/renderer.h"

namespace engine {

WorldSystems& WorldSystems::Install(Runtime& runtime) { return runtime.Emplace<WorldSystems>(); }

WorldSystems::WorldSystems(Runtime& runtime) {
  Physics::ResetClock();
  hooks_ += runtime.AddFrameHook(FramePhase::PreUpdate, [] { Physics::Advance(Time::deltaTime()); });
  hooks_ +=
      runtime.AddFrameHook(FramePhase::Tweens, [this] { tweens_.Step(Time::deltaTime(), Time::unscaledDeltaTime()); });
  hooks_ += runtime.AddFrameHook(FramePhase::Render, [] { Renderer::UpdateVisibility(); });
}

// The tween callback captures this, so the hooks go before tweens_ is destroyed.
WorldSystems::~WorldSystems() { hooks_.Clear(); }

}  // namespace engine

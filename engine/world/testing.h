#pragma once
// Test fixture: a runtime on a manual clock with the world services installed (tweens, physics
// steps, visibility). Tests step frames; they never sleep.

#include "engine/core/testing.h"
#include "engine/world/world_systems.h"

namespace engine::testing {

class WorldFixture : public RuntimeFixture {
 public:
  WorldFixture() { WorldSystems::Install(runtime()); }

  WorldSystems& world() { return *runtime().Get<WorldSystems>(); }
};

}  // namespace engine::testing

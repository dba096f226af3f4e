#pragma once
// Test fixture: a runtime on a manual clock with the world services installed (tweens, physics
// steps, visibility). Tests step frames; they never sleep.

#include <memory>

#include "engine/core/testing.h"
#include "engine/world/world_systems.h"

namespace engine::testing {

class WorldFixture : public RuntimeFixture {
 public:
  WorldFixture() : world_(std::make_unique<WorldSystems>(runtime())) {}
  ~WorldFixture() override { world_.reset(); }

  WorldSystems& world() { return *world_; }

 private:
  std::unique_ptr<WorldSystems> world_;
};

}  // namespace engine::testing

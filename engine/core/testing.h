// Test fixture: a fresh Runtime driven by a manual clock. Tests step frames; they never sleep.
//
//   class MyTest : public engine::testing::RuntimeFixture {};
//   TEST_F(MyTest, Something) { auto* go = engine::GameObject::Create("A"); StepFrames(3); }
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/runtime.h"

namespace engine::testing {

class RuntimeFixture : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  RuntimeFixture() : runtime_(std::make_unique<Runtime>()) {}

  Runtime& runtime() { return *runtime_; }
  ManualClock& clock() { return clock_; }

  // One frame of dt real seconds (game time follows the time scale).
  void Step(float dt = kFrame) {
    clock_.Advance(dt);
    runtime_->Step(dt);
  }
  void StepFrames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) Step(dt);
  }
  // Frames of dt until at least `seconds` of real time have passed; returns the frame count.
  int StepSeconds(double seconds, float dt = kFrame) {
    int frames = 0;
    const double end = clock_.Now() + seconds - 1e-9;
    while (clock_.Now() < end) {
      Step(dt);
      ++frames;
    }
    return frames;
  }

 protected:
  // Tears the world down inside the test body, e.g. to check OnDestroy at shutdown.
  void ResetRuntime() {
    runtime_.reset();
    runtime_ = std::make_unique<Runtime>();
  }
  void DestroyRuntime() { runtime_.reset(); }

 private:
  ManualClock clock_;
  std::unique_ptr<Runtime> runtime_;
};

}  // namespace engine::testing

// Runtime: owns the object world (scenes, time, routines, deferred destroys) and runs frames.
//
// One frame, Step(realDelta):
//   Input hooks
//   PreUpdate: scene loads and unloads advance, then PreUpdate hooks (platform pumps)
//   Update: pending Start calls, every Update, then Update hooks
//   Routines: routines waiting for the next frame, seconds or a condition resume, then hooks
//   Tweens hooks
//   LateUpdate: every LateUpdate, then hooks
//   EndOfFrame: routines waiting for the end of the frame, then hooks
//   deferred destroys (OnDisable, OnDestroy), then Render hooks, then memory is released
#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/routine.h"

namespace engine {

namespace detail {
class World;
}

enum class FramePhase { Input, PreUpdate, Update, Routines, Tweens, LateUpdate, EndOfFrame, Render };

// A source of real seconds for Runtime::Tick.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;
};

class SystemClock final : public Clock {
 public:
  double Now() const override;
};

// Time under the caller's control: tests advance it by hand and never sleep.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0) : now_(start) {}
  double Now() const override { return now_; }
  void Advance(double seconds) { now_ += seconds; }
  void Set(double seconds) { now_ = seconds; }

 private:
  double now_;
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The running runtime. Calling it with none is a programming error: it logs a "####" line and
  // aborts (code that may run without one asks HasCurrent first).
  static Runtime& Current();
  static bool HasCurrent();

  // Engine-wide systems (world services, interface systems) belong to the runtime, one per type:
  // Emplace makes it (passing the runtime and args to its constructor) and Get finds it, null
  // when absent. They are destroyed with the runtime, last made first, after its objects were
  // torn down, so OnDestroy handlers still reach them.
  template <class T, class... Args>
  T& Emplace(Args&&... args) {
    if (T* existing = Get<T>()) return *existing;
    auto owned = std::make_shared<T>(*this, std::forward<Args>(args)...);
    T& ref = *owned;
    systems_.push_back({std::type_index(typeid(T)), std::move(owned)});
    return ref;
  }
  template <class T>
  T* Get() const {
    for (const auto& [type, system] : systems_) {
      if (type == std::type_index(typeid(T))) return static_cast<T*>(system.get());
    }
    return nullptr;
  }

  // Runs one frame; realDelta is the real time since the previous frame.
  void Step(float realDelta);
  // Runs one frame with the time the clock moved since the previous Tick (first Tick: 0).
  void Tick(const Clock& clock);

  [[nodiscard]] Subscription AddFrameHook(FramePhase phase, std::function<void()> hook);

  // Engine-level routines without an owning component.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  size_t routineCount() const;

  // 0 (the default) leaves frame times unclamped; the window build caps long stalls.
  void SetMaximumDeltaTime(float seconds);

  // Application notifications for every active and enabled component (the platform's
  // application events are forwarded here by the app).
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  void SendApplicationQuit();

  detail::World& world() { return *world_; }
  detail::World* worldPointer() { return world_.get(); }

 private:
  std::unique_ptr<detail::World> world_;
  Event<> hooks_[8];
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> systems_;
  bool inStep_ = false;
  bool ticked_ = false;
  double lastTick_ = 0;
};

}  // namespace engine

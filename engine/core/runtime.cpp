/*
 * Drives the object world through one frame at a time and keeps track of which Runtime is current.
 * Step raises the hooks of each phase around the world's own work in a fixed order, and Tick turns
 * clock readings into the delta that Step takes. The current runtime and the time state behind it
 * are globals switched together by SetCurrent, so code called during a frame or a teardown reaches
 * the runtime that is doing the work.
 */
#include "engine/core/runtime.h"

#include <chrono>
#include <cstdlib>

#include "engine/core/detail/scene_ops.h"
#include "engine/core/detail/world.h"
#include "engine/core/log.h"

namespace engine {

namespace {
Runtime* g_current = nullptr;

// The current runtime and its time move together: Time's inline getters read the latter.
void SetCurrent(Runtime* runtime) {
  g_current = runtime;
  detail::World* w = runtime ? runtime->worldPointer() : nullptr;
  detail::currentTimeState = w ? &w->time : nullptr;
}

// Relies on FramePhase counting from 0 without gaps: Input is 0 and Render is 7, which fills
// hooks_[8] exactly.
size_t Index(FramePhase p) { return static_cast<size_t>(p); }
}  // namespace

double SystemClock::Now() const {
  using namespace std::chrono;
  // A steady clock never runs backwards, so a change of the system time cannot make a delta
  // negative.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Runtime::Runtime() {
  if (g_current != nullptr) Log::Warn("A second Runtime takes over from the running one");
  world_ = std::make_unique<detail::World>();
  SetCurrent(this);
}

Runtime::~Runtime() {
  // Tear down while this runtime is still current, so OnDisable/OnDestroy handlers see it.
  Runtime* previous = g_current;
  SetCurrent(this);
  world_->DestroyAll();
  world_->EndFrame();
  while (!systems_.empty()) systems_.pop_back();
  detail::currentTimeState = nullptr;  // the world goes first; time reads 0 from here on
  world_.reset();
  SetCurrent(previous == this ? nullptr : previous);
}

Runtime& Runtime::Current() {
  if (g_current == nullptr) {
    Log::Error("Runtime::Current() with no runtime: make an engine::Runtime before using objects or time");
    std::abort();
  }
  return *g_current;
}

bool Runtime::HasCurrent() { return g_current != nullptr; }

void Runtime::Step(float realDelta) {
  // A hook or Update that calls Step would run the phases again in the middle of this frame, so
  // the nested call is dropped.
  if (inStep_) {
    Log::Error("Runtime::Step called from inside a frame; ignored");
    return;
  }
  inStep_ = true;
  Runtime* previous = g_current;
  SetCurrent(this);
  detail::World& w = *world_;
  w.time.inFrame = true;
  w.BeginFrame(realDelta);

  hooks_[Index(FramePhase::Input)].Raise();
  w.sceneManager->Process(w);
  hooks_[Index(FramePhase::PreUpdate)].Raise();
  w.RunStartsAndUpdate();
  hooks_[Index(FramePhase::Update)].Raise();
  w.ResumeRoutines();
  hooks_[Index(FramePhase::Routines)].Raise();
  hooks_[Index(FramePhase::Tweens)].Raise();
  w.RunLateUpdate();
  hooks_[Index(FramePhase::LateUpdate)].Raise();
  w.ResumeEndOfFrameRoutines();
  hooks_[Index(FramePhase::EndOfFrame)].Raise();
  w.ProcessDestroys();
  hooks_[Index(FramePhase::Render)].Raise();
  w.EndFrame();

  w.time.inFrame = false;
  // Restores the earlier runtime only if this one is still current; one created during the frame
  // stays in charge. With no earlier runtime this one remains current.
  if (g_current == this) SetCurrent(previous ? previous : this);
  inStep_ = false;
}

void Runtime::Tick(const Clock& clock) {
  const double now = clock.Now();
  // Readings of 10.0 and then 10.5 give steps of 0 and 0.5; without the flag the first step would
  // be 10 seconds long.
  const double dt = ticked_ ? now - lastTick_ : 0.0;
  ticked_ = true;
  lastTick_ = now;
  Step(static_cast<float>(dt));
}

Subscription Runtime::AddFrameHook(FramePhase phase, std::function<void()> hook) {
  return hooks_[Index(phase)].Subscribe(std::move(hook));
}

RoutineHandle Runtime::StartRoutine(Routine routine) { return world_->StartRoutine(std::move(routine), nullptr); }

void Runtime::StopRoutine(RoutineHandle handle) {
  if (handle) world_->StopRoutine(handle.id());
}

size_t Runtime::routineCount() const { return world_->RoutineCount(); }

void Runtime::SetMaximumDeltaTime(float seconds) { world_->time.maximumDeltaTime = seconds > 0 ? seconds : 0.0f; }

void Runtime::SendApplicationPause(bool paused) { world_->SendPause(paused); }

void Runtime::SendApplicationFocus(bool focused) { world_->SendFocus(focused); }

void Runtime::SendApplicationQuit() { world_->SendQuit(); }

namespace detail {
World& W() { return Runtime::Current().world(); }
World* CurrentWorld() { return g_current ? g_current->worldPointer() : nullptr; }
}  // namespace detail

}  // namespace engine

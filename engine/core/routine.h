// Resumable routines: C++20 coroutines run by the frame loop.
//
//   engine::Routine Blink(Light* l) {
//     while (true) { l->Toggle(); co_await engine::Seconds{0.5f}; }
//   }
//   StartRoutine(Blink(light));
//
// A routine runs at once up to its first wait when started. Waits:
//   NextFrame{}      resumes in the next frame, after Update
//   EndOfFrame{}     resumes at the end of this frame (after LateUpdate)
//   Seconds{s}       game time (scaled); stands still while the time scale is 0
//   RealSeconds{s}   real time since start-up
//   Until{pred}      continues at once when pred() holds, else checks it every frame after Update
//   co_await Inner() runs another routine to its end, then continues
// A routine started by a component ends when that component is destroyed or its object becomes
// inactive; switching only the component's enabled flag off does not stop it.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class Component;

namespace detail {
struct RoutineTask;
}

struct NextFrame {};
struct EndOfFrame {};
struct Seconds {
  float seconds = 0;
};
struct RealSeconds {
  float seconds = 0;
};
struct Until {
  std::function<bool()> predicate;
};

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }

  bool valid() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

  // Awaiting another routine: it runs inside the awaiting routine's task.
  struct Awaiter {
    Handle inner;
    bool await_ready() const noexcept { return !inner || inner.done(); }
    std::coroutine_handle<> await_suspend(Handle outer) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const& noexcept { return Awaiter{h_}; }
  Awaiter operator co_await() const&& noexcept { return Awaiter{h_}; }

 private:
  Handle h_;
};

// Awaiters for the wait kinds; only valid inside a Routine.
namespace detail {
void WaitNextFrame(Routine::Handle h);
void WaitEndOfFrame(Routine::Handle h);
void WaitSeconds(Routine::Handle h, double seconds, bool realTime);
void WaitUntil(Routine::Handle h, std::function<bool()> predicate);

struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { WaitNextFrame(h); }
  void await_resume() const noexcept {}
};
struct EndOfFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { WaitEndOfFrame(h); }
  void await_resume() const noexcept {}
};
struct SecondsAwaiter {
  double seconds;
  bool real;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { WaitSeconds(h, seconds, real); }
  void await_resume() const noexcept {}
};
struct UntilAwaiter {
  std::function<bool()> predicate;
  bool await_ready() const { return !predicate || predicate(); }
  void await_suspend(Routine::Handle h) { WaitUntil(h, std::move(predicate)); }
  void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::NextFrameAwaiter operator co_await(NextFrame) { return {}; }
inline detail::EndOfFrameAwaiter operator co_await(EndOfFrame) { return {}; }
inline detail::SecondsAwaiter operator co_await(Seconds s) { return {static_cast<double>(s.seconds), false}; }
inline detail::SecondsAwaiter operator co_await(RealSeconds s) { return {static_cast<double>(s.seconds), true}; }
inline detail::UntilAwaiter operator co_await(Until u) { return {std::move(u.predicate)}; }

// Identifies a started routine; stays valid (and reports not running) after it ends.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  bool running() const;
  explicit operator bool() const { return id_ != 0; }
  bool operator==(const RoutineHandle&) const = default;

 private:
  uint64_t id_ = 0;
};

}  // namespace engine

#pragma once
// Tweens: values of transforms, alpha targets and plain callbacks moved over time with an ease.
//
//   TweenHandle h = Tween::MoveLocal(part, part->localPosition() + glm::vec3(0, 0, 2.2f), 2.0f)
//                       .SetEase(Ease::SineInOut).SetLoops(999, LoopType::PingPong);
//   h.SetTimeScale(speed);  h.Pause();  h.Resume();  h.Stop();
//
// Timing: a tween runs in game time (scaled, stands still at time scale 0) unless SetRealTime().
// It is stepped in the Tweens phase of each frame; the frame that creates it only takes the start
// values (no time passes for it), later frames advance it by their delta x its own time scale.
// Start values are read when the start delay has passed (or given with From()).
//
// Loops: SetLoops(n, Restart) plays the leg from -> to n times; SetLoops(n, PingPong) plays n
// round trips from -> to -> from (each leg lasts the duration). n < 0 loops for ever. A loop delay
// waits between cycles. Completion handlers run once, after the last cycle has set its end value;
// they may start new tweens, which begin with the next frame.
//
// Safety: every tween watches its targets; when one is destroyed the tween ends quietly (no
// completion). Handles are never reused: ids grow for the life of the process, and a handle of an
// ended tween stays ended. Calls on ended handles, or without a running tween system, do nothing.
// Two tweens on the same value both run; the one created later writes last.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/world/ease.h"
#include "engine/world/math.h"

namespace engine {

enum class LoopType { Restart, PingPong };

// Anything with an alpha that tweens may fade: widgets and groups implement it.
class IAlphaTarget {
 public:
  virtual ~IAlphaTarget() = default;
  virtual float GetAlpha() const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

namespace detail {
struct TweenRecord;
class TweenChannelBase;
}  // namespace detail

// One animated value; a group tween drives several with one clock, ease and completion.
class TweenChannel {
 public:
  TweenChannel() = default;
  explicit TweenChannel(std::shared_ptr<detail::TweenChannelBase> c) : impl_(std::move(c)) {}

  static TweenChannel Move(Transform* t, glm::vec3 to);
  static TweenChannel MoveLocal(Transform* t, glm::vec3 to);
  // One local coordinate (axis 0 = x, 1 = y, 2 = z); the other two are left as they are.
  static TweenChannel MoveLocalAxis(Transform* t, int axis, float to);
  static TweenChannel Rotate(Transform* t, glm::quat to);
  static TweenChannel RotateLocal(Transform* t, glm::quat to);
  // Euler targets are turned into a rotation and reached by the shortest turn (400 degrees of yaw
  // from 0 is a turn of 40).
  static TweenChannel RotateEuler(Transform* t, glm::vec3 eulerDegrees);
  static TweenChannel RotateLocalEuler(Transform* t, glm::vec3 eulerDegrees);
  // Turns the local rotation by `degrees` about a local axis over the tween (may exceed 180).
  static TweenChannel RotateLocalBy(Transform* t, glm::vec3 axis, float degrees);
  static TweenChannel Scale(Transform* t, glm::vec3 to);
  // `target` must implement IAlphaTarget; the tween watches the component.
  static TweenChannel Alpha(Component* target, float to);
  // Plain values; `owner` (optional) ends the tween when destroyed.
  static TweenChannel Value(float from, float to, std::function<void(float)> onValue, const Object* owner = nullptr);
  static TweenChannel Value(glm::vec3 from, glm::vec3 to, std::function<void(glm::vec3)> onValue,
                            const Object* owner = nullptr);

  bool valid() const { return static_cast<bool>(impl_); }
  const std::shared_ptr<detail::TweenChannelBase>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::TweenChannelBase> impl_;
};

class TweenHandle {
 public:
  TweenHandle() = default;

  uint64_t id() const { return id_; }
  // True when it names a tween at all (even one that has ended).
  bool valid() const { return id_ != 0; }
  // Running or paused, not yet ended.
  bool isActive() const;
  bool isPaused() const;
  // 0..1 progress of the current leg before easing; 1 once ended by completion.
  float legProgress() const;
  int completedCycles() const;

  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
  TweenHandle& SetDelay(float seconds);
  TweenHandle& SetLoopDelay(float seconds);
  TweenHandle& SetTimeScale(float scale);
  TweenHandle& SetRealTime(bool realTime = true);
  TweenHandle& OnComplete(std::function<void()> handler);
  // A start value to use instead of reading it when the tween begins; it goes to every channel
  // whose value has that type.
  TweenHandle& From(glm::vec3 value);
  TweenHandle& From(float value);
  TweenHandle& From(glm::quat value);

  void Pause();
  void Resume();
  // Ends the tween. With complete, the values jump to the end of the current cycle and the
  // completion handler runs; without, everything stays where it is.
  void Stop(bool complete = false);

  bool operator==(const TweenHandle& o) const { return id_ == o.id_; }

 private:
  friend class TweenManager;
  TweenHandle(uint64_t id, std::weak_ptr<detail::TweenRecord> r) : id_(id), record_(std::move(r)) {}
  detail::TweenRecord* live() const;

  uint64_t id_ = 0;
  std::weak_ptr<detail::TweenRecord> record_;
};

// A tween system; the runtime's WorldSystems owns one and steps it each frame.
class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // The manager of the current runtime's WorldSystems, or null when there is none.
  static TweenManager* Running();

  TweenHandle Create(float duration, std::vector<TweenChannel> channels);
  // Advances every tween: game-time tweens by gameDelta, real-time ones by realDelta.
  void Step(float gameDelta, float realDelta);
  // Running or paused tweens.
  size_t activeCount() const;
  // Stops every tween that moves something of this object (its transform or components).
  void StopAll(const GameObject* object, bool complete = false);
  void StopAll(bool complete = false);

 private:
  std::vector<std::shared_ptr<detail::TweenRecord>> records_;
  bool stepping_ = false;
};

// Static front end over TweenManager::Running(). Without a current manager creation returns an
// empty handle (and logs once).
class Tween {
 public:
  static bool Exists() { return TweenManager::Running() != nullptr; }

  static TweenHandle Move(Transform* t, glm::vec3 to, float duration);
  static TweenHandle MoveLocal(Transform* t, glm::vec3 to, float duration);
  static TweenHandle MoveLocalAxis(Transform* t, int axis, float to, float duration);
  static TweenHandle Rotate(Transform* t, glm::quat to, float duration);
  static TweenHandle RotateLocal(Transform* t, glm::quat to, float duration);
  static TweenHandle RotateEuler(Transform* t, glm::vec3 eulerDegrees, float duration);
  static TweenHandle RotateLocalEuler(Transform* t, glm::vec3 eulerDegrees, float duration);
  static TweenHandle RotateLocalBy(Transform* t, glm::vec3 axis, float degrees, float duration);
  static TweenHandle Scale(Transform* t, glm::vec3 to, float duration);
  static TweenHandle Alpha(Component* target, float to, float duration);
  static TweenHandle Value(float from, float to, float duration, std::function<void(float)> onValue,
                           const Object* owner = nullptr);
  static TweenHandle Value(glm::vec3 from, glm::vec3 to, float duration, std::function<void(glm::vec3)> onValue,
                           const Object* owner = nullptr);
  // Several values on one clock, with one ease and one completion.
  static TweenHandle Group(float duration, std::vector<TweenChannel> channels);

  static void StopAll(const GameObject* object, bool complete = false);
};

// A value eased from `from` to `to` over a duration, read at any moment without stepping:
// value at time T = from + (to - from) * ease(min(T - start, duration) / duration), the end value
// once the duration has passed (at once for a duration of 0). Game time unless realTime.
template <class T>
class EasedValue {
 public:
  EasedValue() = default;
  EasedValue(T from, T to, float duration, Ease ease = Ease::Linear, bool realTime = false)
      : from_(from), to_(to), duration_(duration), ease_(ease), realTime_(realTime), start_(Now(realTime)) {}

  // Starts again from now.
  void Restart() { start_ = Now(realTime_); }
  T from() const { return from_; }
  T to() const { return to_; }
  float duration() const { return duration_; }

  float ProgressAt(double time) const {
    if (!(duration_ > 0.0f)) return 1.0f;
    double p = (time - start_) / static_cast<double>(duration_);
    return static_cast<float>(p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p));
  }
  T ValueAt(double time) const { return from_ + (to_ - from_) * Evaluate(ease_, ProgressAt(time)); }
  float progress() const { return ProgressAt(Now(realTime_)); }
  T value() const { return ValueAt(Now(realTime_)); }
  bool done() const { return progress() >= 1.0f; }

 private:
  static double Now(bool realTime);

  T from_{};
  T to_{};
  float duration_ = 0.0f;
  Ease ease_ = Ease::Linear;
  bool realTime_ = false;
  double start_ = 0.0;
};

double EasedValueClock(bool realTime);
template <class T>
double EasedValue<T>::Now(bool realTime) {
  return EasedValueClock(realTime);
}

}  // namespace engine

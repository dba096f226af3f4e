/*
 * Animates transforms, alpha targets and callback values over time. The front-end functions build
 * channels and pass them to the running manager, which owns one record per tween and hands back a
 * handle with a weak reference. Each Step picks game or real time, scales it and gives it to
 * Advance, which uses up the start delay, captures start values, then runs cycles and writes eased
 * values through the channels. Natural ends, Stop and dead targets all go through Finish, which
 * only marks the record; a Step erases it later. Handlers run in the middle of these passes and
 * may create or stop tweens, which explains much of the ordering.
 */
#include "engine/world/tween.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "engine/core/runtime.h"
#include "engine/world/world_systems.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"

namespace engine {

namespace detail {

// One animated property of a tween. The SetFrom overloads refuse by default and a channel
// overrides just the one for its own value type, so a start value of another type leaves it
// unchanged.
class TweenChannelBase {
 public:
  virtual ~TweenChannelBase() = default;
  // The animated thing still exists.
  virtual bool alive() const = 0;
  // Reads the start value (unless one was given).
  virtual void Capture() = 0;
  // Writes the value at eased progress e (may lie outside 0..1 for overshooting eases).
  virtual void Apply(float e) = 0;
  virtual const GameObject* object() const = 0;
  virtual bool SetFrom(float) { return false; }
  virtual bool SetFrom(glm::vec3) { return false; }
  virtual bool SetFrom(glm::quat) { return false; }
};

// The whole state of one tween, shared by the manager and its handles. It moves from fresh to
// started (delay over, start values captured) to finished; completed tells a full end from a stop
// or a lost target.
struct TweenRecord {
  uint64_t id = 0;
  std::vector<TweenChannel> channels;
  float duration = 0.0f;
  Ease ease = kDefaultEase;
  // Number of cycles to run; a negative count repeats without end.
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  float delayLeft = 0.0f;
  float loopDelay = 0.0f;
  float loopDelayLeft = 0.0f;
  float timeScale = 1.0f;
  bool realTime = false;
  std::function<void()> onComplete;
  bool paused = false;
  bool finished = false;
  bool completed = false;
  // True until the first step, which runs with zero time.
  bool fresh = true;
  bool started = false;
  // Seconds into the current cycle. A ping-pong cycle covers both legs, so this can reach twice
  // the duration.
  float cyclePos = 0.0f;
  int cycles = 0;

  // One lost target is enough to end the whole tween, even when other channels of a group could go
  // on.
  bool AllAlive() const {
    for (const auto& c : channels)
      if (!c.impl()->alive()) return false;
    return true;
  }
  void Capture() {
    for (auto& c : channels) c.impl()->Capture();
  }
  void ApplyEased(float e) {
    // Liveness is tested again for each channel, because a value callback earlier in this loop may
    // have destroyed a later channel's target.
    for (auto& c : channels)
      if (c.impl()->alive()) c.impl()->Apply(e);
  }
  float cycleLength() const { return loopType == LoopType::PingPong ? duration * 2.0f : duration; }
  // Progress within one leg, before easing. On the way back it falls again: with a duration of 2
  // and pos 3 it is 2 - 3/2 = 0.5. A zero duration counts as fully done, which also avoids
  // dividing by zero.
  float LegProgress(float pos) const {
    if (!(duration > 0.0f)) return 1.0f;
    if (loopType == LoopType::PingPong && pos > duration) return std::max(0.0f, 2.0f - pos / duration);
    return std::min(1.0f, pos / duration);
  }
  void Sample(float pos) { ApplyEased(Evaluate(ease, LegProgress(pos))); }
  // The value at the end of a cycle: the target, or the start again after a round trip.
  void SampleEnd() { ApplyEased(loopType == LoopType::PingPong ? 0.0f : 1.0f); }
};

namespace {

uint64_t NextTweenId() {
  // Incremented before use, so the first id is 1 and a record's default of 0 is not handed out.
  static std::atomic<uint64_t> next{0};
  return ++next;
}

// Finds the game object behind an owner, which may be the object itself or one of its components;
// other owners give null, so StopAll for an object cannot match them.
const GameObject* ObjectOfOwner(const Object* o) {
  if (o == nullptr) return nullptr;
  if (auto* go = dynamic_cast<const GameObject*>(o)) return go;
  if (auto* c = dynamic_cast<const Component*>(o)) return c->gameObject();
  return nullptr;
}

// A channel whose start value is given through SetFrom, or else read from the target when the
// tween starts.
template <class V>
class StartChannel : public TweenChannelBase {
 public:
  void Capture() final {
    // A start value given through From wins over the target's current one. The liveness test
    // protects ReadStart, which uses the target without checking it.
    if (!hasFrom_ && alive()) from_ = ReadStart();
  }
  bool SetFrom(V v) final {
    // Slerp expects unit quaternions, so a caller's start rotation is normalised here; the other
    // value types are taken as they are.
    if constexpr (std::is_same_v<V, glm::quat>) {
      from_ = NormalizeSafe(v);
    } else {
      from_ = v;
    }
    hasFrom_ = true;
    return true;
  }

 protected:
  explicit StartChannel(V from) : from_(from) {}
  virtual V ReadStart() const = 0;

  V from_;

 private:
  bool hasFrom_ = false;
};

enum class VecMode { Position, LocalPosition, Scale };

class VecChannel final : public StartChannel<glm::vec3> {
 public:
  VecChannel(Transform* t, VecMode m, glm::vec3 to) : StartChannel(glm::vec3(0.0f)), t_(t), mode_(m), to_(to) {}
  bool alive() const override { return t_.alive(); }
  // Unclamped, so that eases which overshoot can carry the value past its target and back.
  void Apply(float e) override { Write(LerpUnclamped(from_, to_, e)); }
  const GameObject* object() const override { return t_ ? t_->gameObject() : nullptr; }

 private:
  glm::vec3 ReadStart() const override {
    switch (mode_) {
      case VecMode::Position:
        return t_->position();
      case VecMode::LocalPosition:
        return t_->localPosition();
      case VecMode::Scale:
        return t_->localScale();
    }
    return {};
  }
  void Write(glm::vec3 v) {
    Transform* t = t_.get();
    if (t == nullptr) return;
    switch (mode_) {
      case VecMode::Position:
        t->SetPosition(v);
        break;
      case VecMode::LocalPosition:
        t->SetLocalPosition(v);
        break;
      case VecMode::Scale:
        t->SetLocalScale(v);
        break;
    }
  }
  Ref<Transform> t_;
  VecMode mode_;
  glm::vec3 to_;
};

class AxisChannel final : public StartChannel<float> {
 public:
  AxisChannel(Transform* t, int axis, float to) : StartChannel(0.0f), t_(t), axis_(std::clamp(axis, 0, 2)), to_(to) {}
  bool alive() const override { return t_.alive(); }
  void Apply(float e) override {
    Transform* t = t_.get();
    if (t == nullptr) return;
    // The position is read afresh on each write and just one component replaced, so other code or
    // another axis tween can drive the remaining axes meanwhile.
    glm::vec3 p = t->localPosition();
    p[axis_] = LerpUnclamped(from_, to_, e);
    t->SetLocalPosition(p);
  }
  const GameObject* object() const override { return t_ ? t_->gameObject() : nullptr; }

 private:
  float ReadStart() const override { return t_->localPosition()[axis_]; }
  Ref<Transform> t_;
  int axis_;
  float to_;
};

class RotChannel final : public StartChannel<glm::quat> {
 public:
  RotChannel(Transform* t, bool local, glm::quat to)
      : StartChannel(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)), t_(t), local_(local), to_(NormalizeSafe(to)) {}
  bool alive() const override { return t_.alive(); }
  void Apply(float e) override {
    Transform* t = t_.get();
    if (t == nullptr) return;
    glm::quat q = SlerpUnclamped(from_, to_, e);
    if (local_)
      t->SetLocalRotation(q);
    else
      t->SetRotation(q);
  }
  const GameObject* object() const override { return t_ ? t_->gameObject() : nullptr; }

 private:
  glm::quat ReadStart() const override { return local_ ? t_->localRotation() : t_->rotation(); }
  Ref<Transform> t_;
  bool local_;
  glm::quat to_;
};

// Turns by an angle instead of towards a rotation. The angle itself is scaled by progress, so
// turns beyond 180 degrees are carried out in full, where a slerp between end rotations would lose
// them: 720 degrees at progress 0.25 gives 180. Multiplying on the right of the start rotation
// makes the axis one of the object's own space at the start.
class RotateByChannel final : public StartChannel<glm::quat> {
 public:
  RotateByChannel(Transform* t, glm::vec3 axis, float degrees)
      : StartChannel(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)), t_(t), axis_(axis), degrees_(degrees) {}
  bool alive() const override { return t_.alive(); }
  void Apply(float e) override {
    if (Transform* t = t_.get()) t->SetLocalRotation(NormalizeSafe(from_ * AngleAxis(degrees_ * e, axis_)));
  }
  const GameObject* object() const override { return t_ ? t_->gameObject() : nullptr; }

 private:
  glm::quat ReadStart() const override { return t_->localRotation(); }
  Ref<Transform> t_;
  glm::vec3 axis_;
  float degrees_;
};

class AlphaChannel final : public StartChannel<float> {
 public:
  // The cast is done once and its raw pointer kept. That pointer may be used only while c_ reports
  // the component alive, which is why alive() tests both.
  AlphaChannel(Component* c, float to) : StartChannel(1.0f), c_(c), target_(dynamic_cast<IAlphaTarget*>(c)), to_(to) {}
  bool alive() const override { return target_ != nullptr && c_.alive(); }
  void Apply(float e) override {
    if (alive()) target_->SetAlpha(LerpUnclamped(from_, to_, e));
  }
  const GameObject* object() const override { return c_ ? c_->gameObject() : nullptr; }

 private:
  float ReadStart() const override { return target_->GetAlpha(); }
  Ref<Component> c_;
  IAlphaTarget* target_;
  float to_;
};

// Feeds an interpolated value to a callback. Both ends are given up front, so Capture has nothing
// to read.
template <class T>
class ValueChannel final : public TweenChannelBase {
 public:
  // hasOwner_ remembers whether an owner was passed at all: without one the channel lives as long
  // as its function, while with one it dies with the owner.
  ValueChannel(T from, T to, std::function<void(T)> fn, const Object* owner)
      : from_(from), to_(to), fn_(std::move(fn)), hasOwner_(owner != nullptr), owner_(owner), ownerObject_(owner) {}
  bool alive() const override { return static_cast<bool>(fn_) && (!hasOwner_ || owner_.alive()); }
  void Capture() override {}
  void Apply(float e) override {
    if (alive()) fn_(from_ + (to_ - from_) * e);
  }
  // The raw owner pointer is followed only after the reference confirms that the owner still
  // exists.
  const GameObject* object() const override { return owner_.alive() ? ObjectOfOwner(ownerObject_) : nullptr; }
  bool SetFrom(T v) override {
    from_ = v;
    return true;
  }

 private:
  T from_, to_;
  std::function<void(T)> fn_;
  bool hasOwner_;
  Ref<const Object> owner_;
  const Object* ownerObject_;
};

// Ends a tween once; later calls return at the first test. The flags are set before the handler
// runs, so a handler that stops this same tween changes nothing. The handler is moved into a local
// first, so it stays intact while it runs and its captures are released afterwards.
void Finish(TweenRecord& r, bool complete) {
  if (r.finished) return;
  r.finished = true;
  r.completed = complete;
  if (complete && r.onComplete) {
    auto handler = std::move(r.onComplete);
    r.onComplete = nullptr;
    handler();
  }
}

void Begin(TweenRecord& r) {
  r.started = true;
  r.Capture();
}

// Spends dt on the start delay, the pauses between cycles and the cycles themselves, carrying any
// surplus onward. With duration 1, three loops, no delays and a dt of 2.5, two cycles end and the
// third is sampled at 0.5.
void Advance(TweenRecord& r, float dt) {
  if (!r.AllAlive()) {
    Finish(r, false);
    return;
  }
  float remaining = std::max(0.0f, dt);
  if (!r.started) {
    if (r.delayLeft > remaining) {
      r.delayLeft -= remaining;
      return;
    }
    // Time beyond the delay counts towards the first cycle: 0.5 left and a step of 0.7 start the
    // tween 0.2 seconds in.
    remaining -= r.delayLeft;
    r.delayLeft = 0.0f;
    Begin(r);
  }
  // The bound limits one step to 10000 cycles, so a very short duration with a large dt cannot
  // hold up the frame for long.
  for (int guard = 0; guard < 10000; ++guard) {
    if (r.loopDelayLeft > 0.0f) {
      if (r.loopDelayLeft > remaining) {
        r.loopDelayLeft -= remaining;
        return;
      }
      remaining -= r.loopDelayLeft;
      r.loopDelayLeft = 0.0f;
    }
    float cycle = r.cycleLength();
    r.cyclePos += remaining;
    remaining = 0.0f;
    // Reaching the exact end counts as finishing the cycle. If more cycles follow without a loop
    // delay, the next pass then samples the new cycle at 0; with a delay, the end value stays
    // until the delay has run out.
    if (r.cyclePos < cycle) {
      r.Sample(r.cyclePos);
      return;
    }
    remaining = r.cyclePos - cycle;
    r.cyclePos = 0.0f;
    ++r.cycles;
    // The end value is written before the loop count is tested, so the target rests exactly on it
    // when the completion handler runs. The cycle is counted first, so value callbacks already see
    // the new count.
    r.SampleEnd();
    if (r.loops >= 0 && r.cycles >= r.loops) {
      Finish(r, true);
      return;
    }
    if (r.finished || r.paused) return;  // a handler of a value channel may have stopped it
    r.loopDelayLeft = r.loopDelay;
    if (!(cycle > 0.0f)) return;  // endless zero-length cycles: one per step
  }
}

}  // namespace
}  // namespace detail

using detail::TweenRecord;

// --- channels ----------------------------------------------------------------

TweenChannel TweenChannel::Move(Transform* t, glm::vec3 to) {
  // A null target gives an empty channel, which Create filters out, so callers need no check of
  // their own. The other factories follow the same rule.
  return t ? TweenChannel(std::make_shared<detail::VecChannel>(t, detail::VecMode::Position, to)) : TweenChannel();
}
TweenChannel TweenChannel::MoveLocal(Transform* t, glm::vec3 to) {
  return t ? TweenChannel(std::make_shared<detail::VecChannel>(t, detail::VecMode::LocalPosition, to)) : TweenChannel();
}
TweenChannel TweenChannel::MoveLocalAxis(Transform* t, int axis, float to) {
  return t ? TweenChannel(std::make_shared<detail::AxisChannel>(t, axis, to)) : TweenChannel();
}
TweenChannel TweenChannel::Rotate(Transform* t, glm::quat to) {
  return t ? TweenChannel(std::make_shared<detail::RotChannel>(t, false, to)) : TweenChannel();
}
TweenChannel TweenChannel::RotateLocal(Transform* t, glm::quat to) {
  return t ? TweenChannel(std::make_shared<detail::RotChannel>(t, true, to)) : TweenChannel();
}
TweenChannel TweenChannel::RotateEuler(Transform* t, glm::vec3 e) { return Rotate(t, Euler(e)); }
TweenChannel TweenChannel::RotateLocalEuler(Transform* t, glm::vec3 e) { return RotateLocal(t, Euler(e)); }
TweenChannel TweenChannel::RotateLocalBy(Transform* t, glm::vec3 axis, float degrees) {
  return t ? TweenChannel(std::make_shared<detail::RotateByChannel>(t, axis, degrees)) : TweenChannel();
}
TweenChannel TweenChannel::Scale(Transform* t, glm::vec3 to) {
  return t ? TweenChannel(std::make_shared<detail::VecChannel>(t, detail::VecMode::Scale, to)) : TweenChannel();
}
TweenChannel TweenChannel::Alpha(Component* target, float to) {
  // The cast gives null both for a null component and for one without alpha support, so either
  // yields an empty channel.
  if (dynamic_cast<IAlphaTarget*>(target) == nullptr) return TweenChannel();
  return TweenChannel(std::make_shared<detail::AlphaChannel>(target, to));
}
TweenChannel TweenChannel::Value(float from, float to, std::function<void(float)> fn, const Object* owner) {
  if (!fn) return TweenChannel();
  return TweenChannel(std::make_shared<detail::ValueChannel<float>>(from, to, std::move(fn), owner));
}
TweenChannel TweenChannel::Value(glm::vec3 from, glm::vec3 to, std::function<void(glm::vec3)> fn, const Object* owner) {
  if (!fn) return TweenChannel();
  return TweenChannel(std::make_shared<detail::ValueChannel<glm::vec3>>(from, to, std::move(fn), owner));
}

// --- handles -----------------------------------------------------------------

TweenRecord* TweenHandle::live() const {
  auto r = record_.lock();
  if (!r || r->finished) return nullptr;
  return r.get();  // the manager keeps it alive while it is not finished
}

bool TweenHandle::isActive() const { return live() != nullptr; }

bool TweenHandle::isPaused() const {
  TweenRecord* r = live();
  return r != nullptr && r->paused;
}

// A completed tween reports 1, even a ping-pong whose value is back at the start. One that was
// stopped early reports the place where it stopped, and one still waiting for its delay reports 0.
float TweenHandle::legProgress() const {
  auto r = record_.lock();
  if (!r) return 0.0f;
  if (r->finished) return r->completed ? 1.0f : r->LegProgress(r->cyclePos);
  return r->started ? r->LegProgress(r->cyclePos) : 0.0f;
}

int TweenHandle::completedCycles() const {
  auto r = record_.lock();
  return r ? r->cycles : 0;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (TweenRecord* r = live()) r->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
  if (TweenRecord* r = live()) {
    // Negative counts all become -1 (endless) and 0 becomes 1, so a tween runs at least one cycle.
    r->loops = count < 0 ? -1 : std::max(1, count);
    r->loopType = type;
  }
  return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (TweenRecord* r = live())
    if (!r->started) r->delayLeft = std::max(0.0f, seconds);
  return *this;
}

TweenHandle& TweenHandle::SetLoopDelay(float seconds) {
  if (TweenRecord* r = live()) r->loopDelay = std::max(0.0f, seconds);
  return *this;
}

TweenHandle& TweenHandle::SetTimeScale(float scale) {
  // Zero, negative and NaN scales all give 0, which holds the tween in place, its delays included,
  // without pausing it.
  if (TweenRecord* r = live()) r->timeScale = scale > 0.0f ? scale : 0.0f;
  return *this;
}

TweenHandle& TweenHandle::SetRealTime(bool realTime) {
  if (TweenRecord* r = live()) r->realTime = realTime;
  return *this;
}

// Replaces any earlier handler. On a finished tween it does nothing, so a handler added too late
// is not called.
TweenHandle& TweenHandle::OnComplete(std::function<void()> handler) {
  if (TweenRecord* r = live()) r->onComplete = std::move(handler);
  return *this;
}

// Offers the value to each channel; in a mixed group only those animating vectors take it. It also
// works after the tween has started, showing from the next sample on.
TweenHandle& TweenHandle::From(glm::vec3 value) {
  if (TweenRecord* r = live())
    for (auto& c : r->channels) c.impl()->SetFrom(value);
  return *this;
}

TweenHandle& TweenHandle::From(float value) {
  if (TweenRecord* r = live())
    for (auto& c : r->channels) c.impl()->SetFrom(value);
  return *this;
}

TweenHandle& TweenHandle::From(glm::quat value) {
  if (TweenRecord* r = live())
    for (auto& c : r->channels) c.impl()->SetFrom(value);
  return *this;
}

void TweenHandle::Pause() {
  if (TweenRecord* r = live()) r->paused = true;
}

void TweenHandle::Resume() {
  if (TweenRecord* r = live()) r->paused = false;
}

// Without complete the value stays where it is and no handler runs. With it, the tween jumps to
// its end value and finishes whatever loops are left, counting one more cycle.
void TweenHandle::Stop(bool complete) {
  auto keep = record_.lock();  // the completion handler may drop the manager's reference
  TweenRecord* r = live();
  if (r == nullptr) return;
  if (!complete) {
    detail::Finish(*r, false);
    return;
  }
  // The start must be captured even when the delay never ran out, because a ping-pong tween ends
  // on its start value and would otherwise write the channel's placeholder.
  if (!r->started) detail::Begin(*r);
  r->SampleEnd();
  ++r->cycles;
  detail::Finish(*r, true);
}

// --- manager -----------------------------------------------------------------

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() = default;

// Null when there is no current runtime or it has no world services installed; the front end
// relies on this to do without them.
TweenManager* TweenManager::Running() {
  if (!Runtime::HasCurrent()) return nullptr;
  WorldSystems* world = Runtime::Current().Get<WorldSystems>();
  return world != nullptr ? &world->tweens() : nullptr;
}

TweenHandle TweenManager::Create(float duration, std::vector<TweenChannel> channels) {
  // Empty channels are dropped and the rest of a group still runs. If none remain, the caller gets
  // an empty handle, on which the setters do nothing.
  channels.erase(std::remove_if(channels.begin(), channels.end(), [](const TweenChannel& c) { return !c.valid(); }),
                 channels.end());
  if (channels.empty()) return TweenHandle();
  auto r = std::make_shared<TweenRecord>();
  r->id = detail::NextTweenId();
  r->channels = std::move(channels);
  // An infinite or NaN duration becomes 0, so the tween goes straight to its end value.
  r->duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
  records_.push_back(r);
  return TweenHandle(r->id, r);
}

void TweenManager::Step(float gameDelta, float realDelta) {
  // A handler that calls Step gets nothing: a nested pass would erase records and shift the
  // indices this loop is using.
  if (stepping_) return;
  stepping_ = true;
  // Tweens created by handlers during this pass are appended and get their first (timeless) step
  // in the same pass.
  for (size_t i = 0; i < records_.size(); ++i) {
    // The copied pointer keeps the record valid when a handler's new tween makes the vector
    // reallocate; the index loop is there for the same reason.
    std::shared_ptr<TweenRecord> r = records_[i];
    if (r->finished) continue;
    if (r->paused) {
      // A paused tween must not outlive its target (and keep its record) until someone resumes it.
      if (!r->AllAlive()) detail::Finish(*r, false);
      continue;
    }
    float dt = 0.0f;
    // The first step takes no time, so a new tween shows its start value instead of skipping ahead
    // by a frame that began before it. A tween paused from birth stays fresh until it is resumed.
    if (r->fresh) {
      r->fresh = false;
    } else {
      dt = (r->realTime ? realDelta : gameDelta) * r->timeScale;
    }
    // Written as a negated comparison so that NaN becomes 0 along with negative times.
    if (!(dt >= 0.0f)) dt = 0.0f;
    detail::Advance(*r, dt);
  }
  // Erasing waits until the loop is over, so its indices stay valid. Tweens stopped between steps
  // are also removed here.
  records_.erase(std::remove_if(records_.begin(), records_.end(),
                                [](const std::shared_ptr<TweenRecord>& r) { return r->finished; }),
                 records_.end());
  stepping_ = false;
}

size_t TweenManager::activeCount() const {
  size_t n = 0;
  for (const auto& r : records_)
    if (!r->finished) ++n;
  return n;
}

// Stops a whole group when any one of its channels belongs to the object. Matches are gathered
// first because completion handlers may add tweens and so change the list; tweens created that way
// are left running.
void TweenManager::StopAll(const GameObject* object, bool complete) {
  if (object == nullptr) return;
  std::vector<TweenHandle> matches;
  for (const auto& r : records_) {
    if (r->finished) continue;
    for (const auto& c : r->channels)
      if (c.impl()->object() == object) {
        matches.push_back(TweenHandle(r->id, r));
        break;
      }
  }
  for (auto& h : matches) h.Stop(complete);
}

void TweenManager::StopAll(bool complete) {
  std::vector<TweenHandle> all;
  for (const auto& r : records_)
    if (!r->finished) all.push_back(TweenHandle(r->id, r));
  // A handler may already have stopped a tween further down this list; its handle is then no
  // longer live and Stop returns at once.
  for (auto& h : all) h.Stop(complete);
}

// --- front end ---------------------------------------------------------------

namespace {

TweenHandle Make(float duration, std::vector<TweenChannel> channels) {
  TweenManager* m = TweenManager::Running();
  if (m == nullptr) {
    // The error is logged once per process, so code that requests tweens every frame does not
    // flood the log.
    static bool logged = false;
    if (!logged) {
      logged = true;
      Log::Error("Tween requested without a running tween system");
    }
    return TweenHandle();
  }
  return m->Create(duration, std::move(channels));
}

}  // namespace

TweenHandle Tween::Move(Transform* t, glm::vec3 to, float d) { return Make(d, {TweenChannel::Move(t, to)}); }
TweenHandle Tween::MoveLocal(Transform* t, glm::vec3 to, float d) { return Make(d, {TweenChannel::MoveLocal(t, to)}); }
TweenHandle Tween::MoveLocalAxis(Transform* t, int axis, float to, float d) {
  return Make(d, {TweenChannel::MoveLocalAxis(t, axis, to)});
}
TweenHandle Tween::Rotate(Transform* t, glm::quat to, float d) { return Make(d, {TweenChannel::Rotate(t, to)}); }
TweenHandle Tween::RotateLocal(Transform* t, glm::quat to, float d) {
  return Make(d, {TweenChannel::RotateLocal(t, to)});
}
TweenHandle Tween::RotateEuler(Transform* t, glm::vec3 e, float d) {
  return Make(d, {TweenChannel::RotateEuler(t, e)});
}
TweenHandle Tween::RotateLocalEuler(Transform* t, glm::vec3 e, float d) {
  return Make(d, {TweenChannel::RotateLocalEuler(t, e)});
}
TweenHandle Tween::RotateLocalBy(Transform* t, glm::vec3 axis, float degrees, float d) {
  return Make(d, {TweenChannel::RotateLocalBy(t, axis, degrees)});
}
TweenHandle Tween::Scale(Transform* t, glm::vec3 to, float d) { return Make(d, {TweenChannel::Scale(t, to)}); }
TweenHandle Tween::Alpha(Component* target, float to, float d) { return Make(d, {TweenChannel::Alpha(target, to)}); }
TweenHandle Tween::Value(float from, float to, float d, std::function<void(float)> fn, const Object* owner) {
  return Make(d, {TweenChannel::Value(from, to, std::move(fn), owner)});
}
TweenHandle Tween::Value(glm::vec3 from, glm::vec3 to, float d, std::function<void(glm::vec3)> fn,
                         const Object* owner) {
  return Make(d, {TweenChannel::Value(from, to, std::move(fn), owner)});
}
TweenHandle Tween::Group(float duration, std::vector<TweenChannel> channels) {
  return Make(duration, std::move(channels));
}

void Tween::StopAll(const GameObject* object, bool complete) {
  if (TweenManager* m = TweenManager::Running()) m->StopAll(object, complete);
}

// Returned in double precision, so that small time differences survive after a long run.
double EasedValueClock(bool realTime) { return realTime ? Time::realtimeSinceStartup() : Time::timeAsDouble(); }

}  // namespace engine

/*
 * Keeps a clock and play flags for each particle system; no particles are simulated here. Enabling
 * may start a system, Update feeds game time to Advance, and disabling stops it and rewinds the
 * clock. Calls that reach children apply the same per-system change to each system found.
 */
#include "engine/world/particles.h"

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/data/fields.h"

namespace engine {

void ParticleSystem::describe(Fields& f) {
  f("playOnAwake", playOnAwake_)("loop", loop_)("duration", duration_)("simulationSpeed", simulationSpeed_);
}

void ParticleSystem::PlaySelf() {
  // Play on a running system changes nothing; on a paused one it resumes.
  if (!playing_) {
    ++playCount_;
    time_ = 0.0f;
  }
  playing_ = true;
  paused_ = false;
}

void ParticleSystem::StopSelf(bool clear) {
  playing_ = false;
  paused_ = false;
  // Without clear the time stays where it stopped until a later start or clear zeroes it.
  if (clear) time_ = 0.0f;
}

void ParticleSystem::Play(bool withChildren) {
  if (!withChildren) return PlaySelf();
  for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) p->PlaySelf();
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  if (!withChildren) return StopSelf(clear);
  for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) p->StopSelf(clear);
}

void ParticleSystem::Pause(bool withChildren) {
  auto pause = [](ParticleSystem* p) {
    // Only a playing system can be paused, so paused_ never holds without playing_.
    if (p->playing_) p->paused_ = true;
  };
  if (!withChildren) return pause(this);
  for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) pause(p);
}

void ParticleSystem::Clear(bool withChildren) {
  if (!withChildren) {
    time_ = 0.0f;
    return;
  }
  for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) p->time_ = 0.0f;
}

void ParticleSystem::Advance(float dt) {
  // The negated test also rejects a NaN dt.
  if (!playing_ || paused_ || !(dt > 0.0f)) return;
  time_ += dt * simulationSpeed_;
  if (time_ >= duration_) {
    // A zero duration would divide by zero below, so such a system ends at once even when looping.
    if (loop_ && duration_ > 0.0f) {
      // Drops whole cycles in one go: time 12 with duration 5 becomes 2.
      time_ -= duration_ * static_cast<float>(static_cast<int>(time_ / duration_));
    } else {
      time_ = duration_;
      playing_ = false;
    }
  }
}

void ParticleSystem::OnEnable() {
  if (playOnAwake_) PlaySelf();
}

void ParticleSystem::OnDisable() { StopSelf(true); }

void ParticleSystem::Update() { Advance(Time::deltaTime()); }

}  // namespace engine

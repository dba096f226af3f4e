/*
 * Advances the shine and dissolve parameters of an Image by the frame time. Both effects look the
 * image up on each use, the assigned one first, then the one on their own object, and skip the
 * write when there is none. Each keeps its own clock, restarted by OnEnable for the shine and by
 * Play for the dissolve.
 */
#include "engine/ui/effects.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "engine/data/fields.h"

namespace engine {

Image* ShineEffect::image() const {
  if (Image* i = image_.get()) return i;
  return gameObject()->GetComponent<Image>();
}

void ShineEffect::OnEnable() {
  time_ = 0.0f;
  if (Image* i = image()) {
    i->shine().enabled = true;
    i->shine().position = 0.0f;
  }
}

void ShineEffect::OnDisable() {
  if (Image* i = image()) i->shine().enabled = false;
}

void ShineEffect::Update() {
  Image* i = image();
  if (i == nullptr) return;
  // The defaults 0.8 and 1.5 give a cycle of 2.3 seconds. The 0.01 floor keeps it above zero; with
  // a zero cycle the loop below would never end.
  float cycle = std::max(0.01f, sweepSeconds) + std::max(0.0f, pauseSeconds);
  time_ += Time::deltaTime();
  while (time_ >= cycle) time_ -= cycle;
  i->shine().enabled = true;
  i->shine().position = std::min(1.0f, time_ / std::max(0.01f, sweepSeconds));
}

void ShineEffect::describe(Fields& f) {
  f("image", image_)("sweepSeconds", sweepSeconds)("pauseSeconds", pauseSeconds);
}

Image* DissolveEffect::image() const {
  if (Image* i = image_.get()) return i;
  return gameObject()->GetComponent<Image>();
}

void DissolveEffect::Play() {
  time_ = 0.0f;
  playing_ = true;
  if (Image* i = image()) {
    i->dissolve().enabled = true;
    i->dissolve().amount = 0.0f;
  }
}

void DissolveEffect::ResetEffect() {
  playing_ = false;
  time_ = 0.0f;
  if (Image* i = image()) {
    i->dissolve().enabled = false;
    i->dissolve().amount = 0.0f;
  }
}

void DissolveEffect::Update() {
  if (!playing_) return;
  time_ += Time::deltaTime();
  float t = durationSeconds > 0.0f ? std::min(1.0f, time_ / durationSeconds) : 1.0f;
  if (Image* i = image()) i->dissolve().amount = t;
  if (t >= 1.0f) {
    // Cleared before the event is raised, so a handler can call Play() again and the new run goes
    // on.
    playing_ = false;
    onFinished_.Raise();
  }
}

void DissolveEffect::describe(Fields& f) { f("image", image_)("durationSeconds", durationSeconds); }

}  // namespace engine

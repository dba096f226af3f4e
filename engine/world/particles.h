#pragma once
// Particle systems as play-state models: play, stop, pause, simulation speed and the time into the
// current cycle. Play and Stop reach child systems too unless told otherwise.

#include "engine/core/component.h"

namespace engine {

class ParticleSystem final : public Component {
 public:
  void Play(bool withChildren = true);
  // Stops emitting; with clear the live particles go too.
  void Stop(bool withChildren = true, bool clear = false);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);

  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isEmitting() const { return playing_ && !paused_; }
  bool isStopped() const { return !playing_ && !paused_; }

  float simulationSpeed() const { return simulationSpeed_; }
  void SetSimulationSpeed(float s) { simulationSpeed_ = s < 0.0f ? 0.0f : s; }
  float duration() const { return duration_; }
  void SetDuration(float d) { duration_ = d > 0.0f ? d : 0.0f; }
  bool loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool p) { playOnAwake_ = p; }

  // Seconds into the current cycle of the system.
  float time() const { return time_; }
  // How many times Play started the system.
  int playCount() const { return playCount_; }

  // Advances by dt x simulationSpeed (Update does this with game time).
  void Advance(float dt);

  void describe(Fields& f) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void PlaySelf();
  void StopSelf(bool clear);

  bool playing_ = false;
  bool paused_ = false;
  bool playOnAwake_ = true;
  bool loop_ = true;
  float duration_ = 5.0f;
  float simulationSpeed_ = 1.0f;
  float time_ = 0.0f;
  int playCount_ = 0;
};

}  // namespace engine

// DroneController: the flight of a hangar's drone model - take-off, fly-away, away, come-back and
// landing, each a state with fixed durations, heights and eases. Pure presentation: the mission's
// truth is the hangar's save record (drone_hangar.h).
//
// The fly-away accelerates by a factor of 3 every 1/60 s of game time up to pathMaxSpeed; the
// distance flown is the integral of that speed over the time flown, so it is the same at any frame
// rate. Its end always snaps the drone to awayLocation.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/world/particles.h"
#include "engine/world/tween.h"

namespace korvel {

class DroneController : public engine::Component {
 public:
  enum class DroneState : int { Home = 0, Away = 1, ComingHome = 2, Landing = 3, TakingOff = 4, GoingAway = 5 };

  static constexpr float kTakeOffRise = 15.0f;
  static constexpr float kAwayDistance = 300.0f;
  static constexpr float kComeBackDuration = 2.0f;
  static constexpr float kPathStartSpeed = 0.02f;
  // The speed triples once per reference frame of this length.
  static constexpr float kSpeedStep = 1.0f / 60.0f;

  engine::Ref<engine::ParticleSystem> Thruster;
  engine::Ref<engine::ParticleSystem> Warp;
  float TakeOffHeight = 0.0f;
  float TakeOffDuration = 2.0f;
  float pathDuration = 5.0f;
  float pathSpeed = 0.0f;
  float pathMaxSpeed = 1176.4706f;
  float goAwayTimer = 0.0f;
  glm::vec3 startPosition{0.0f};
  glm::vec3 startRotation{0.0f};
  glm::vec3 goAwayDirection{0.0f, 0.0f, 1.0f};
  glm::vec3 awayLocation{0.0f};

  DroneState state() const { return state_; }
  void SetState(DroneState s) { state_ = s; }
  DroneState GetState() const { return state_; }

  // Resumable routines; the hangar runs them.
  engine::Routine TakeOff();
  engine::Routine ComeBack();
  void GoAway();
  void Land();
  void ShutDown();
  void Reset();
  void MakeGone();
  void StopAllTweens();

  // Distance along goAwayDirection after `seconds` of fly-away.
  float FlyAwayDistance(float seconds) const;

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void Capture();
  void PlayLeaveSound();
  void FinishFlyAway();

  DroneState state_ = DroneState::Home;
  engine::TweenHandle TakeOffParty, LandParty, comeBackTween;
  glm::vec3 flyAwayStart_{0.0f};
  float flownSeconds_ = 0.0f;
  bool isInitialized = false;
};

}  // namespace korvel

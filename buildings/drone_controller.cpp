/*
 * Moves the drone model through its states, with tweens for the climb, the return and the landing
 * and per-frame motion for the fly-away. Outbound, the climb of TakeOff completes into GoAway, and
 * Update then flies the drone until FinishFlyAway hides it at awayLocation. Homebound, the tween
 * of ComeBack completes into Land, whose tween completes into ShutDown. The poses derive from the
 * parked pose that Capture stores once, so it has to run before anything moves the drone.
 */
#include "buildings/drone_controller.h"

#include <algorithm>
#include <cmath>

#include "core/game_context.h"
#include "core/interface_seams.h"
#include "core/seam_ref.h"
#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/world/audio.h"
#include "engine/world/ease.h"

namespace korvel {
namespace {

void PlayParticles(const engine::Ref<engine::ParticleSystem>& p) {
  if (engine::ParticleSystem* s = p.get()) s->Play();
}
void StopParticles(const engine::Ref<engine::ParticleSystem>& p) {
  if (engine::ParticleSystem* s = p.get()) s->Stop();
}

}  // namespace

void DroneController::describe(engine::Fields& f) {
  f("Thruster", Thruster)("Warp", Warp)("TakeOffDuration", TakeOffDuration)("pathDuration", pathDuration)(
      "pathMaxSpeed", pathMaxSpeed);
}

void DroneController::Awake() { Capture(); }

// Runs once per drone, from whichever of Awake, Reset and MakeGone comes first. Capturing again
// later could take a pose in mid-flight for the parking spot.
void DroneController::Capture() {
  if (isInitialized) return;
  isInitialized = true;
  engine::Transform* t = transform();
  const glm::vec3 local = t->localPosition();
  TakeOffHeight = local.y + kTakeOffRise;
  startPosition = local;
  startRotation = t->eulerAngles();
  goAwayDirection = glm::vec3(0.0f, 0.0f, 1.0f);  // its forward axis in its own space
  // The away point lies kAwayDistance further out on the line from the parent's origin through the
  // parking spot. A spot at (3, 0, 4) has length 5 and gives (183, 0, 244), after which y becomes
  // 15. A spot at the origin has no direction to divide out, so x and z stay 0.
  const float length = glm::length(local);
  awayLocation = length > 0.0f ? local + kAwayDistance * (local / length) : glm::vec3(0.0f);
  awayLocation.y = local.y + TakeOffHeight;
}

void DroneController::Start() {
  StopParticles(Thruster);
  StopParticles(Warp);
}

engine::Routine DroneController::TakeOff() {
  StopAllTweens();
  co_await engine::NextFrame{};
  engine::Transform* t = transform();
  const glm::vec3 local = t->localPosition();
  // Climb and half turn share one group, so a single completion starts the fly-away.
  TakeOffParty =
      engine::Tween::Group(TakeOffDuration,
                           {engine::TweenChannel::MoveLocal(t, {local.x, startPosition.y + TakeOffHeight, local.z}),
                            engine::TweenChannel::RotateEuler(t, startRotation + glm::vec3(0.0f, 180.0f, 0.0f))})
          .SetEase(engine::Ease::SineInOut)
          .OnComplete([this] { GoAway(); });
  PlayParticles(Thruster);
  state_ = DroneState::TakingOff;
}

void DroneController::GoAway() {
  PlayParticles(Warp);
  pathSpeed = kPathStartSpeed;
  goAwayTimer = pathDuration;
  flyAwayStart_ = transform()->localPosition();
  flownSeconds_ = 0.0f;
  state_ = DroneState::GoingAway;
  PlayLeaveSound();
  // A fly-away without a duration would never end; the drone is gone at once instead.
  if (!(pathDuration > 0.0f)) FinishFlyAway();
}

// The snap gives ComeBack a fixed starting point however far the flight got. The object is
// switched off here, so the hangar switches it on again before it starts either flight routine.
void DroneController::FinishFlyAway() {
  goAwayTimer = 0.0f;
  transform()->SetLocalPosition(awayLocation);
  state_ = DroneState::Away;
  gameObject()->SetActive(false);
}

void DroneController::PlayLeaveSound() {
  const GameContext& game = Game();
  IHUDController* hud = game.HUD();
  engine::AudioSource* audio = hud != nullptr ? hud->HudAudioSource() : nullptr;
  ISoundFX* sounds = game.SoundFX();
  if (audio != nullptr && sounds != nullptr) {
    if (auto clip = sounds->DroneLeave()) audio->PlayOneShot(clip);
  }
}

float DroneController::FlyAwayDistance(float seconds) const {
  if (!(seconds > 0.0f)) return 0.0f;
  // speed(u) = start x 3^(u / step), capped; its integral in closed form.
  const double rate = std::log(3.0) / kSpeedStep;
  const double start = kPathStartSpeed;
  // Keeping the cap at or above the start speed keeps the logarithm from going negative. With the
  // default maximum the cap is reached after about 0.167 s and 17.8 units; a full 5 s flight
  // covers about 5,704 units.
  const double cap = std::max<double>(pathMaxSpeed, start);
  const double capTime = std::log(cap / start) / rate;
  const double u = seconds;
  if (u <= capTime) return static_cast<float>(start * (std::exp(rate * u) - 1.0) / rate);
  const double toCap = start * (std::exp(rate * capTime) - 1.0) / rate;
  return static_cast<float>(toCap + cap * (u - capTime));
}

void DroneController::Update() {
  // The timer test also guards the division by pathDuration below, because GoAway ends the flight
  // at once when that duration is not positive.
  if (state_ != DroneState::GoingAway || !(goAwayTimer > 0.0f)) return;
  const float dt = engine::Time::deltaTime();
  engine::Transform* t = transform();
  t->Rotate(glm::vec3(0.0f, 240.0f, -40.0f) * dt / pathDuration);
  flownSeconds_ += dt;
  // The offset is applied in the parent's space, so the spin above does not bend the path.
  t->SetLocalPosition(flyAwayStart_ + goAwayDirection * FlyAwayDistance(flownSeconds_));
  // Double is needed here: after 5 s the power is 3^300, far beyond the range of float.
  const double grown = kPathStartSpeed * std::pow(3.0, static_cast<double>(flownSeconds_) / kSpeedStep);
  pathSpeed = static_cast<float>(std::min<double>(grown, pathMaxSpeed));
  goAwayTimer -= dt;
  if (goAwayTimer <= 0.0f) FinishFlyAway();
}

engine::Routine DroneController::ComeBack() {
  StopAllTweens();
  comeBackTween.Stop();
  co_await engine::NextFrame{};
  PlayParticles(Thruster);
  PlayParticles(Warp);
  goAwayTimer = 0.0f;
  state_ = DroneState::ComingHome;
  engine::Transform* t = transform();
  // Face the parking spot (a local position, so turned into the world first), level.
  engine::Transform* parent = t->parent();
  const glm::vec3 home = parent != nullptr ? parent->TransformPoint(startPosition) : startPosition;
  const glm::vec3 here = t->position();
  // Aiming at the drone's own height keeps it level. Straight above the spot there is no
  // horizontal direction to face, so the heading stays.
  if (glm::length(glm::vec2(home.x - here.x, home.z - here.z)) > 1e-4f) t->LookAt(glm::vec3(home.x, here.y, home.z));
  comeBackTween = engine::Tween::MoveLocal(t, {startPosition.x, TakeOffHeight, startPosition.z}, kComeBackDuration)
                      .SetEase(engine::Ease::CubicOut)
                      .OnComplete([this] { Land(); });
}

void DroneController::Land() {
  StopParticles(Warp);
  StopAllTweens();
  state_ = DroneState::Landing;
  engine::Transform* t = transform();
  LandParty = engine::Tween::Group(TakeOffDuration, {engine::TweenChannel::MoveLocal(t, startPosition),
                                                     engine::TweenChannel::RotateEuler(t, startRotation)})
                  .SetEase(engine::Ease::CubicInOut)
                  .OnComplete([this] { ShutDown(); });
  PlayParticles(Thruster);
}

// Writes the exact parked pose, so no rest of the landing tween carries over into the next
// take-off.
void DroneController::ShutDown() {
  StopParticles(Thruster);
  StopParticles(Warp);
  transform()->SetLocalPosition(startPosition);
  transform()->SetEulerAngles(startRotation);
  state_ = DroneState::Home;
}

void DroneController::Reset() {
  Capture();  // the hangar may reset before the drone itself woke
  StopParticles(Thruster);
  StopParticles(Warp);
  StopAllTweens();
  // A come-back still under way would otherwise land the drone again from where it stood.
  comeBackTween.Stop();
  goAwayTimer = 0.0f;
  transform()->SetLocalPosition(startPosition);
  transform()->SetEulerAngles(startRotation);
  state_ = DroneState::Home;
}

// Puts the drone where a finished fly-away would have left it, for a mission still running after a
// load.
void DroneController::MakeGone() {
  Capture();
  transform()->SetLocalPosition(awayLocation);
  state_ = DroneState::Away;
}

// Clearing goAwayTimer also halts the fly-away in Update. The state is left to the caller, and
// comeBackTween is not covered: ComeBack and Reset stop it themselves.
void DroneController::StopAllTweens() {
  pathSpeed = 0.0f;
  goAwayTimer = 0.0f;
  TakeOffParty.Stop();
  LandParty.Stop();
}

}  // namespace korvel

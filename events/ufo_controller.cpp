/*
 * Runs one UFO from arrival to removal as a chain of timed steps, each starting the next. Init
 * stores the path and calls GoToNext, which tweens one leg and schedules its end; the leg end
 * starts HangAround, which waits, advances _waypointIndex and calls GoToNext again until the last
 * point is reached. Crash breaks the chain: it sets _isCrashing, which those steps check, cancels
 * what is pending and brings on Land, which pays the reward and destroys the object. Queued
 * callbacks hold a Ref and look the UFO up again when they run.
 */
#include "events/ufo_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "core/delayed_event_handler.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/own_random.h"
#include "engine/core/time.h"
#include "engine/data/numbers.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"
#include "events/random_events_manager.h"
#include "events/ufo_crash_reward_display.h"
#include "save/savegame.h"

namespace korvel {

namespace {

// The fall lasts distance / 20 * 0.7 seconds: 20 units take 0.7 s, and the tumbling stops after
// 0.8 of that, at 0.56 s.
constexpr float kFallSpeed = 20;
constexpr float kFallTimeShare = 0.7f;
constexpr float kTumbleShare = 0.8f;
constexpr float kSpinDegrees = 400;
constexpr float kBobDepth = 0.2f;
constexpr float kBobSeconds = 0.6f;
constexpr int kBobLoops = 6;
constexpr double kUnboundedReward = 1000;
constexpr int kUnboundedSpread = 400;

// Silent when there is no HUD or the HUD has no audio source.
void PlayOnHud(const char* clip) {
  IHUDController* hud = Game().HUD();
  if (engine::AudioSource* audio = hud != nullptr ? hud->HudAudioSource() : nullptr) audio->PlayOneShot(clip);
}

}  // namespace

// ---- the reward ---------------------------------------------------------------------------------

int UfoController::RewardSpread(double rate) {
  if (std::isinf(rate)) return kUnboundedSpread;
  const double c = std::isnan(rate) ? 0.0 : std::abs(rate);
  // One below the largest int, so a draw from 0 to n (n + 1 values) stays defined.
  return std::clamp(engine::FloatToInt32(engine::RoundHalfEven(0.4 * c)), 0, std::numeric_limits<int>::max() - 1);
}

// The draw b moves the reward between 1.2 and about 0.8 times the rate. For a rate of 100 the
// spread is 40, so b = 0 gives 120, b = 20 gives 100 and b = 40 gives 80. A negative rate counts
// by its size, and NaN counts as 0.
int64_t UfoController::RewardAmount(double rate, int b) {
  const double c = std::isinf(rate) ? kUnboundedReward : (std::isnan(rate) ? 0.0 : std::abs(rate));
  // A whole amount of 0 or more, whatever the rate: no NaN or negative payment reaches the wallet.
  return std::max<int64_t>(0, engine::FloatToInt64(c + (0.2 * c - static_cast<double>(b))));
}

std::pair<ResourceType, int64_t> UfoController::GenerateReward() {
  ResearchEffectManager* research = Game().Research();
  if (research == nullptr) return {ResourceType::None, 0};
  const auto& rates = research->GetProductionRatesFromAllBases(kRewardMinutes);
  if (rates.empty()) return {ResourceType::None, 0};
  // Each resource in the map is equally likely, however large its rate. A picked resource with
  // rate 0 yields amount 0, for which Land shows no label and pays nothing.
  const size_t pick = static_cast<size_t>(_rnd.Next(static_cast<int>(rates.size())));
  auto it = rates.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(pick));
  const double rate = it->second;
  const int n = RewardSpread(rate);
  const int b = _rnd.Next(n + 1);
  return {it->first, RewardAmount(rate, b)};
}

// ---- life ---------------------------------------------------------------------------------------

void UfoController::Awake() { _rnd = engine::OwnRandom(*this); }

void UfoController::Start() {
  if (engine::ParticleSystem* burst = Explosion.get()) burst->gameObject()->SetActive(false);
  PlayOnHud("UFOAppearsFX");
}

void UfoController::OnDisable() { CancelLegEnd(); }

// An empty id means no leg end is queued. The id is cleared even when the queue is gone, so a
// second call does nothing.
void UfoController::CancelLegEnd() {
  if (_movementCompletionHandler.empty()) return;
  if (DelayedEventHandler* queue = Game().DelayedEvents()) queue->CancelHandler(_movementCompletionHandler);
  _movementCompletionHandler.clear();
}

engine::GameObject* UfoController::TapTarget() const {
  if (auto* handler = gameObject()->GetComponentInChildren<UfoClickHandler>()) return handler->gameObject();
  return gameObject();
}

// ---- the flight ---------------------------------------------------------------------------------

void UfoController::Init(std::vector<glm::vec3> targetPoints, RandomEventsManager* eventManager) {
  _waypoints = std::move(targetPoints);
  _randomEvents = eventManager;
  _waypointIndex = 0;
  flying_ = true;
  GoToNext();
}

// Empty references are dropped, which shortens the path: of four entries with one empty, two
// remain hover points and the last is still the exit.
void UfoController::Init(const std::vector<engine::Ref<engine::Transform>>& path, RandomEventsManager* eventManager) {
  std::vector<glm::vec3> points;
  for (const auto& p : path) {
    if (const engine::Transform* t = p.get()) points.push_back(t->position());
  }
  Init(std::move(points), eventManager);
}

void UfoController::GoToNext() {
  if (_isCrashing) return;
  if (_waypointIndex < 0 || static_cast<size_t>(_waypointIndex) >= _waypoints.size()) {
    // A path without points ends as if the exit was reached.
    StopAllTweens();
    flying_ = false;
    if (RandomEventsManager* manager = _randomEvents.get()) manager->OnUfoDisappear(this);
    return;
  }
  // The spin and bob may finish on their own; only the references go.
  _rotationTween = {};
  _upDownTween = {};
  const glm::vec3 point = _waypoints[static_cast<size_t>(_waypointIndex)];
  // A Speed of 0 or less gives a duration of 0 rather than a division by zero or a negative time.
  const float duration = Speed > 0 ? glm::length(transform()->position() - point) / Speed : 0.0f;
  _movementTween = engine::Tween::Move(transform(), point + kHoverOffset, duration).SetEase(engine::Ease::SineInOut);
  engine::Ref<UfoController> self = this;
  auto legEnd = [self] {
    if (UfoController* ufo = self.get()) {
      // The queue entry has now run, so its id is forgotten before the hover starts; otherwise
      // CancelLegEnd would try to cancel a spent entry.
      ufo->_movementCompletionHandler.clear();
      ufo->hover_ = ufo->StartRoutine(ufo->HangAround());
    }
  };
  if (DelayedEventHandler* queue = Game().DelayedEvents()) {
    _movementCompletionHandler = queue->EnqueueEntry(duration, legEnd);
  } else {
    // Without a queue a routine does the waiting. The UFO and the wait are parameters, not
    // captures, because a coroutine keeps its parameters in its own frame while the temporary
    // lambda object is gone after this statement. hover_ holds this wait first and then the hover,
    // so Crash can stop either one.
    hover_ = StartRoutine([](UfoController* ufo, float wait) -> engine::Routine {
      co_await engine::Seconds{wait};
      ufo->hover_ = ufo->StartRoutine(ufo->HangAround());
    }(this, duration));
  }
}

engine::Routine UfoController::HangAround() {
  if (_isCrashing) co_return;
  // The last point is the exit, where the UFO does not hover. With four points, indexes 0 to 2
  // hover and index 3 gives 3 + 1 >= 4, which ends the flight and tells the manager.
  if (static_cast<size_t>(_waypointIndex) + 1 >= _waypoints.size()) {
    StopAllTweens();
    flying_ = false;
    if (RandomEventsManager* manager = _randomEvents.get()) manager->OnUfoDisappear(this);
    co_return;
  }
  engine::Transform* t = transform();
  _rotationTween = engine::Tween::RotateEuler(t, t->eulerAngles() + glm::vec3(0, kSpinDegrees, 0), kHoverSeconds)
                       .SetEase(engine::Ease::SineInOut);
  _upDownTween = engine::Tween::Move(t, t->position() - glm::vec3(0, kBobDepth, 0), kBobSeconds)
                     .SetLoops(kBobLoops, engine::LoopType::PingPong)
                     .SetEase(engine::Ease::SineInOut);
  co_await engine::Seconds{kHoverSeconds};
  // A tap can come during the wait. Crash stops this routine as well, but the check makes sure
  // that a falling UFO never starts another leg.
  if (_isCrashing) co_return;
  ++_waypointIndex;
  GoToNext();
}

void UfoController::StopAllTweens() {
  _upDownTween.Stop();
  _rotationTween.Stop();
  _fallTween.Stop();
  _movementTween.Stop();
}

void UfoController::StopEveryTween() {
  StopAllTweens();
  // A leg drops its references to the last hover's bob and spin, which may still run: a falling
  // or landed UFO must not be pulled back up by them.
  engine::Tween::StopAll(gameObject());
}

// Turns by degrees per second times the frame time, so the tumble looks the same at any frame
// rate. In the 0.56 s of a 20 unit fall it turns about 95 degrees around x and 202 around z.
void UfoController::Update() {
  if (!_isTumbling) return;
  const float dt = engine::Time::deltaTime();
  transform()->Rotate({170.0f * dt, 0.0f, 360.0f * dt});
}

// ---- the tap and the fall -----------------------------------------------------------------------

void UfoController::Crash() {
  if (_isCrashing) return;
  // Set before anything is stopped or the manager is called, so a repeated tap returns at once and
  // GoToNext and HangAround do no more work.
  _isCrashing = true;
  StopEveryTween();
  StopRoutine(hover_);
  CancelLegEnd();
  if (RandomEventsManager* manager = _randomEvents.get()) manager->OnUfoTap();
  const glm::vec3 from = transform()->position();
  engine::RaycastHit hit;
  const bool ground =
      engine::Physics::Raycast(from, {0, -1, 0}, hit, kGroundRayLength, engine::LayerMask::GetMask({"Ground"}));
  // Without ground below it the UFO bursts where it is, so nothing stays hanging in the air.
  const glm::vec3 landing = ground ? hit.point : from;
  const float duration = glm::length(landing - from) / kFallSpeed * kFallTimeShare;
  _fallTween = engine::Tween::Move(transform(), landing, duration).SetEase(engine::Ease::SineIn);
  // With no distance to fall the duration is 0 and there is nothing to tumble through.
  _isTumbling = duration > 0;
  engine::Ref<UfoController> self = this;
  auto land = [self, landing] {
    if (UfoController* ufo = self.get()) ufo->Land(landing);
  };
  auto stopTumbling = [self] {
    if (UfoController* ufo = self.get()) ufo->StopTumbling();
  };
  if (DelayedEventHandler* queue = Game().DelayedEvents()) {
    // Neither id is kept, so CancelLegEnd does not withdraw these two entries. If the UFO is
    // destroyed during the fall, the Ref comes back empty and no landing, reward or catch follows.
    queue->EnqueueEntry(duration, land);
    queue->EnqueueEntry(duration * kTumbleShare, stopTumbling);
  } else {
    // Without a queue nothing could call back at the end of the fall, so the UFO lands at once and
    // Land stops the fall tween just started.
    Land(landing);
  }
}

void UfoController::Land(glm::vec3 hitPoint) {
  if (landed_) return;
  // Guards the payment and the catch count: both happen at most once for each UFO.
  landed_ = true;
  CancelLegEnd();
  PlayOnHud("UfoCrashFX");
  if (engine::ParticleSystem* burst = Explosion.get()) {
    // Start switched the burst's object off, so it must be active again before Play.
    burst->gameObject()->SetActive(true);
    burst->transform()->SetLocalPosition({0, 0, 0});
    burst->Play();
  }
  const auto [resource, amount] = GenerateReward();
  if (amount > 0) {
    const glm::vec3 at{transform()->position().x, hitPoint.y, transform()->position().z};
    UfoCrashRewardDisplayController::Show(RewardDisplayPrefab, at, amount, resource);
    if (ResourceWallet* wallet = Game().Wallet()) wallet->ChangeResources(resource, amount);
  }
  // Counted here, on landing: a UFO whose fall never ends is not a catch.
  Savegame::IncreaseUFOCatches();
  engine::Log::Info("UFO landed: " + std::to_string(amount) + " " + std::string(engine::EnumName(resource)));
  // Only the model is hidden. The UFO's own object stays for kDestroyDelay, 2.5 s, which leaves
  // the burst time to play.
  if (engine::GameObject* model = Model.get()) model->SetActive(false);
  // Tweens stop before the position is set, because one still running would move the UFO off the
  // landing point again.
  StopEveryTween();
  _isTumbling = false;
  transform()->SetPosition(hitPoint);
  engine::Destroy(gameObject(), kDestroyDelay);
}

void UfoController::describe(engine::Fields& f) {
  f("Speed", Speed)("Explosion", Explosion)("Model", Model)("RewardDisplayPrefab", RewardDisplayPrefab);
}

// ---- the tap receiver and the marker -------------------------------------------------------------

void UfoClickHandler::Start() {
  // A parent that is already set is kept. Otherwise the nearest UfoController is taken, searching
  // from this object up through its ancestors.
  if (UfoParent) return;
  for (engine::Transform* t = transform(); t != nullptr && !UfoParent; t = t->parent()) {
    UfoParent = t->gameObject()->GetComponent<UfoController>();
  }
}

void UfoClickHandler::OnPointerDown(engine::PointerEventData&) {
  // Searches again when the parent was not found earlier or a tap comes before Start has run.
  if (!UfoParent) Start();
  if (UfoController* ufo = UfoParent.get()) ufo->Crash();
}

void UFOHoverPoint::describe(engine::Fields& f) { f("BallColor", BallColor); }

}  // namespace korvel

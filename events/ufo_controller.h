// UfoController: the UFO the random events send over the unlocked bases. It flies to 19 units
// above each of three hover points, spins and bobs there for 1.8 s, and leaves through the exit,
// where the manager hears of it. A tap (UfoClickHandler on its model) brings it down: it drops
// to the ground below, tumbling, bursts on landing and pays about a quarter hour's production of
// one resource of the planet, shown by the floating reward label. The catch is counted when it
// lands, so a UFO that never lands is never counted. UfoClickHandler passes the tap on;
// UFOHoverPoint marks hover points in scenes and does nothing in the game.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/data/random.h"
#include "engine/ui/pointer_events.h"
#include "engine/world/color.h"
#include "engine/world/particles.h"
#include "engine/world/tween.h"

namespace korvel {

class RandomEventsManager;

class UfoController : public engine::Component {
 public:
  // Where the UFO flies above a hover point, and how far down it looks for ground.
  static constexpr glm::vec3 kHoverOffset{1, 19, 0};
  static constexpr float kGroundRayLength = 100;
  static constexpr float kHoverSeconds = 1.8f;
  static constexpr float kDestroyDelay = 2.5f;
  static constexpr int kRewardMinutes = 15;

  float Speed = 10;  // units per second
  engine::Ref<engine::ParticleSystem> Explosion;
  engine::Ref<engine::GameObject> Model;
  engine::Template RewardDisplayPrefab;

  // Starts the flight over `targetPoints` (three hover points, then the exit).
  void Init(std::vector<glm::vec3> targetPoints, RandomEventsManager* eventManager);
  void Init(const std::vector<engine::Ref<engine::Transform>>& path, RandomEventsManager* eventManager);
  // The tap; a second tap does nothing.
  void Crash();
  void StopAllTweens();
  // A resource the planet produces and about 15 minutes of its output; (None, 0) when nothing is
  // produced. Always a whole amount of 0 or more.
  std::pair<ResourceType, int64_t> GenerateReward();

  bool IsFlying() const { return flying_ && !_isCrashing; }
  bool IsCrashing() const { return _isCrashing; }
  bool HasLanded() const { return landed_; }
  int WaypointIndex() const { return _waypointIndex; }
  const std::vector<glm::vec3>& Waypoints() const { return _waypoints; }
  // The object a tap brings the UFO down through (its model, or the UFO itself).
  engine::GameObject* TapTarget() const;

  // The reward for one production rate and a draw b from 0 to n (n from RewardSpread).
  static int64_t RewardAmount(double rate, int b);
  static int RewardSpread(double rate);

  engine::Random _rnd{0};

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void GoToNext();
  engine::Routine HangAround();
  void StopTumbling() { _isTumbling = false; }
  void Land(glm::vec3 hitPoint);
  void CancelLegEnd();
  void StopEveryTween();

  std::vector<glm::vec3> _waypoints;
  int _waypointIndex = 0;
  engine::Ref<RandomEventsManager> _randomEvents;
  engine::TweenHandle _movementTween, _rotationTween, _upDownTween, _fallTween;
  std::string _movementCompletionHandler;
  bool _isCrashing = false;
  bool _isTumbling = false;
  bool flying_ = false;
  bool landed_ = false;
  engine::RoutineHandle hover_;
};

// The tap receiver on the UFO's model.
class UfoClickHandler : public engine::Component, public engine::IPointerDownHandler {
 public:
  engine::Ref<UfoController> UfoParent;
  void OnPointerDown(engine::PointerEventData& e) override;

 protected:
  void Start() override;
};

// A hover point's marker, drawn by scene tools only.
class UFOHoverPoint : public engine::Component {
 public:
  engine::Color BallColor{1, 0.92f, 0.016f, 1};
  void describe(engine::Fields& f) override;
};

}  // namespace korvel

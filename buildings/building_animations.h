// The small controllers that make buildings look alive: moving parts, spinning wheels and
// particle effects in step with production, all scaled by the building's speed factor
// (BuildingModel::ProductionSpeedFactor, read each frame). None of them changes the game state;
// energy comes from the bought buildings' definitions and the radar station has its own file.
//
// Tier-2 buildings follow the production signals of IProductionState (production_state.h) on
// their object; tier-1 buildings follow their model's OnModelEnabled and their production timer.
#pragma once

#include <vector>

#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/data/random.h"
#include "engine/world/particles.h"
#include "engine/world/renderer.h"
#include "engine/world/spline_component.h"
#include "engine/world/tween.h"

namespace korvel {

class BuildingModel;
class BuildingSlotController;
class IProductionState;
class ProductionBuildingTier1Controller;

// A part that moves one local coordinate back and forth (SineInOut, ping-pong, 999 round trips)
// from where it stood when the tween was built; after the last trip a fresh one starts from there.
class LoopTween {
 public:
  // Replaces any running tween. The new one is paused at once when startPaused.
  void Build(engine::Transform* part, int axis, float distance, float duration, float loopDelay, bool startPaused);
  bool exists() const { return handle_.isActive(); }
  bool isPaused() const { return handle_.isPaused(); }
  void Pause() { handle_.Pause(); }
  void Resume() { handle_.Resume(); }
  void SetTimeScale(float s);
  // Ends it where it stands and drops the handle.
  void Stop();
  float timeScale() const { return timeScale_; }

 private:
  engine::TweenHandle handle_;
  float timeScale_ = 1.0f;
};

// Turns its object about its own up axis by rotSpeed degrees per second.
class Rotate : public engine::Component {
 public:
  float rotSpeed = 3.0f;
  void describe(engine::Fields& f) override;

 protected:
  void Update() override;
};

class FactoryController : public engine::Component {
 public:
  static constexpr float DriverMovementSpan = 1.1f;
  static constexpr float DriverMovementDuration = 2.0f;

  engine::Ref<engine::GameObject> Driver;
  engine::Ref<engine::ParticleSystem> Smoke;
  bool checkForAnimation = true;

  void StartAnimation();
  void StopAnimation();
  const LoopTween& DriverMovement() const { return driverMovement_; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnModelEnabled();
  void BuildTween();
  engine::Routine CheckLoop();

  engine::Ref<BuildingModel> model_;
  engine::Transform* DriverTransform = nullptr;
  LoopTween driverMovement_;
  engine::RoutineHandle check_;
  engine::Subscription modelEnabled_, started_, ended_;
};

class MachinePartsPressController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> CrossBar;
  engine::Ref<engine::GameObject> Tool;
  float CrossBarMoveSpan = 1.2f;
  float ToolMoveSpan = 0.5f;
  float CrossBarMovementTime = 1.8f;
  float ToolMovementTime = 1.0f;
  engine::Random rnd{engine::Random::FromNewGuid()};

  void StartAnimation();
  void StopAnimation();
  const LoopTween& CrossBarMovement() const { return crossBarMovement_; }
  const LoopTween& ToolMovement() const { return toolMovement_; }
  float ToolLoopDelay() const { return toolDelay_; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnModelEnabled();
  void BuildTweens(bool startPaused);
  engine::Routine FirstCheck();

  engine::Ref<BuildingModel> model_;
  LoopTween crossBarMovement_, toolMovement_;
  float toolDelay_ = 0.0f;
  bool isInitialized = false;
  engine::Subscription modelEnabled_, started_, ended_;
};

class IronMelterController : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> Smoke;
  engine::Ref<Rotate> ventRotate;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<BuildingModel> model_;
  float ventRotateStartSpeed = 0.0f;
  engine::Subscription started_, ended_;
};

class FermentationTankController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> RotatingTube;
  engine::Ref<engine::ParticleSystem> Bubbles;
  float baseAnimationSpeed = 8.0f;
  bool animationIsGoing = false;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<BuildingModel> model_;
  engine::Subscription started_, ended_;
};

class LithiumPoolController : public engine::Component {
 public:
  static constexpr float DriverMovementSpan = 1.8f;
  static constexpr float DriverMovementDuration = 3.0f;

  engine::Ref<engine::GameObject> Bar;
  const LoopTween& DriverMovement() const { return driverMovement_; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnModelEnabled();
  engine::Ref<BuildingModel> model_;
  LoopTween driverMovement_;
  engine::Subscription modelEnabled_;
};

// Shared by the copper mine and the driller wheel: the turn of one frame in proportion to the
// building's real production rate (recipe duration over the researched one).
class RateFollower {
 public:
  // dt x s x recipe duration / production duration, or 0 while either is unknown or not positive.
  float Turn(BuildingModel& model, float dt);
  void ReadDuration(BuildingModel& model);

 private:
  const ProductionRecipeDefinition* recipe = nullptr;
  float productionDuration = 0.0f;
  bool read_ = false;
};

class CopperMineController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ArmLong, ArmMedium, ArmShort, WheelLong, WheelMedium, WheelShort;
  float LongArmSpeed = 10.0f;
  float MediumArmSpeed = 20.0f;
  float ShortArmSpeed = 30.0f;
  float WheelSpeed = 90.0f;
  engine::Ref<engine::Renderer> RockMeshForVisibility;

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  engine::Ref<BuildingModel> model_;
  RateFollower rate_;
  engine::Subscription artifacts_;
};

class DrillerWheelController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Wheel;
  float WheelSpeed = 2.0f;
  engine::Ref<engine::ParticleSystem> Dust, Debris1, Debris2;

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  engine::Ref<BuildingModel> model_;
  engine::Ref<engine::Renderer> WheelMesh;
  RateFollower rate_;
  float lastSpeedFactor = 0.0f;
  engine::Subscription artifacts_;
};

class MercuryMineController : public engine::Component {
 public:
  enum class MercuryMineState : int { Station = 0, GoingDown = 1, BeingDown = 2, GoingUp = 3 };

  engine::Ref<engine::SplineFollower> PathController;
  float DrivingSpeed = 20.0f;

  MercuryMineState state() const { return state_; }
  void StartGoingDown();
  void StartGoingUp();

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnModelEnabled();
  engine::Ref<BuildingModel> model_;
  MercuryMineState state_ = MercuryMineState::Station;
  float productionDuration = 0.0f;
  engine::Subscription modelEnabled_, produced_;
};

// Turns each of its parts about the part's own up axis at rotateVelocity degrees per second,
// whatever the building does. The radar dish and the silo are this one animation at their own
// default speeds.
class SpinningParts : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> Rotatables;
  float rotateVelocity;
  void describe(engine::Fields& f) override;

 protected:
  explicit SpinningParts(float defaultVelocity) : rotateVelocity(defaultVelocity) {}
  void Update() override;
};

class RadarDishController final : public SpinningParts {
 public:
  RadarDishController() : SpinningParts(3.0f) {}
};

class SiloController final : public SpinningParts {
 public:
  SiloController() : SpinningParts(30.0f) {}
};

class SolarPanelController : public engine::Component {
 public:
  static constexpr float kTiltDuration = 3.0f;
  engine::Ref<engine::GameObject> Rotatable;

  // Tilts the panel to `value` degrees about its x axis, keeping its other two angles.
  void RotateToValue(float value);
  void describe(engine::Fields& f) override;

 private:
  engine::TweenHandle tilt_;
};

// The resources this storage building keeps, in the order its warehouse menu lists them.
class StorageController : public engine::Component {
 public:
  std::vector<ResourceType> Resources;
  void describe(engine::Fields& f) override;
};

// Pairs a building with its slot in the scene.
class SlottedBuilding : public engine::Component {
 public:
  engine::Ref<BuildingModel> Building;
  engine::Ref<BuildingSlotController> Slot;
  void describe(engine::Fields& f) override;
};

// Energy comes from the definitions of the bought plants; these only mark the objects.
class NuclearPowerPlantController : public engine::Component {};
class NuclearSubPlantController : public engine::Component {};
class AsteroidController : public engine::Component {};
class BarPresserController : public engine::Component {};

class SulfurMinerController : public engine::Component {
 protected:
  void Start() override;

 private:
  engine::Ref<BuildingModel> model_;
};

}  // namespace korvel

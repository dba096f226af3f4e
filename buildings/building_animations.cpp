/*
 * Animates buildings by moving parts along an axis, turning them, or playing particles, mostly in
 * step with production. Controllers look up their BuildingModel in Awake or Start, let production
 * or model events switch the animation on and off, and pass the model's speed factor on in Update.
 * Back-and-forth motion goes through LoopTween, which must be built before it can be resumed and
 * is stopped when its controller is disabled. Continuous turning is computed per frame, and the
 * copper mine and driller share RateFollower for it. Subscriptions capture the controller itself,
 * so the handles kept as members tie them to its lifetime.
 */
#include "buildings/building_animations.h"

#include <cmath>

#include "bases/building_model.h"
#include "bases/building_slot.h"
#include "buildings/production_building_tier1_controller.h"
#include "buildings/production_state.h"
#include "engine/core/component_registry.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/world/ease.h"
#include "save/savegame.h"

namespace korvel {
namespace {

// A reference that resolves to nothing gives null, which LoopTween::Build and SpinUp take to mean
// there is no part to move.
engine::Transform* PartOf(const engine::Ref<engine::GameObject>& part) {
  engine::GameObject* go = part.get();
  return go != nullptr ? go->transform() : nullptr;
}

// Without a model the factor is 1, so a speed multiplied by it keeps its base value.
float SpeedOf(const engine::Ref<BuildingModel>& model) {
  const BuildingModel* m = model.get();
  return m != nullptr ? m->ProductionSpeedFactor() : 1.0f;
}

// The model can exist before its data does. The updates of the factory, press, tank and pool wait
// for both before they use the speed factor.
bool RecordBound(const engine::Ref<BuildingModel>& model) {
  BuildingModel* m = model.get();
  return m != nullptr && m->Data() != nullptr;
}

// An object without a production state counts as idle.
bool IsWorking(engine::GameObject* object) {
  const IProductionState* state = FindProductionState(object);
  return state != nullptr && state->IsWorking();
}

// Turns a part about its own up axis.
void SpinUp(engine::Transform* part, float degrees) {
  if (part != nullptr) part->Rotate({0.0f, degrees, 0.0f});
}

}  // namespace

// ---- LoopTween ------------------------------------------------------------------------------

void LoopTween::Build(engine::Transform* part, int axis, float distance, float duration, float loopDelay,
                      bool startPaused) {
  // The old tween ends and the handle is cleared before the early return, so a missing part leaves
  // exists() false instead of keeping a stale tween.
  handle_.Stop();
  handle_ = {};
  if (part == nullptr || !engine::Tween::Exists()) return;
  // The target is absolute and based on the part's current position: a part at 1.0 with distance
  // 2.2 swings between 1.0 and 3.2. Any starting offset must therefore be applied before Build.
  const float from = part->localPosition()[axis];
  // Rebuilt from wherever the part stands when the last trip ends.
  handle_ = engine::Tween::MoveLocalAxis(part, axis, from + distance, duration)
                .SetEase(engine::Ease::SineInOut)
                .SetLoops(999, engine::LoopType::PingPong)
                .SetLoopDelay(loopDelay)
                .SetTimeScale(timeScale_)
                .OnComplete([this, part, axis, distance, duration, loopDelay] {
                  // The callback holds raw pointers to this object and the part, so the LoopTween
                  // must stay at its address and the tween must be stopped before either is
                  // destroyed.
                  Build(part, axis, distance, duration, loopDelay, false);
                });
  if (startPaused) handle_.Pause();
}

// The scale is stored as well as applied, so a tween built later starts at the current speed
// rather than at 1.
void LoopTween::SetTimeScale(float s) {
  timeScale_ = s;
  handle_.SetTimeScale(s);
}

void LoopTween::Stop() {
  // The handle is told to stop only while the tween system exists, but it is dropped either way,
  // so exists() is false afterwards.
  if (engine::Tween::Exists()) handle_.Stop();
  handle_ = {};
}

// ---- Rotate ---------------------------------------------------------------------------------

void Rotate::describe(engine::Fields& f) { f("rotSpeed", rotSpeed); }

// rotSpeed is read every frame, so a change made by another controller, as IronMelterController
// does, shows at the next update. At 3 degrees per second a frame of 0.02 s turns 0.06 degrees.
void Rotate::Update() { SpinUp(transform(), rotSpeed * engine::Time::deltaTime()); }

// ---- FactoryController ----------------------------------------------------------------------

void FactoryController::describe(engine::Fields& f) { f("Driver", Driver)("Smoke", Smoke); }

void FactoryController::Awake() {
  model_ = GetComponent<BuildingModel>();
  if (BuildingModel* m = model_.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelEnabled(); });
}

void FactoryController::OnEnable() {
  // Held while enabled (not only from waking), so a building shown again keeps following production.
  if (IProductionState* state = FindProductionState(gameObject())) {
    started_ = state->ProductionStarted().Subscribe([this] { StartAnimation(); });
    ended_ = state->ProductionEnded().Subscribe([this] { StopAnimation(); });
  }
}

// A second enable leaves a live tween alone, since a rebuild would take the driver's mid-swing
// position as its new start. After OnDisable has stopped the tween, the next enable builds a new
// one.
void FactoryController::OnModelEnabled() {
  if (!driverMovement_.exists()) BuildTween();
  // A building enabled twice during a load keeps one check.
  if (!check_.running()) check_ = StartRoutine(CheckLoop());
}

void FactoryController::BuildTween() {
  const bool hadTween = driverMovement_.exists();
  DriverTransform = PartOf(Driver);
  // Without an earlier live tween the last argument comes out true, so the driver starts paused
  // until StartAnimation or CheckLoop resumes it. It travels 2 x 1.1 = 2.2 units along local z in
  // 2 seconds.
  driverMovement_.Build(DriverTransform, 2, 2.0f * DriverMovementSpan, DriverMovementDuration, 0.0f,
                        !(hadTween && IsWorking(gameObject())));
}

// Polls every half second so the driver also matches production that was already running when the
// signals were subscribed. It corrects only the driver; the smoke follows the start and end
// signals.
engine::Routine FactoryController::CheckLoop() {
  while (checkForAnimation) {
    co_await engine::Seconds{0.5f};
    // The flag can be cleared during the wait, so it is tested again before the tween is touched.
    if (!checkForAnimation) break;
    if (IsWorking(gameObject())) {
      driverMovement_.Resume();
    } else {
      driverMovement_.Pause();
    }
  }
}

void FactoryController::StartAnimation() {
  // OnDisable drops the tween, so the first production start after that has to build it again
  // before it can be resumed.
  if (!driverMovement_.exists()) BuildTween();
  driverMovement_.Resume();
  if (engine::ParticleSystem* smoke = Smoke.get()) smoke->Play();
}

void FactoryController::StopAnimation() {
  if (!driverMovement_.exists()) return;
  driverMovement_.Pause();
  if (engine::ParticleSystem* smoke = Smoke.get()) smoke->Stop();
}

void FactoryController::Update() {
  if (!RecordBound(model_)) return;
  const float s = SpeedOf(model_);
  if (engine::ParticleSystem* smoke = Smoke.get()) smoke->SetSimulationSpeed(s);
  driverMovement_.SetTimeScale(s);
}

// The production signals are released here because OnEnable takes them again. The model
// subscription comes from Awake, which does not run again, so it stays until OnDestroy.
void FactoryController::OnDisable() {
  started_.Reset();
  ended_.Reset();
  driverMovement_.Stop();
}

void FactoryController::OnDestroy() {
  StopAllRoutines();
  driverMovement_.Stop();
  modelEnabled_.Reset();
  checkForAnimation = false;
}

// ---- MachinePartsPressController ------------------------------------------------------------

void MachinePartsPressController::describe(engine::Fields& f) {
  f("CrossBar", CrossBar)("Tool", Tool)("CrossBarMoveSpan", CrossBarMoveSpan)("ToolMoveSpan", ToolMoveSpan)(
      "CrossBarMovementTime", CrossBarMovementTime)("ToolMovementTime", ToolMovementTime);
}

void MachinePartsPressController::Awake() {
  model_ = GetComponent<BuildingModel>();
  if (BuildingModel* m = model_.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelEnabled(); });
}

void MachinePartsPressController::OnModelEnabled() {
  // The setup may run only once: a second pass would shift the cross bar by another 1.2 units and
  // the tool by another 0.5.
  if (isInitialized) return;
  isInitialized = true;
  if (IProductionState* state = FindProductionState(gameObject())) {
    started_ = state->ProductionStarted().Subscribe([this] { StartAnimation(); });
    ended_ = state->ProductionEnded().Subscribe([this] { StopAnimation(); });
  }
  // The parts start at one end of their travel so the loops swing across their rest pose.
  if (engine::Transform* bar = PartOf(CrossBar)) {
    // With a rest position of 0 and a span of 1.2 the bar starts at -1.2, and the tween's distance
    // of 2.4 takes it to +1.2. This has to come before BuildTweens, which reads the start
    // position.
    bar->SetLocalPosition(bar->localPosition() - glm::vec3(CrossBarMoveSpan, 0.0f, 0.0f));
  }
  if (engine::Transform* tool = PartOf(Tool)) {
    tool->SetLocalPosition(tool->localPosition() - glm::vec3(0.0f, ToolMoveSpan, 0.0f));
  }
  // The cast comes before the division, so hundredths survive: a draw of 137 gives a delay of 1.37
  // s. The value is kept in a field so that rebuilt tweens reuse the same delay.
  toolDelay_ = static_cast<float>(rnd.Next(250)) / 100.0f;
  BuildTweens(true);
  StartRoutine(FirstCheck());
}

void MachinePartsPressController::BuildTweens(bool startPaused) {
  crossBarMovement_.Build(PartOf(CrossBar), 0, 2.0f * CrossBarMoveSpan, CrossBarMovementTime, 0.0f, startPaused);
  toolMovement_.Build(PartOf(Tool), 1, 2.0f * ToolMoveSpan, ToolMovementTime, toolDelay_, startPaused);
}

// The tweens are built paused, and a cycle already under way may have sent its start signal before
// the subscription. This single check after half a second sets them going in that case.
engine::Routine MachinePartsPressController::FirstCheck() {
  co_await engine::Seconds{0.5f};
  if (IsWorking(gameObject())) StartAnimation();
}

// Before the model has been enabled nothing is built, because the parts have not yet been moved to
// their starting end. If only one of the two tweens is missing, both are rebuilt.
void MachinePartsPressController::StartAnimation() {
  // Tweens stopped by a disable come back at the next cycle start.
  if (isInitialized && (!crossBarMovement_.exists() || !toolMovement_.exists())) BuildTweens(false);
  crossBarMovement_.Resume();
  toolMovement_.Resume();
}

void MachinePartsPressController::StopAnimation() {
  crossBarMovement_.Pause();
  toolMovement_.Pause();
}

void MachinePartsPressController::Update() {
  if (!RecordBound(model_) || !crossBarMovement_.exists() || !toolMovement_.exists()) return;
  const float s = SpeedOf(model_);
  crossBarMovement_.SetTimeScale(s);
  toolMovement_.SetTimeScale(s);
}

// Only the tweens end here. The production subscriptions stay until OnDestroy, and isInitialized
// stays set, so the next start signal rebuilds the tweens without shifting the parts again.
void MachinePartsPressController::OnDisable() {
  crossBarMovement_.Stop();
  toolMovement_.Stop();
}

void MachinePartsPressController::OnDestroy() {
  crossBarMovement_.Stop();
  toolMovement_.Stop();
  modelEnabled_.Reset();
  started_.Reset();
  ended_.Reset();
}

// ---- IronMelterController -------------------------------------------------------------------

void IronMelterController::describe(engine::Fields& f) { f("Smoke", Smoke)("ventRotate", ventRotate); }

void IronMelterController::Start() {
  model_ = GetComponent<BuildingModel>();
  if (IProductionState* state = FindProductionState(gameObject())) {
    started_ = state->ProductionStarted().Subscribe([this] {
      if (engine::ParticleSystem* smoke = Smoke.get()) smoke->Play();
    });
    ended_ = state->ProductionEnded().Subscribe([this] {
      if (engine::ParticleSystem* smoke = Smoke.get()) smoke->Stop();
    });
  }
  // The vent's own speed is saved before Update begins to overwrite it.
  if (Rotate* vent = ventRotate.get()) ventRotateStartSpeed = vent->rotSpeed;
  if (engine::ParticleSystem* smoke = Smoke.get()) smoke->Stop();
}

void IronMelterController::Update() {
  // The vent spins while idle too, so this does not wait for the record.
  const float s = SpeedOf(model_);
  if (engine::ParticleSystem* smoke = Smoke.get()) smoke->SetSimulationSpeed(s);
  // Scaled from the saved speed and not from the current one, which would compound: a start speed
  // of 3 at factor 2 stays at 6 instead of growing to 12 and 24 in the following frames.
  if (Rotate* vent = ventRotate.get()) vent->rotSpeed = ventRotateStartSpeed * s;
}

// ---- FermentationTankController -------------------------------------------------------------

void FermentationTankController::describe(engine::Fields& f) {
  f("RotatingTube", RotatingTube)("Bubbles", Bubbles)("baseAnimationSpeed", baseAnimationSpeed);
}

void FermentationTankController::Start() {
  model_ = GetComponent<BuildingModel>();
  if (IProductionState* state = FindProductionState(gameObject())) {
    started_ = state->ProductionStarted().Subscribe([this] {
      if (engine::ParticleSystem* bubbles = Bubbles.get()) bubbles->Play();
      animationIsGoing = true;
    });
    ended_ = state->ProductionEnded().Subscribe([this] {
      if (engine::ParticleSystem* bubbles = Bubbles.get()) bubbles->Stop();
      animationIsGoing = false;
    });
  }
  // The tank begins idle. From here on the start and end signals switch the bubbles and the flag
  // together, and Update turns the tube only while the flag is set.
  if (engine::ParticleSystem* bubbles = Bubbles.get()) bubbles->Stop();
  animationIsGoing = false;
}

void FermentationTankController::Update() {
  if (!animationIsGoing || !RecordBound(model_)) return;
  if (engine::Transform* tube = PartOf(RotatingTube)) {
    // At the default 8 degrees per second, factor 1.5 and a frame of 0.02 s, the tube turns 0.24
    // degrees about its x axis.
    tube->Rotate({SpeedOf(model_) * baseAnimationSpeed * engine::Time::deltaTime(), 0.0f, 0.0f});
  }
}

// ---- LithiumPoolController ------------------------------------------------------------------

void LithiumPoolController::describe(engine::Fields& f) { f("Bar", Bar); }

void LithiumPoolController::Awake() {
  model_ = GetComponent<BuildingModel>();
  if (BuildingModel* m = model_.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelEnabled(); });
}

void LithiumPoolController::OnModelEnabled() {
  // Enabling the model again must not rebuild a live tween, or the swing would start over from
  // wherever the bar is at that moment.
  if (driverMovement_.exists()) return;
  // Built running, since the bar swings whether or not the pool is producing. It covers 3.6 units
  // along local x in 3 seconds.
  driverMovement_.Build(PartOf(Bar), 0, 2.0f * DriverMovementSpan, DriverMovementDuration, 0.0f, false);
}

void LithiumPoolController::Update() {
  if (RecordBound(model_)) driverMovement_.SetTimeScale(SpeedOf(model_));
}

void LithiumPoolController::OnDisable() { driverMovement_.Stop(); }

void LithiumPoolController::OnDestroy() {
  driverMovement_.Stop();
  modelEnabled_.Reset();
}

// ---- RateFollower ---------------------------------------------------------------------------

void RateFollower::ReadDuration(BuildingModel& model) { productionDuration = model.GetProductionDuration(false); }

// The recipe is read once, at the first turn, and kept. Only the duration can be refreshed later,
// through ReadDuration. The result is a scaled time in seconds, which callers multiply by a speed
// in degrees per second.
float RateFollower::Turn(BuildingModel& model, float dt) {
  if (!read_) {
    read_ = true;
    recipe = model.GetActiveRecipe();
    ReadDuration(model);
  }
  // A recipe without a duration, or a building that never finishes a cycle, stands still
  // instead of turning by NaN or infinity.
  if (recipe == nullptr || !(productionDuration > 0.0f) || !std::isfinite(productionDuration)) return 0.0f;
  // With a recipe duration of 10 s, a current one of 5 s and factor 1, a frame of 0.02 s counts as
  // 0.04 s, so the parts turn twice as fast.
  return dt * model.ProductionSpeedFactor() * recipe->ProductionDuration / productionDuration;
}

// ---- CopperMineController -------------------------------------------------------------------

void CopperMineController::describe(engine::Fields& f) {
  f("ArmLong", ArmLong)("ArmMedium", ArmMedium)("ArmShort", ArmShort)("WheelLong", WheelLong)(
      "WheelMedium", WheelMedium)("WheelShort", WheelShort)("LongArmSpeed", LongArmSpeed)(
      "MediumArmSpeed", MediumArmSpeed)("ShortArmSpeed", ShortArmSpeed)("WheelSpeed", WheelSpeed)(
      "RockMeshForVisibility", RockMeshForVisibility);
}

void CopperMineController::Awake() { model_ = GetComponent<BuildingModel>(); }

void CopperMineController::OnEnable() {
  // RateFollower caches the duration, so it is read again whenever the artifact inventory changes;
  // otherwise the arms would keep turning at the old rate.
  artifacts_ = Savegame::OnArtifactInventoryChanged.Subscribe([this] {
    if (BuildingModel* m = model_.get()) rate_.ReadDuration(*m);
  });
}

void CopperMineController::OnDisable() { artifacts_.Reset(); }

void CopperMineController::Update() {
  BuildingModel* m = model_.get();
  const engine::Renderer* rock = RockMeshForVisibility.get();
  // Nothing turns while the rock mesh is out of view or not assigned. Skipped frames are not made
  // up, because each turn uses only its own frame's time.
  if (m == nullptr || m->Data() == nullptr || rock == nullptr || !rock->isVisible()) return;
  const float t = rate_.Turn(*m, engine::Time::deltaTime());
  if (t == 0.0f) return;
  // The arms turn in place about the mine's up axis, whatever their own tilt, whereas the wheels
  // below use their own up axes.
  const glm::vec3 up = transform()->up();
  const auto turnArm = [&up](const engine::Ref<engine::GameObject>& arm, float speed) {
    if (engine::Transform* a = PartOf(arm)) a->RotateAround(a->position(), up, speed);
  };
  turnArm(ArmLong, t * LongArmSpeed);
  turnArm(ArmMedium, t * MediumArmSpeed);
  turnArm(ArmShort, t * ShortArmSpeed);
  SpinUp(PartOf(WheelLong), t * WheelSpeed);
  SpinUp(PartOf(WheelMedium), t * WheelSpeed);
  SpinUp(PartOf(WheelShort), t * WheelSpeed);
}

// ---- DrillerWheelController -----------------------------------------------------------------

void DrillerWheelController::describe(engine::Fields& f) {
  f("Wheel", Wheel)("WheelSpeed", WheelSpeed)("Dust", Dust)("Debris1", Debris1)("Debris2", Debris2);
}

void DrillerWheelController::Awake() { model_ = GetComponent<BuildingModel>(); }

void DrillerWheelController::Start() {
  if (engine::GameObject* wheel = Wheel.get()) {
    // Update needs this renderer for its visibility test, so without it neither the wheel nor the
    // particles are updated.
    WheelMesh = wheel->GetComponent<engine::Renderer>();
    wheel->transform()->SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
  }
  // Debris stays hidden until Update finds a high overcharging level.
  for (engine::ParticleSystem* debris : {Debris1.get(), Debris2.get()}) {
    if (debris != nullptr) debris->gameObject()->SetActive(false);
  }
}

void DrillerWheelController::OnEnable() {
  artifacts_ = Savegame::OnArtifactInventoryChanged.Subscribe([this] {
    if (BuildingModel* m = model_.get()) rate_.ReadDuration(*m);
  });
}

void DrillerWheelController::OnDisable() { artifacts_.Reset(); }

void DrillerWheelController::Update() {
  BuildingModel* m = model_.get();
  const engine::Renderer* mesh = WheelMesh.get();
  if (m == nullptr || m->Data() == nullptr || mesh == nullptr || !mesh->isVisible()) return;
  if (engine::Transform* wheel = PartOf(Wheel)) {
    const float degrees = rate_.Turn(*m, engine::Time::deltaTime()) * WheelSpeed;
    // The axis is the wheel's own right vector through its own position, so the wheel rolls in
    // place.
    if (degrees != 0.0f) wheel->RotateAround(wheel->position(), wheel->right(), degrees);
  }
  const float s = m->ProductionSpeedFactor();
  // The particles are touched only when the factor changes. lastSpeedFactor starts at 0, so the
  // first visible update with any other factor always applies the settings. The overcharging level
  // is also read only on such a change.
  if (s == lastSpeedFactor) return;
  if (engine::ParticleSystem* dust = Dust.get()) dust->SetSimulationSpeed(s);
  const bool high = m->HighOverchargingLevel();
  for (engine::ParticleSystem* debris : {Debris1.get(), Debris2.get()}) {
    if (debris == nullptr) continue;
    debris->gameObject()->SetActive(high);
    debris->SetSimulationSpeed(s);
  }
  lastSpeedFactor = s;
}

// ---- MercuryMineController ------------------------------------------------------------------

void MercuryMineController::describe(engine::Fields& f) {
  f("PathController", PathController)("DrivingSpeed", DrivingSpeed);
}

void MercuryMineController::Awake() {
  model_ = GetComponent<BuildingModel>();
  if (BuildingModel* m = model_.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelEnabled(); });
  if (auto* production = GetComponent<ProductionBuildingTier1Controller>()) {
    // Each finished resource sends the vehicle down again, which closes the loop that Update
    // continues with the ride up.
    produced_ = production->OnResourceProduced.Subscribe([this](ResourceItem*) { StartGoingDown(); });
  }
}

void MercuryMineController::OnDestroy() {
  modelEnabled_.Reset();
  produced_.Reset();
}

void MercuryMineController::OnModelEnabled() {
  // The duration is taken at each model enable and then reused by Update to judge how far the
  // cycle has come.
  if (BuildingModel* m = model_.get()) productionDuration = m->GetProductionDuration(false);
  StartGoingDown();
}

// The state and the listener are set before Play, so the end of the ride finds them in place. Each
// direction installs its own listener, which decides the state that follows. Without a follower
// the state does not change.
void MercuryMineController::StartGoingDown() {
  engine::SplineFollower* follower = PathController.get();
  if (follower == nullptr) return;
  state_ = MercuryMineState::GoingDown;
  follower->SetDirection(engine::FollowDirection::Forward);
  follower->SetEndReachedListener([this] { state_ = MercuryMineState::BeingDown; });
  follower->Play();
}

// The ride back ends in Station, where the vehicle waits until a resource is produced or the model
// is enabled again.
void MercuryMineController::StartGoingUp() {
  engine::SplineFollower* follower = PathController.get();
  if (follower == nullptr) return;
  state_ = MercuryMineState::GoingUp;
  follower->SetDirection(engine::FollowDirection::Backward);
  follower->SetEndReachedListener([this] { state_ = MercuryMineState::Station; });
  follower->Play();
}

void MercuryMineController::Update() {
  BuildingModel* m = model_.get();
  BuildingModelData* data = m != nullptr ? m->Data() : nullptr;
  if (data == nullptr) return;
  // The vehicle leaves the bottom once more than 80% of the cycle has passed: a timer of 8.5 s out
  // of 10 s gives 0.85. The test for BeingDown lets this happen once per trip, and the duration
  // test prevents a division by zero.
  if (state_ == MercuryMineState::BeingDown && data->ProductionT1 && productionDuration > 0.0f &&
      data->ProductionT1->ProductionTimer / productionDuration > 0.8f) {
    StartGoingUp();
  }
  // The speed is set every frame of a ride, so a changed factor takes effect on the way: 20 at
  // factor 1.5 drives at 30. A ride up begun just above gets its speed in the same frame.
  if (state_ == MercuryMineState::GoingDown || state_ == MercuryMineState::GoingUp) {
    if (engine::SplineFollower* follower = PathController.get())
      follower->SetSpeed(DrivingSpeed * m->ProductionSpeedFactor());
  }
}

// ---- rotators, panels and data holders ------------------------------------------------------

void SpinningParts::describe(engine::Fields& f) { f("Rotatables", Rotatables)("rotateVelocity", rotateVelocity); }

void SpinningParts::Update() {
  // One angle serves all parts, so they turn in step: 30 degrees per second over 0.02 s is 0.6
  // degrees.
  const float degrees = rotateVelocity * engine::Time::deltaTime();
  for (const auto& part : Rotatables) SpinUp(PartOf(part), degrees);
}

void SolarPanelController::describe(engine::Fields& f) { f("Rotatable", Rotatable); }

void SolarPanelController::RotateToValue(float value) {
  engine::Transform* panel = PartOf(Rotatable);
  if (panel == nullptr) return;
  const glm::vec3 angles = panel->localEulerAngles();
  // An earlier tilt still running is stopped first, or two tweens would pull at the same panel.
  // The new one continues from the angle reached so far.
  tilt_.Stop();
  tilt_ = engine::Tween::RotateLocalEuler(panel, {value, angles.y, angles.z}, kTiltDuration)
              .SetEase(engine::Ease::CubicOut);
}

void StorageController::describe(engine::Fields& f) { f("Resources", Resources); }

void SlottedBuilding::describe(engine::Fields& f) { f("Building", Building)("Slot", Slot); }

void SulfurMinerController::Start() { model_ = GetComponent<BuildingModel>(); }

}  // namespace korvel

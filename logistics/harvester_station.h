// Harvester stations: a vehicle shuttles along a fixed path between its station (curve parameter
// 0) and a resource site (1), harvests one item per collection duration until its load slots are
// full, drives back and unloads the items one at a time onto the base's main belt through the
// station's inserter, one per 0.45 s at most and only after the previous one has landed.
//
// The cycle is a five-state machine saved in the station's record (`HarvesterStation`: State,
// DrivingTF, Load, CollectionTimer), so a load resumes the vehicle where it was: the follower is
// put at the saved DrivingTF and the saved state's entry transition runs again.
//
// An item handed to the inserter counts in `itemsWaitingForInsert` until it lands. The station
// also holds a Ref to it: when the item never lands (it went back to the pool and was reused,
// the inserter was destroyed) the count is cleared, so unloading never waits for ever.
#pragma once

#include <vector>

#include "buildings/production_factor_listeners.h"
#include "content/enums.h"
#include "core/interface_seams.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/data/random.h"
#include "engine/world/spline_component.h"
#include "engine/world/tween.h"

namespace korvel {

class BuildingModel;
class ContentManager;
class ConveyorInserter;
class ResearchEffectManager;
class ResourceItem;
struct HarvesterStationData;

class HarvesterStationLoadBarController : public engine::Component {
 public:
  engine::Template LoadBarSlotPrefab;
  std::vector<SeamRef<ILoadBarSlot>> Slots;
  engine::Ref<BuildingModel> HarvesterModel;
  engine::Ref<ResearchEffectManager> researchEffects;
  int LastLoadedAmount = -1;

  void SetBuildingModel(BuildingModel* model);
  void SetLoadBarSlots();
  void SetLoadedAmount(const std::vector<ResourceType>& load);

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  const std::vector<ResourceType>* BoundLoad() const;
};

class HarvesterStationController : public engine::Component {
 public:
  static constexpr float kUnloadInterval = 0.45f;
  static constexpr float kArrivedOut = 0.999f;
  static constexpr float kArrivedBack = 0.001f;
  static constexpr float kArmSwingDegrees = -40.0f;

  engine::Ref<engine::SplineFollower> PathController;
  engine::Ref<engine::Transform> ReadyItemsParent;
  engine::Template ResourcePrefab;
  engine::Template GemResourcePrefab;
  engine::Ref<HarvesterStationLoadBarController> LoadBar;
  engine::Ref<engine::Transform> ArmLeft;
  engine::Ref<engine::Transform> ArmRight;
  engine::TweenHandle ArmLeftTransform;
  engine::TweenHandle ArmRightTransform;
  std::vector<engine::Ref<engine::Transform>> Wheels;
  engine::Ref<ConveyorInserter> Inserter;
  float WheelSpeed = 72;

  // Read by the production building menu and tests.
  int MaxLoad() const { return maxLoad; }
  float CollectionDuration() const { return collectionDuration; }
  int ItemsWaitingForInsert() const { return itemsWaitingForInsert; }
  bool HasModelData() const { return hasModelData; }
  HarvesterStationData* Record() const;
  void SeedForTesting(int32_t seed) { rand = engine::Random(seed); }

  void OnModelBuildingEnabled();
  void OnArtifactChanged();
  void OnAdBoostStatusChanged(bool newStatus);
  void OnResourceInserted();

  void StartDriveToCrystal();
  void StartHarvesting();
  void StartDriveToStation();
  void StartUnloading();

  void Step(float deltaTime);
  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Harvest();
  engine::Routine UnloadRoutine();
  void UnloadOne(HarvesterStationData& data);
  void ClearLostInFlight();
  // Listens to the inserter's landings (again, when the inserter was set after waking).
  void ListenToInserter();
  void SwingArm(engine::Transform* arm, engine::TweenHandle& handle);
  void TurnWheels(float degrees);
  ResearchEffectManager* Research();

  engine::Ref<ContentManager> content;
  engine::Ref<ResearchEffectManager> research;
  engine::Ref<BuildingModel> buildingModel;
  engine::Random rand = engine::Random::FromNewGuid();
  int maxLoad = 0;
  float collectionDuration = 0;
  float baseDrivingSpeed = 0;
  int itemsWaitingForInsert = 0;
  bool hasModelData = false;
  // The record the cycle was resumed from; a record that replaced it (another load) waits for
  // its own resume instead of being overwritten with the vehicle's old position.
  const HarvesterStationData* boundRecord_ = nullptr;
  engine::Ref<ResourceItem> inFlight_;
  engine::RoutineHandle unloading_;
  engine::Subscription modelEnabled_;
  engine::Subscription resourceInserted_;
  engine::Ref<ConveyorInserter> listenedInserter_;
  ProductionFactorListeners factorListeners_;
};

}  // namespace korvel

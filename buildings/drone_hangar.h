// DroneHangarController: sends the hangar's drone on a timed mission. The mission runs on the
// server-anchored game clock (NetworkManager::GetNow), so it goes on while the app is closed; its
// truth is the hangar's save record (BuildingModelData.Drones).
//
// idle (no mission, minimap icon flashing) -> DroneTakeoff -> on mission (ReturnTime ahead) ->
// the per-frame check, or the restore routine after a load, queues the reward in the save's
// DroneRewardQueue and sets MissionType back to None in the same step -> idle. A reward is thus
// generated exactly once per mission, and a second take-off while one runs is refused.
#pragma once

#include <string>
#include <vector>

#include "content/enums.h"
#include "content/purchase_result.h"
#include "core/interface_seams.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/data/random.h"
#include "save/savegame.h"

namespace korvel {

class BuildingModel;
class ContentManager;
class DroneController;
class ResearchEffectManager;

class DroneHangarController : public engine::Component {
 public:
  using OnDroneExcursionStartedDelegate = engine::Event<DroneMissionType>;

  // Missions the hangar menu offers: minutes per type.
  static constexpr int kShortMinutes = 5;
  static constexpr int kMediumMinutes = 60;
  static constexpr int kLongMinutes = 360;
  // Frames the restore waits so every base has enabled its buildings (production rates).
  static constexpr int kRestoreFrames = 3;

  engine::Ref<DroneController> Drone;
  bool DroneOnMission = false;
  engine::Event<> OnDroneReturn;
  OnDroneExcursionStartedDelegate OnDroneExcursionStarted;

  // Shared by every hangar; created anew from the clock when a hangar wakes (tests seed it).
  static inline engine::Random rnd{engine::Random::FromClock()};

  // Starts a mission; refused with nothing changed while one runs or its reward is still owed
  // (MissionRunning), or without a save record (NotBought).
  PurchaseResult<> DroneTakeoff(int minutes, DroneMissionType missionType, int selectedArea);
  bool IsOnMission() const { return DroneOnMission; }
  void ResetDrone();
  // Ends the running mission at the next frame's check (the hangar menu's paid recall).
  void RecallDrone();
  Savegame::DroneReward GenerateReward(const std::string& baseId, DroneMissionType type, int selectedArea);

  // The hangar's mission record, created on the building's record when it lacks one; null
  // before the base bound the building.
  DroneHangarBuildingData* MissionData();

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnModelEnabled();
  engine::Routine Restore();
  void QueueReward(DroneHangarBuildingData& data);
  DroneController* DroneModel() const;

  engine::Ref<BuildingModel> buildingModel;
  SeamRef<IMinimapItem> MinimapIcon;
  engine::Ref<ResearchEffectManager> research;
  engine::Ref<ContentManager> content;
  engine::RoutineHandle restore_;
  engine::Subscription modelEnabled_;
};

}  // namespace korvel

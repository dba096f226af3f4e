/*
 * Runs timed drone missions and turns each finished one into a queued reward. DroneTakeoff writes
 * the mission into the save record, Update compares the clock with ReturnTime, and QueueReward has
 * GenerateReward roll the contents before it clears MissionType. Once the building model is
 * enabled, Restore derives DroneOnMission from the record again and settles a mission that ended
 * in the meantime. The drone model just plays the flights: calls to it are skipped when none is
 * attached, and no reward waits for an animation.
 */
#include "buildings/drone_hangar.h"

#include <climits>
#include <cmath>

#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "buildings/drone_controller.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/data/numbers.h"

namespace korvel {
namespace {

// A rate without bound (a producing building whose cycle has no length) counts as this much per
// five minutes, as for the other rewards drawn from production rates.
constexpr double kUnboundedRateStandIn = 1000.0;

struct MissionFactor {
  float factor;
  int artifactRolls;
};

// The factor scales resources and gems alike, while artifactRolls sets how many separate tries for
// an artifact the mission gets. Types other than Medium and Long fall to the short values.
MissionFactor FactorFor(DroneMissionType type, const RemoteConfig& cfg) {
  switch (type) {
    case DroneMissionType::Medium:
      return {cfg.DroneRewardFactorMedium, 1};
    case DroneMissionType::Long:
      return {cfg.DroneRewardFactorLong, 2};
    default:
      return {cfg.DroneRewardFactorShort, 1};
  }
}

// The chosen destination of the unlocked ones (counted from 1); the first unlocked one for an
// area outside the list; the planet's first destination while none is unlocked yet.
const DroneDestinationDefinition* Destination(const ContentManager& content, int selectedArea) {
  const std::vector<const DroneDestinationDefinition*> unlocked = content.GetUnlockedDroneDestinations();
  if (!unlocked.empty()) {
    // With three destinations unlocked, area 3 picks index 2, while areas 0 and 4 both fall back
    // to index 0. The lower bound is tested before the cast, since a negative area would turn into
    // a huge size_t.
    const bool inRange = selectedArea >= 1 && static_cast<size_t>(selectedArea) <= unlocked.size();
    return unlocked[inRange ? static_cast<size_t>(selectedArea - 1) : 0];
  }
  for (const UnlockDefinition& u : content.GetUnlocks()) {
    if (u.UnlockedDroneDestination) return &*u.UnlockedDroneDestination;
  }
  return nullptr;
}

void AddAmount(ResourceAmounts& res, ResourceType type, int64_t amount) {
  auto it = res.find(type);
  if (it == res.end()) {
    res.insert_or_assign(type, amount);
  } else {
    it->second = engine::SatAdd(it->second, amount);
  }
}

}  // namespace

void DroneHangarController::describe(engine::Fields& f) { f("Drone", Drone); }

void DroneHangarController::Awake() {
  buildingModel = GetComponent<BuildingModel>();
  MinimapIcon.SetFromObject(gameObject());
  if (Game().system != nullptr) research = Game().Research();
  content = Game().Content();
  rnd = engine::Random::FromClock();
  // The callback captures this, so the subscription is kept in modelEnabled_ and dropped in
  // OnDestroy.
  if (BuildingModel* m = buildingModel.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelEnabled(); });
}

void DroneHangarController::OnDestroy() { modelEnabled_.Reset(); }

DroneController* DroneHangarController::DroneModel() const { return Drone.get(); }

// The record is created on first use, so even a call that just wants to read leaves an empty one
// on the building. The pointer belongs to the building's data.
DroneHangarBuildingData* DroneHangarController::MissionData() {
  BuildingModel* m = buildingModel.get();
  BuildingModelData* data = m != nullptr ? m->Data() : nullptr;
  if (data == nullptr) return nullptr;
  if (!data->Drones) data->Drones = std::make_shared<DroneHangarBuildingData>();
  return data->Drones.get();
}

// The saved MissionType is tested besides DroneOnMission because the flag starts out false after a
// load, until Restore has run. In those frames the record alone shows that a mission is open.
PurchaseResult<> DroneHangarController::DroneTakeoff(int minutes, DroneMissionType missionType, int selectedArea) {
  DroneHangarBuildingData* data = MissionData();
  if (data == nullptr) {
    engine::Log::Warn("Drone take-off refused (NotBought): the hangar has no save record yet");
    return Refusal::NotBought;
  }
  // A second take-off would replace the running mission and lose its reward.
  if (DroneOnMission || data->MissionType != DroneMissionType::None) {
    engine::Log::Warn("Drone take-off refused (MissionRunning): a mission is still running or owes its reward");
    return Refusal::MissionRunning;
  }
  // The return is stored as a point on the game clock, not as a countdown, so nothing has to tick
  // while the app is closed.
  data->ReturnTime = Game().Now().AddMinutes(minutes);
  // Held in seconds: a 60-minute mission stores 3600.
  data->MissionDuration = minutes * 60;
  data->MissionType = missionType;
  data->SelectedArea = selectedArea;
  Savegame::IncreaseDroneMissions();
  DroneOnMission = true;
  if (DroneController* drone = DroneModel()) {
    if (!drone->gameObject()->activeSelf()) drone->gameObject()->SetActive(true);
    StartRoutine(drone->TakeOff());
  }
  OnDroneExcursionStarted.Raise(missionType);
  if (MinimapIcon) MinimapIcon->StopFlashing();
  return Refusal::Ok;
}

void DroneHangarController::ResetDrone() {
  if (DroneController* drone = DroneModel()) drone->Reset();
}

// Moves the return time up to now and leaves the rest to Update, so a recalled mission takes the
// normal return path. The reward depends on the mission type and not on the time flown, so it is
// not reduced.
void DroneHangarController::RecallDrone() {
  DroneHangarBuildingData* data = MissionData();
  if (data != nullptr && DroneOnMission) data->ReturnTime = Game().Now();
}

// The reward has to be generated before MissionType is cleared, since the type selects the
// factors. The type is cleared even when the reward came back without contents, so the mission is
// not settled twice.
void DroneHangarController::QueueReward(DroneHangarBuildingData& data) {
  BuildingModel* m = buildingModel.get();
  const std::string baseId = m != nullptr ? m->BaseID : std::string();
  Savegame::DroneReward reward = GenerateReward(baseId, data.MissionType, data.SelectedArea);
  if (!Savegame::Data.DroneRewardQueue) Savegame::Data.DroneRewardQueue.emplace();
  Savegame::Data.DroneRewardQueue->push_back(std::move(reward));
  data.MissionType = DroneMissionType::None;
  if (IHUDController* hud = Game().HUD()) hud->CheckOnDroneRewardBadge();
}

void DroneHangarController::Update() {
  if (!DroneOnMission) return;
  DroneHangarBuildingData* data = MissionData();
  if (data == nullptr) return;
  // Reaching ReturnTime exactly already counts as returned.
  DroneOnMission = Game().Now() < data->ReturnTime;
  if (DroneOnMission) return;
  if (DroneController* drone = DroneModel()) {
    drone->gameObject()->SetActive(true);
    StartRoutine(drone->ComeBack());
  }
  // Queued before the event is raised, so listeners to OnDroneReturn already find the reward in
  // the save.
  QueueReward(*data);
  OnDroneReturn.Raise();
  if (MinimapIcon) MinimapIcon->StartFlashing();
}

void DroneHangarController::OnModelEnabled() {
  ResetDrone();
  // Enabled twice during a load: one restore, from the last enable.
  if (restore_.running()) StopRoutine(restore_);
  restore_ = StartRoutine(Restore());
}

engine::Routine DroneHangarController::Restore() {
  for (int i = 0; i < kRestoreFrames; ++i) co_await engine::NextFrame{};
  DroneHangarBuildingData* data = MissionData();
  if (data == nullptr) co_return;
  // The flag is rebuilt from the saved return time. Should Update have settled the mission during
  // the wait, MissionType is None by now and no second reward follows.
  DroneOnMission = data->ReturnTime > Game().Now();
  if (DroneOnMission) {
    if (DroneController* drone = DroneModel()) drone->MakeGone();
    if (MinimapIcon) MinimapIcon->StopFlashing();
    co_return;
  }
  if (data->MissionType != DroneMissionType::None) {
    // Ended while the app was closed: the reward without a come-back flight or OnDroneReturn.
    QueueReward(*data);
  }
  ResetDrone();
  if (MinimapIcon) MinimapIcon->StartFlashing();
}

// The random draws come in a fixed order: resources, gems, then artifacts. Moving or adding a draw
// changes every later result under a fixed seed.
Savegame::DroneReward DroneHangarController::GenerateReward(const std::string& baseId, DroneMissionType type,
                                                            int selectedArea) {
  Savegame::DroneReward reward;
  reward.BaseId = baseId;
  ResearchEffectManager* r = research.get();
  // Awake may have run before these services existed, so missing ones are looked up again here. If
  // one is still missing, the reward carries just its BaseId.
  if (r == nullptr) {
    if (Game().system != nullptr) research = r = Game().Research();
  }
  ContentManager* c = content.get();
  if (c == nullptr) content = c = Game().Content();
  if (r == nullptr || c == nullptr) {
    engine::Log::Error("DRONE REWARD EXCEPTION: no research effects or content to compute the reward from");
    engine::Log::Milestone("DroneHangarController::GenerateReward");
    return reward;
  }

  const int h = r->GetDroneHangarRewardFactor();
  const MissionFactor mission = FactorFor(type, c->ServerConfig());
  const float f = mission.factor;
  // Copied: the shared map is refilled by the next caller.
  const engine::OrderedMap<ResourceType, double> rates = r->GetProductionRatesFromAllBases(5);
  const DroneDestinationDefinition* destination = Destination(*c, selectedArea);
  // Multiplied in float and widened afterwards; a different order or type can shift the truncated
  // amounts by one. With f = 1 and h = 2 the product lies just under 1.4, so a rate of 100 yields
  // 139 and not 140.
  const float kSingle = (f * 0.7f) * static_cast<float>(h);
  const double k = static_cast<double>(kSingle);

  if (destination == nullptr) {
    engine::Log::Error("DRONE REWARD EXCEPTION: the planet has no drone destination; the reward holds no resources");
    engine::Log::Milestone("DroneHangarController::GenerateReward");
  } else if (destination->Resources) {
    for (ResourceType resource : *destination->Resources) {
      auto it = rates.find(resource);
      // Written as a negated comparison so that NaN is skipped along with zero and negative rates.
      if (it == rates.end() || !(it->second > 0.0)) continue;
      const double rate = std::isfinite(it->second) ? it->second : kUnboundedRateStandIn;
      const double v = rate * k;
      const int64_t whole = engine::FloatToInt64(std::trunc(v));
      // Just the bound of the random bonus is limited to the int range; the base amount keeps its
      // 64 bits.
      const int bound = static_cast<int>(std::min<int64_t>(whole, INT_MAX));
      // A resource the destination lists twice adds up instead of failing the reward.
      AddAmount(reward.res, resource, engine::SatAdd(whole, rnd.Next(bound)));
    }
  }

  const int c100 = rnd.Next(100);
  // The chance is a fraction: 0.25 wins on a roll below 25 and loses on 25 itself.
  if (r->GetDroneHangarGemChance(baseId) * 100.0f > static_cast<float>(c100)) {
    const int m = engine::RoundHalfEvenToInt(f * 10.0f);
    // A gem bound below 1 (a factor under 0.05) gives no gems rather than failing the reward.
    if (m >= 1) AddAmount(reward.res, ResourceType::Premium, rnd.Next(1, m));
  }

  const std::vector<ArtifactId> artifacts = c->GetUnlockedArtifacts();
  const float a = r->GetFindArtifactChanceFromDroneReward(type, buildingModel.get());
  // Each roll stands alone, so a long mission can bring none, one or two artifacts. The list is
  // not reduced after a hit, so both may be the same one.
  for (int roll = 0; roll < mission.artifactRolls; ++roll) {
    if (!(a * 100.0f > static_cast<float>(rnd.Next(100)))) continue;
    const int i = rnd.Next(static_cast<int>(artifacts.size()));
    // Keeps the index off an empty list when no artifact is unlocked yet.
    if (i < static_cast<int>(artifacts.size())) {
      Savegame::InventoryArtifact artifact;
      artifact.ID = artifacts[static_cast<size_t>(i)];
      artifact.Rarity = ArtifactRarity::Common;
      artifact.Seen = false;
      reward.artifacts.push_back(artifact);
    }
  }
  return reward;
}

}  // namespace korvel

/*
 * Runs a vehicle through a cycle of driving out, harvesting, driving back and unloading, and
 * mirrors its load in a bar of slots. Step stores the vehicle's position in the saved record and
 * changes state through the Start methods, some of which the follower's end-reached listener calls
 * as well. Unloading runs beside it as a coroutine that takes entries off Load, and Step sends the
 * vehicle out again once Load is empty. Station and load bar share the HarvesterStationData kept
 * in the building's data. OnModelBuildingEnabled has to bind that record before Step does
 * anything.
 */
#include "logistics/harvester_station.h"

#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/world/pool.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/resource_item.h"
#include "save/savegame.h"

namespace korvel {

namespace {

bool AnomalyActive() { return Game().AnomalyIsActive(); }

bool PlanetLoaded() { return Game().IsPlanetLoaded(); }

// The record is created on first access and owned by the building's data, so callers merely borrow
// the pointer. It is null when there is no model or the model has no data.
HarvesterStationData* StationRecord(BuildingModel* model) {
  BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
  if (record == nullptr) return nullptr;
  if (!record->HarvesterStation) record->HarvesterStation = std::make_shared<HarvesterStationData>();
  return record->HarvesterStation.get();
}

}  // namespace

// ---- load bar ---------------------------------------------------------------------------------

void HarvesterStationLoadBarController::describe(engine::Fields& f) {
  f("LoadBarSlotPrefab", LoadBarSlotPrefab)("HarvesterModel", HarvesterModel);
}

const std::vector<ResourceType>* HarvesterStationLoadBarController::BoundLoad() const {
  HarvesterStationData* data = StationRecord(HarvesterModel.get());
  return data != nullptr ? &data->Load : nullptr;
}

void HarvesterStationLoadBarController::SetBuildingModel(BuildingModel* model) {
  HarvesterModel = model;
  if (Game().system != nullptr) researchEffects = Game().Research();
  // Slots already present as children are collected first, so SetLoadBarSlots compares the wanted
  // number with what is there and rebuilds the bar only on a difference.
  Slots.clear();
  for (engine::Transform* child : transform()->children()) {
    SeamRef<ILoadBarSlot> slot;
    slot.SetFromObject(child->gameObject());
    if (slot) Slots.push_back(slot);
  }
  SetLoadBarSlots();
}

void HarvesterStationLoadBarController::SetLoadBarSlots() {
  ResearchEffectManager* research = researchEffects.get();
  const int n = research != nullptr ? research->GetHarvesterSlotCount(HarvesterModel.get()) : 0;
  if (n == static_cast<int>(Slots.size())) return;
  for (size_t i = Slots.size(); i-- > 0;) {
    if (engine::GameObject* go = Slots[i].gameObject()) engine::Destroy(go);
  }
  Slots.clear();
  if (n < 1 || !LoadBarSlotPrefab.valid()) return;
  const std::vector<ResourceType>* load = BoundLoad();
  const size_t loaded = load != nullptr ? load->size() : 0;
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = engine::Instantiate(LoadBarSlotPrefab, transform());
    if (go == nullptr) continue;
    go->transform()->SetLocalScale(glm::vec3(1.0f));
    go->transform()->SetLocalPosition(glm::vec3(0.0f));
    go->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    SeamRef<ILoadBarSlot> slot;
    slot.SetFromObject(go);
    if (ILoadBarSlot* s = slot.get()) {
      // New slots get their state here because Update redraws only after the number of loaded
      // items changes. With four slots and two loaded items, slots 0 and 1 become active; for the
      // others the && stops before load is indexed past its end.
      const bool active = static_cast<size_t>(i) < loaded;
      s->SetActiveStatus(active, active && (*load)[static_cast<size_t>(i)] == ResourceType::Premium);
    }
    Slots.push_back(slot);
  }
}

void HarvesterStationLoadBarController::SetLoadedAmount(const std::vector<ResourceType>& load) {
  for (size_t i = 0; i < Slots.size(); ++i) {
    ILoadBarSlot* slot = Slots[i].get();
    if (slot == nullptr) continue;
    const bool active = i < load.size();
    slot->SetActiveStatus(active, active && load[i] == ResourceType::Premium);
  }
}

void HarvesterStationLoadBarController::Update() {
  const std::vector<ResourceType>* load = BoundLoad();
  if (load == nullptr) return;
  if (static_cast<int>(load->size()) != LastLoadedAmount) {
    SetLoadedAmount(*load);
    LastLoadedAmount = static_cast<int>(load->size());
  }
}

// ---- station ----------------------------------------------------------------------------------

void HarvesterStationController::describe(engine::Fields& f) {
  f("PathController", PathController)("ReadyItemsParent", ReadyItemsParent)("ResourcePrefab", ResourcePrefab)(
      "GemResourcePrefab", GemResourcePrefab)("LoadBar", LoadBar)("ArmLeft", ArmLeft)("ArmRight", ArmRight)(
      "Wheels", Wheels)("Inserter", Inserter)("WheelSpeed", WheelSpeed);
}

void HarvesterStationController::Awake() {
  if (Game().system != nullptr) {
    content = Game().Content();
    research = Game().Research();
  }
  buildingModel = GetComponent<BuildingModel>();
  if (BuildingModel* m = buildingModel.get()) {
    modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelBuildingEnabled(); });
  }
  ListenToInserter();
}

// Can be called repeatedly: it returns early while the same inserter is already subscribed, so a
// landing is not counted twice. After a change of inserter the old subscription is dropped before
// the new one is made.
void HarvesterStationController::ListenToInserter() {
  ConveyorInserter* inserter = Inserter.get();
  if (inserter == listenedInserter_.get() && (inserter == nullptr || resourceInserted_)) return;
  resourceInserted_.Reset();
  listenedInserter_ = inserter;
  if (inserter != nullptr) {
    resourceInserted_ = inserter->OnResourceInserted.Subscribe([this] { OnResourceInserted(); });
  }
}

void HarvesterStationController::OnEnable() {
  factorListeners_.Subscribe([this] { OnArtifactChanged(); }, [this](bool s) { OnAdBoostStatusChanged(s); });
}

void HarvesterStationController::OnDisable() { factorListeners_.Reset(); }

void HarvesterStationController::OnDestroy() {
  factorListeners_.Reset();
  modelEnabled_.Reset();
  resourceInserted_.Reset();
}

ResearchEffectManager* HarvesterStationController::Research() {
  if (ResearchEffectManager* r = research.get()) return r;
  if (Game().system != nullptr) research = Game().Research();
  return research.get();
}

HarvesterStationData* HarvesterStationController::Record() const { return StationRecord(buildingModel.get()); }

// Slot count, speed, duration and follower position are set before the state is resumed, because
// the Start methods build on them; SwingArm, for example, derives its duration and loop count from
// them. An Idle record needs no transition, as the next Step starts the drive. boundRecord_ and
// hasModelData come last, and Step does nothing until they are set.
void HarvesterStationController::OnModelBuildingEnabled() {
  BuildingModel* m = buildingModel.get();
  HarvesterStationData* data = Record();
  if (m == nullptr || data == nullptr) return;
  if (ResearchEffectManager* r = Research()) {
    maxLoad = r->GetHarvesterSlotCount(m);
    baseDrivingSpeed = r->GetHarvesterDrivingSpeed(m->ID);
  }
  collectionDuration = m->GetProductionDuration(false);
  ListenToInserter();
  if (HarvesterStationLoadBarController* bar = LoadBar.get()) bar->SetBuildingModel(m);
  if (engine::SplineFollower* follower = PathController.get()) follower->SetPosition(data->DrivingTF);
  switch (data->State) {
    case HarvesterState::DrivingToHarvest:
      StartDriveToCrystal();
      break;
    case HarvesterState::Harvesting:
      StartHarvesting();
      break;
    case HarvesterState::DrivingToDropOff:
      StartDriveToStation();
      break;
    case HarvesterState::DroppingOff:
      StartUnloading();
      break;
    case HarvesterState::Idle:
      break;
  }
  boundRecord_ = data;
  hasModelData = true;
}

void HarvesterStationController::OnArtifactChanged() {
  if (!PlanetLoaded()) return;
  BuildingModel* m = buildingModel.get();
  if (m == nullptr || m->Data() == nullptr) return;
  if (ResearchEffectManager* r = Research()) maxLoad = r->GetHarvesterSlotCount(m);
  collectionDuration = m->GetProductionDuration(false);
  if (HarvesterStationLoadBarController* bar = LoadBar.get()) bar->SetBuildingModel(m);
}

void HarvesterStationController::OnAdBoostStatusChanged(bool newStatus) {
  (void)newStatus;
  BuildingModel* m = buildingModel.get();
  if (m != nullptr && m->Data() != nullptr) collectionDuration = m->GetProductionDuration(false);
}

void HarvesterStationController::OnResourceInserted() {
  // The event does not say which item landed, so the count is held at zero when a landing arrives
  // that was not counted here.
  itemsWaitingForInsert = itemsWaitingForInsert > 0 ? itemsWaitingForInsert - 1 : 0;
  if (itemsWaitingForInsert == 0) inFlight_ = nullptr;
}

// Without a follower the state is left as it was, so an Idle station asks again at the next step.
// Arrival is noticed in two ways, by the follower's listener and by Step's test against
// kArrivedOut; whichever comes first starts the harvest.
void HarvesterStationController::StartDriveToCrystal() {
  engine::SplineFollower* follower = PathController.get();
  HarvesterStationData* data = Record();
  if (follower == nullptr || data == nullptr) return;
  data->State = HarvesterState::DrivingToHarvest;
  follower->SetDirection(engine::FollowDirection::Forward);
  follower->SetEndReachedListener([this] { StartHarvesting(); });
  follower->SetSpeed(baseDrivingSpeed);
  follower->Play();
}

void HarvesterStationController::StartHarvesting() {
  HarvesterStationData* data = Record();
  if (data == nullptr) return;
  data->CollectionTimer = 0;
  data->State = HarvesterState::Harvesting;
  SwingArm(ArmLeft.get(), ArmLeftTransform);
  SwingArm(ArmRight.get(), ArmRightTransform);
}

void HarvesterStationController::SwingArm(engine::Transform* arm, engine::TweenHandle& handle) {
  // The running swing is stopped before the guard, so a second call does not leave two tweens on
  // one arm, and an arm also stops when there are no slots. The target is 40 degrees from the
  // angle the arm has now. With a collection duration of 6 s and four slots, the rotation takes 1
  // s and the loop count is 12.
  handle.Stop();
  if (arm == nullptr || maxLoad < 1) return;
  const glm::vec3 euler = arm->localEulerAngles();
  const glm::quat to = engine::EulerToQuat({euler.x, euler.y + kArmSwingDegrees, euler.z});
  handle = engine::Tween::RotateLocal(arm, to, collectionDuration / 6.0f)
               .SetEase(engine::Ease::CubicInOut)
               .SetLoops(3 * maxLoad, engine::LoopType::PingPong);
}

void HarvesterStationController::StartDriveToStation() {
  HarvesterStationData* data = Record();
  if (data == nullptr) return;
  data->State = HarvesterState::DrivingToDropOff;
  if (engine::SplineFollower* follower = PathController.get()) {
    follower->SetDirection(engine::FollowDirection::Backward);
    follower->SetEndReachedListener([this] { StartUnloading(); });
    follower->Play();
  }
}

void HarvesterStationController::StartUnloading() {
  HarvesterStationData* data = Record();
  if (data == nullptr) return;
  data->State = HarvesterState::DroppingOff;
  // One routine at a time: a second arrival signal restarts it rather than doubling it.
  StopRoutine(unloading_);
  unloading_ = StartRoutine(UnloadRoutine());
}

void HarvesterStationController::ClearLostInFlight() {
  if (itemsWaitingForInsert == 0) return;
  const ResourceItem* item = inFlight_.get();
  const ConveyorInserter* inserter = Inserter.get();
  // Back in the pool (perhaps reused), marked removed, or its inserter gone: it will not land.
  if (item == nullptr || item->IsRemoved || inserter == nullptr) {
    itemsWaitingForInsert = 0;
    inFlight_ = nullptr;
  }
}

// Waiting for the end of the frame keeps the first item from being unloaded inside the call that
// started the routine. The record is fetched anew in each round, because it may have been replaced
// during the wait. After the last entry is handed over, the routine ends on its next round without
// waiting for that item to land; the count then holds back the next unloading instead.
engine::Routine HarvesterStationController::UnloadRoutine() {
  co_await engine::EndOfFrame{};
  while (true) {
    HarvesterStationData* data = Record();
    if (data == nullptr || data->Load.empty()) co_return;
    ClearLostInFlight();
    if (itemsWaitingForInsert == 0) UnloadOne(*data);
    co_await engine::Seconds{kUnloadInterval};
  }
}

void HarvesterStationController::UnloadOne(HarvesterStationData& data) {
  BuildingModel* m = buildingModel.get();
  if (m == nullptr || data.Load.empty()) return;
  const ResourceType entry = data.Load.front();
  const bool gem = entry == ResourceType::Premium;
  // A gem is worth 1. Other items take the recipe's total value, or 0 when research or recipe is
  // missing; outside an anomaly an overcharge bonus of 1 or more doubles it, so 5 becomes 10.
  int value = 1;
  if (!gem) {
    ResearchEffectManager* r = Research();
    const ProductionRecipeDefinition* recipe = m->GetActiveRecipe();
    value = r != nullptr && recipe != nullptr
                ? r->GetTotalProductionValue(BuildingId::HarvesterStation, recipe->ID, m->BaseID, true)
                : 0;
    if (!AnomalyActive() && r != nullptr && r->GetOverchargeValueBonus() >= 1) value *= 2;
  }
  ConveyorInserter* inserter = Inserter.get();
  if (inserter == nullptr) {
    // No way onto the belt: the load goes straight to the storage so the vehicle carries on.
    if (ResourceWallet* wallet = Game().Wallet()) {
      wallet->ChangeResources(gem ? ResourceType::Premium : entry, static_cast<int64_t>(value));
    }
    engine::Log::Error("Harvester station without its inserter: " + gameObject()->name());
    data.Load.erase(data.Load.begin());
    return;
  }
  const engine::Template& prefab = gem ? GemResourcePrefab : ResourcePrefab;
  engine::SpawnPool* pool = engine::Pools::Get(ResourceItem::kPoolName);
  engine::Transform* at = ReadyItemsParent.get();
  if (at == nullptr) at = transform();
  // At the point's world position, under it, with the template's own scale.
  engine::GameObject* go = pool != nullptr && prefab.valid() ? pool->Spawn(prefab, at) : nullptr;
  ResourceItem* item = go != nullptr ? go->GetComponent<ResourceItem>() : nullptr;
  if (item == nullptr) {
    engine::Log::Error("Harvester station cannot spawn its item: " + gameObject()->name());
    return;  // the entry stays and is tried again
  }
  item->SetValue(value);
  // Count, reference and Load are updated before EnqueueItem, because the item may land within
  // that call and raise OnResourceInserted. Counting afterwards would leave the count at 1 with
  // nothing on its way.
  ++itemsWaitingForInsert;
  inFlight_ = item;
  data.Load.erase(data.Load.begin());
  inserter->EnqueueItem(item);
}

void HarvesterStationController::Harvest() {
  BuildingModel* m = buildingModel.get();
  HarvesterStationData* data = Record();
  if (m == nullptr || data == nullptr) return;
  float chance = 0;
  const ContentManager* c = content.get();
  if (c == nullptr) {
    if (Game().system != nullptr) content = Game().Content();
    c = content.get();
  }
  if (c != nullptr) {
    // During an anomaly the global chance applies even at a high overcharging level; the manual
    // chance is used only outside one.
    if (AnomalyActive()) {
      chance = c->ServerConfig().GlobalGemSpawnChance;
    } else if (m->HighOverchargingLevel()) {
      chance = c->ServerConfig().GlobalManualGemSpawnChance;
    }
  }
  bool gem = false;
  // The chance is a fraction and is scaled to percent for the roll: 0.25 gives 25, so a roll of 24
  // yields a gem and 25 does not. A chance of zero draws no number.
  if (chance > 0) gem = chance * 100.0f > static_cast<float>(rand.Next(0, 100));
  data->Load.push_back(gem ? ResourceType::Premium : m->GetProducedItem());
  // Time beyond the duration is dropped, so a long frame yields one item at most.
  data->CollectionTimer = 0;
}

void HarvesterStationController::TurnWheels(float degrees) {
  for (const auto& wheel : Wheels) {
    if (engine::Transform* w = wheel.get()) w->Rotate({degrees, 0, 0}, false);
  }
}

void HarvesterStationController::Update() { Step(engine::Time::deltaTime()); }

void HarvesterStationController::Step(float deltaTime) {
  if (!hasModelData || !PlanetLoaded()) return;
  BuildingModel* m = buildingModel.get();
  HarvesterStationData* data = Record();
  if (m == nullptr || data == nullptr || data != boundRecord_) return;
  engine::SplineFollower* follower = PathController.get();
  if (follower != nullptr) data->DrivingTF = follower->position();
  // One factor scales driving, harvesting, arms and wheels: with a collection duration of 10 s and
  // a factor of 2, an item takes 5 s.
  const float s = m->ProductionSpeedFactor();
  switch (data->State) {
    case HarvesterState::Idle:
      StartDriveToCrystal();
      break;
    case HarvesterState::DrivingToHarvest:
      if (follower != nullptr) follower->SetSpeed(baseDrivingSpeed * s);
      if (data->DrivingTF >= kArrivedOut) StartHarvesting();
      TurnWheels(WheelSpeed * deltaTime * s);
      break;
    case HarvesterState::Harvesting:
      data->CollectionTimer += deltaTime * s;
      ArmLeftTransform.SetTimeScale(s);
      ArmRightTransform.SetTimeScale(s);
      if (data->CollectionTimer >= collectionDuration) Harvest();
      // This is tested on every harvesting step and not just after a harvest, so a load that is
      // already full, after a resume or a drop in slots, sends the vehicle home at once.
      if (static_cast<int>(data->Load.size()) >= maxLoad) {
        data->CollectionTimer = 0;
        StartDriveToStation();
      }
      break;
    case HarvesterState::DrivingToDropOff:
      if (follower != nullptr) follower->SetSpeed(baseDrivingSpeed * s);
      if (data->DrivingTF <= kArrivedBack) StartUnloading();
      TurnWheels(-WheelSpeed * deltaTime * s);
      break;
    case HarvesterState::DroppingOff:
      // UnloadRoutine empties Load. An entry is removed when it is handed over, so the vehicle can
      // leave while its last item is still waiting at the inserter.
      if (data->Load.empty()) {
        data->CollectionTimer = 0;
        StartDriveToCrystal();
      }
      break;
  }
}

}  // namespace korvel

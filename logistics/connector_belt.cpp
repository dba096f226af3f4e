/*
 * Moves items along a baked spline from a source base to an inserter, and runs the robot that
 * picks them. When the building model is enabled, SetBuildingModel gives the robot its ratio map
 * and both belts, then calls SetModel, which starts the arm or a timed grab check. Insert appends
 * to ItemsGoing and Step advances that list. Step only marks an arrived item in ItemIDToRemove,
 * and the next Step hands it over. The mark is an index into ItemsGoing, so erasing entries has to
 * keep it in line.
 */
#include "logistics/connector_belt.h"

#include <algorithm>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/resource_item.h"
#include "save/savegame.h"

namespace korvel {

namespace {

// A negative or NaN speed counts as 0, so items can't run backwards.
float BeltSpeed() {
  const float v = Game().GlobalConveyorSpeed();
  return v > 0.0f ? v : 0.0f;
}

bool Gone(const engine::Ref<ResourceItem>& ref) {
  const ResourceItem* item = ref.get();
  return item == nullptr || item->IsRemoved;
}

}  // namespace

// Gives null without a model or a saved record; SetModel then makes a map of its own, which lives
// outside any record.
SwitchRatioHandle ConnectorRatios(BuildingModel* model, bool secondBelt) {
  if (model == nullptr) return nullptr;
  BuildingModelData* record = model->Data();
  if (record == nullptr) return nullptr;
  if (!record->Connector) record->Connector = std::make_shared<ConnectorRobotData>();
  std::shared_ptr<ConnectorRobotData> connector = record->Connector;
  SwitchRatioMap* map = secondBelt ? &connector->SwitchRatiosD2 : &connector->SwitchRatios;
  // Shares ownership with the record, so the map lives as long as anyone holds it.
  return SwitchRatioHandle(connector, map);
}

// ---- robot ------------------------------------------------------------------------------------

void ConnectorRobotController::describe(engine::Fields& f) {
  f("ResourcesForGrab", ResourcesForGrab)("Model", Model)("Robot", Robot);
}

// Uses the SwitchRatios set beforehand, or a fresh map if there are none. Only missing types are
// added, at 0, so saved chances stay: {A: 0.5} with ResourcesForGrab A and B becomes {A: 0.5, B:
// 0}. This comes before SetItemTypes, which copies the keys.
void ConnectorRobotController::SetModel(BuildingModel* model) {
  Model = model;
  if (model == nullptr) return;
  if (!SwitchRatios) SwitchRatios = std::make_shared<SwitchRatioMap>();
  for (ResourceType type : ResourcesForGrab) {
    if (!SwitchRatios->contains(type)) SwitchRatios->insert_or_assign(type, 0.0f);
  }
  SetItemTypes();
  if (!Robot) Robot.SetFromObject(gameObject());
  if (IConnectorRobotArm* arm = Robot.get()) {
    arm->Initialize();
  } else if (!reachRunning_ && gameObject()->activeInHierarchy()) {
    // No arm on the robot: a plain grab check stands in for its swing.
    reachRunning_ = true;
    StartRoutine(ReachRoutine());
  }
}

// The keys are copied but the map is shared, so a new key needs another call here. Types at ratio
// 0 stay in the list.
void ConnectorRobotController::SetItemTypes() {
  itemTypesToGrab_.clear();
  if (SwitchRatios) {
    for (const auto& [type, ratio] : *SwitchRatios) itemTypesToGrab_.push_back(type);
  }
  if (!Robot) Robot.SetFromObject(gameObject());
  if (IConnectorRobotArm* arm = Robot.get()) arm->SetConnectorGrab(itemTypesToGrab_, SwitchRatios);
}

void ConnectorRobotController::OnDisable() { reachRunning_ = false; }

engine::Routine ConnectorRobotController::ReachRoutine() {
  while (true) {
    co_await engine::Seconds{kCheckInterval};
    CheckReach();
  }
}

// Projects the robot's position onto the source spline, asks that belt for the item there, and
// moves it to the target belt if the roll for its type succeeds. Does nothing until both belts and
// the ratios are set and the source has started.
void ConnectorRobotController::CheckReach() {
  NonPhysicsConveyorSpline* source = source_.get();
  ConnectorBeltController* target = target_.get();
  if (source == nullptr || target == nullptr || !SwitchRatios || !source->IsStarted()) return;
  engine::SplineComponent* path = source->Path.get();
  if (path == nullptr) return;
  const float tf = path->NearestParameterToWorld(transform()->position());
  ResourceItem* item = source->GetClosestSpotByTF(tf);
  if (item == nullptr || item->ConveyorSlot == rememberedSpot_ || item->IsBeingHandled || item->IsBeingPickedUp ||
      item->IsRemoved ||
      std::find(itemTypesToGrab_.begin(), itemTypesToGrab_.end(), item->ItemType) == itemTypesToGrab_.end()) {
    rememberedSpot_ = -1;
    return;
  }
  auto it = SwitchRatios->find(item->ItemType);
  const float chance = it != SwitchRatios->end() ? it->second : 0.0f;
  const float r = static_cast<float>(rand_.Next(0, 10000)) / 10000.0f;
  // The comparison is strict, so a chance of 0 loses even to a roll of 0. At 0.25 a draw of 2499
  // grabs the item and 2500 does not.
  if (!(chance > r)) {
    rememberedSpot_ = item->ConveyorSlot;
    return;
  }
  source->RemoveItemFromBelt(item);
  item->SetCurrentConveyor(nullptr);
  item->ConveyorSlot = -1;
  item->IsBeingHandled = false;
  item->IsBeingPickedUp = false;
  target->Insert(item);
}

// ---- one-way belt -----------------------------------------------------------------------------

void ConnectorBeltController::describe(engine::Fields& f) {
  f("DebugMe", DebugMe)("Path", Path)("OutgoingInserter", OutgoingInserter)("HasRobot", hasRobot_)("Robot", Robot)(
      "ConnectedBase", ConnectedBase)("SourceBase", SourceBase)("TravellersParent", TravellersParent);
}

// Wiring waits for the model's event. With no BuildingModel on this object nothing is subscribed,
// and SetBuildingModel has to be called from outside, as the two-way connector does.
void ConnectorBeltController::Awake() {
  if (!hasRobot_) {
    if (ConnectorRobotController* robot = Robot.get()) robot->gameObject()->SetActive(false);
  }
  model_ = GetComponent<BuildingModel>();
  if (BuildingModel* m = model_.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelEnabled(); });
}

void ConnectorBeltController::OnDestroy() { modelEnabled_.Reset(); }

void ConnectorBeltController::Start() { EnsureStarted(); }

// Insert can come before Start, so both go through here and the flag keeps the track from being
// baked twice. Without a spline the length is 0, and an item reaches the end in its first Step.
void ConnectorBeltController::EnsureStarted() {
  if (started_) return;
  started_ = true;
  engine::SplineComponent* path = Path.get();
  if (path == nullptr) path = GetComponentInChildren<engine::SplineComponent>(true);
  Path = path;
  track_.Build(path);
  TravelDistance = track_.Length();
}

void ConnectorBeltController::OnModelEnabled() { SetBuildingModel(model_.get(), ConnectorRatios(model_.get(), false)); }

// Map, target and source go in before SetModel, because it reads the map and may start the grab
// check. A belt without a robot still registers with the receiving base.
void ConnectorBeltController::SetBuildingModel(BuildingModel* model, SwitchRatioHandle ratios) {
  model_ = model;
  if (hasRobot_) {
    if (ConnectorRobotController* robot = Robot.get()) {
      robot->SwitchRatios = std::move(ratios);
      robot->SetTargetBelt(this);
      if (BaseController* source = SourceBase.get()) {
        if (engine::GameObject* main = source->MainConveyor.get()) {
          robot->SetSourceConveyor(main->GetComponent<NonPhysicsConveyorSpline>());
        }
      }
      robot->SetModel(model);
    }
  }
  if (BaseController* connected = ConnectedBase.get()) connected->AddConnectorBelt(this);
}

// An item already on the belt is ignored, so it can't be advanced twice per Step. New ones are
// appended, which leaves a pending ItemIDToRemove valid.
void ConnectorBeltController::Insert(ResourceItem* item) {
  if (item == nullptr || item->IsRemoved) return;
  for (const auto& going : ItemsGoing) {
    if (going.get() == item) return;
  }
  EnsureStarted();
  if (engine::GameObject* parent = TravellersParent.get()) {
    item->transform()->SetParent(parent->transform(), true);
    item->transform()->SetLocalPosition(glm::vec3(0.0f));
  }
  item->ConveyorProgress = 0;
  ItemsGoing.emplace_back(item);
  if (DebugMe) engine::Log::Milestone("Connector belt takes " + std::string(engine::EnumName(item->ItemType)));
}

// The item leaves ItemsGoing before the inserter gets it. Without an inserter it stays listed, and
// Step marks it again and retries.
void ConnectorBeltController::HasReachedEnd(ResourceItem* item) {
  ConveyorInserter* inserter = OutgoingInserter.get();
  if (inserter == nullptr) {
    // The item waits at the end rather than vanishing from the pool.
    if (!loggedNoInserter_) engine::Log::Error("Connector belt without its outgoing inserter: " + gameObject()->name());
    loggedNoInserter_ = true;
    return;
  }
  auto it = std::find_if(ItemsGoing.begin(), ItemsGoing.end(), [item](const auto& r) { return r.get() == item; });
  if (it != ItemsGoing.end()) {
    // Keep the pending index on the item it named when a caller hands over another one.
    const int erased = static_cast<int>(it - ItemsGoing.begin());
    // With index 3 pending, erasing entry 1 shifts the pending item to 2, and erasing entry 3
    // itself clears the mark.
    if (ItemIDToRemove == erased) {
      ItemIDToRemove = -1;
    } else if (ItemIDToRemove > erased) {
      --ItemIDToRemove;
    }
    ItemsGoing.erase(it);
  }
  if (item == nullptr || item->IsRemoved) return;
  if (!loggedFirstDelivery_) {
    // Once per belt: shows in the log that the route between the bases carries goods.
    loggedFirstDelivery_ = true;
    const BaseController* to = ConnectedBase.get();
    engine::Log::Info("Connector belt " + gameObject()->name() + " hands its first item (" +
                      std::string(engine::EnumName(item->ItemType)) + ") to " +
                      (to != nullptr ? to->BaseID : std::string("(no base)")));
  }
  inserter->EnqueueItem(item);
}

void ConnectorBeltController::Update() { Step(engine::Time::deltaTime()); }

// Hands over at most one item, marked by the previous Step, then advances the rest. If entries 0
// and 1 both pass the end, the later index overwrites the mark: 1 goes in the next Step, which
// marks 0 again for the one after.
void ConnectorBeltController::Step(float deltaTime) {
  if (ItemIDToRemove != -1) {
    const size_t k = static_cast<size_t>(ItemIDToRemove);
    ItemIDToRemove = -1;
    if (k < ItemsGoing.size()) {
      // A copy, since HasReachedEnd erases this element from the vector.
      const engine::Ref<ResourceItem> ref = ItemsGoing[k];
      if (Gone(ref)) {
        ItemsGoing.erase(ItemsGoing.begin() + static_cast<long>(k));
      } else {
        HasReachedEnd(ref.get());
      }
    }
  }
  if (ItemsGoing.empty()) return;
  // Collected gems and items back in the pool leave the belt without being handed on.
  ItemsGoing.erase(std::remove_if(ItemsGoing.begin(), ItemsGoing.end(), Gone), ItemsGoing.end());
  const float move = BeltSpeed() * (deltaTime > 0.0f ? deltaTime : 0.0f);
  // The sweep above left only live entries, so the pointers here are not null.
  for (size_t i = 0; i < ItemsGoing.size(); ++i) {
    ResourceItem* item = ItemsGoing[i].get();
    item->ConveyorProgress += move;
    // Past the end the item is no longer placed and stays where it last stood until handed over.
    if (item->ConveyorProgress >= TravelDistance) {
      ItemIDToRemove = static_cast<int>(i);
      continue;
    }
    track_.Place(item->transform(), item->ConveyorProgress);
  }
}

// The reference points into the robot's list, which SetItemTypes refills, or to an empty list kept
// in the belt.
const std::vector<ResourceType>& ConnectorBeltController::GetTransportedResources() {
  if (ConnectorRobotController* robot = Robot.get(); robot != nullptr && hasRobot_) return robot->ItemTypesToGrab();
  return noTypes_;
}

BaseController* ConnectorBeltController::OfflineSourceBase() { return SourceBase.get(); }
BaseController* ConnectorBeltController::OfflineConnectedBase() { return ConnectedBase.get(); }

// ---- two-way connector ------------------------------------------------------------------------

void BidirectionalConnectorController::describe(engine::Fields& f) { f("D1", D1)("D2", D2); }

void BidirectionalConnectorController::Awake() {
  model_ = GetComponent<BuildingModel>();
  if (BuildingModel* m = model_.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnModelEnabled(); });
}

void BidirectionalConnectorController::OnDestroy() { modelEnabled_.Reset(); }

void BidirectionalConnectorController::OnModelEnabled() {
  // Both belts share one building model but get separate ratio maps, so each direction keeps its
  // own chances.
  BuildingModel* m = model_.get();
  if (ConnectorBeltController* d1 = D1.get()) d1->SetBuildingModel(m, ConnectorRatios(m, false));
  if (ConnectorBeltController* d2 = D2.get()) d2->SetBuildingModel(m, ConnectorRatios(m, true));
}

}  // namespace korvel

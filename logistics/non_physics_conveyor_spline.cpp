/*
 * Runs a belt as a ring of spots that all shift with one running offset. TryInsert turns a spline
 * parameter into the nearest spot, claims it and slides the item down onto it. Step then advances
 * the offset and the items by the same amount, so an item stays in line with its spot, and hands
 * over or credits those that reach the end. Freed spots are collected during the walk and cleared
 * after it, and the frame's credits go to the wallet last. A taken spot has an entry in items_ and
 * its index in activeItemIndexes_, and the two must change together.
 */
#include "logistics/non_physics_conveyor_spline.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "bases/resource_wallet.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/numbers.h"
#include "engine/world/pool.h"
#include "logistics/resource_item.h"

namespace korvel {

namespace {

std::string Vec3Text(glm::vec3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

const char* BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace

void NonPhysicsConveyorSpline::describe(engine::Fields& f) {
  f("DebugMe", DebugMe)("Path", Path)("ConnectingBelt", ConnectingBelt)("SpotSize", SpotSize)(
      "insertingDistance", insertingDistance)("PathPosition", PathPosition);
}

void NonPhysicsConveyorSpline::Start() { EnsureStarted(); }

void NonPhysicsConveyorSpline::EnsureStarted() {
  if (started_) return;
  started_ = true;
  if (Game().system != nullptr) wallet_ = Game().Wallet();
  engine::SplineComponent* path = Path.get();
  if (path == nullptr) path = GetComponent<engine::SplineComponent>();
  if (path != nullptr && !Path.alive()) Path = path;
  track_.Build(path);
  TravelDistance = track_.Length();
  // A spot size of 0 or less would give no ring at all; one unit keeps the belt usable.
  if (!(SpotSize > 0.0f)) SpotSize = 1.0f;
  // Rounds up and adds two spots: a length of 10.5 with spots of 1 gives 11 + 2 = 13. The lists
  // below are sized from this count and use the same index, so it must be final before they are
  // filled.
  ItemSpotCount = static_cast<int>(std::ceil(TravelDistance / SpotSize)) + 2;
  if (path != nullptr && !PathPosition.alive()) PathPosition = path->transform();
  items_.assign(static_cast<size_t>(ItemSpotCount), engine::Ref<ResourceItem>());
  deactivateMark_.assign(static_cast<size_t>(ItemSpotCount), 0);
  activeItemIndexes_.reserve(static_cast<size_t>(ItemSpotCount));
  ItemIdsToDeactivate.reserve(static_cast<size_t>(ItemSpotCount));
  if (DebugMe) {
    std::ostringstream s;
    s << "Path length: " << TravelDistance << " Spot count: " << ItemSpotCount;
    engine::Log::Milestone(s.str());
  }
}

float NonPhysicsConveyorSpline::GetConveyorSpeed() const {
  const float v = Game().GlobalConveyorSpeed();
  return v > 0.0f ? v : 0.0f;  // -1 before the first planet load; NaN counts as 0 too
}

void NonPhysicsConveyorSpline::Update() { Step(engine::Time::deltaTime()); }

void NonPhysicsConveyorSpline::Step(float deltaTime) {
  if (!started_) return;
  const float L = TravelDistance;
  const float move = GetConveyorSpeed() * (deltaTime > 0.0f ? deltaTime : 0.0f);
  if (L > 0.0f) {
    currentPathProgress += move;
    // Only the offset wraps: at length 10, 9.8 plus a move of 0.5 becomes 0.3. The length check
    // above matters because fmod by 0 gives NaN, which would then stay in the offset.
    if (currentPathProgress >= L) currentPathProgress = std::fmod(currentPathProgress, L);
  }
  // By index: a hand-over at the end may reach code that frees other spots of this belt.
  for (size_t i = 0; i < activeItemIndexes_.size(); ++i) {
    const int k = activeItemIndexes_[i];
    ResourceItem* item = items_[static_cast<size_t>(k)].get();
    if (item == nullptr || item->IsRemoved) {
      LogNotOnBelt(k);
      ItemIdsToDeactivate.push_back(k);
      continue;
    }
    item->ConveyorProgress += move;
    // An item's own progress does not wrap, so reaching the length means it has arrived.
    if (item->ConveyorProgress >= L) {
      HasArrived(k, item);
      ItemIdsToDeactivate.push_back(k);
      continue;
    }
    // An item still sliding onto the belt gains progress but is not placed, since placing it would
    // overwrite the slide. Once the slide ends, the belt puts it where its progress says.
    if (!item->IsTransitioning()) track_.Place(item->transform(), item->ConveyorProgress, item->yOffset);
  }
  if (!ItemIdsToDeactivate.empty()) {
    for (int k : ItemIdsToDeactivate) {
      items_[static_cast<size_t>(k)] = nullptr;
      deactivateMark_[static_cast<size_t>(k)] = 1;
    }
    // The marks let one pass drop every freed index while the rest keep their insertion order.
    // They are set back to 0 right after, or the next walk that frees a spot would drop indexes
    // that are still in use.
    activeItemIndexes_.erase(std::remove_if(activeItemIndexes_.begin(), activeItemIndexes_.end(),
                                            [this](int k) { return deactivateMark_[static_cast<size_t>(k)] != 0; }),
                             activeItemIndexes_.end());
    for (int k : ItemIdsToDeactivate) deactivateMark_[static_cast<size_t>(k)] = 0;
    ItemIdsToDeactivate.clear();
    // Rises once per walk however many spots were freed; what counts for a waiting inserter is
    // that the number changed.
    ++freeVersion_;
  }
  FlushCredits();
}

void NonPhysicsConveyorSpline::LogNotOnBelt(int index) {
  engine::Log::Error("Trying to update item that is not on belt! index: " + std::to_string(index));
}

void NonPhysicsConveyorSpline::HasArrived(int index, ResourceItem* item) {
  // Emptied before the hand-over, so a RemoveItemFromBelt call made during it no longer finds the
  // item in this spot and leaves the index list alone.
  items_[static_cast<size_t>(index)] = nullptr;
  IConnectingBelt* connecting = ConnectingBelt.get();
  engine::GameObject* connectingObject = ConnectingBelt.gameObject();
  // The connector takes the item only while it is alive, active in the hierarchy and without a
  // robot. Otherwise the item ends here: a Premium one raises the discard event, others are
  // credited by type.
  if (connecting != nullptr && connectingObject != nullptr && connectingObject->activeInHierarchy() &&
      !connecting->HasRobot()) {
    item->SetCurrentConveyor(nullptr);
    item->ConveyorSlot = -1;
    connecting->Insert(item);
    return;
  }
  if (item->ItemType == ResourceType::Premium) {
    if (item->IsRemoved || !item->IsSpawned()) {
      item->IsRemoved = true;
      return;
    }
    if (ICentralSystem* system = Game().system) system->RaiseOnGemDiscarded();
  } else {
    const int type = static_cast<int>(item->ItemType);
    if (type >= 0) {
      if (static_cast<size_t>(type) >= credits_.size()) credits_.resize(static_cast<size_t>(type) + 1, 0);
      // A type is listed when its sum is still 0. An item worth 0 therefore leads to a second
      // entry for the same type, which FlushCredits tolerates.
      if (credits_[static_cast<size_t>(type)] == 0) creditTypes_.push_back(type);
      credits_[static_cast<size_t>(type)] = engine::SatAdd(credits_[static_cast<size_t>(type)], item->Value());
    }
  }
  item->IsRemoved = true;
  item->SetCurrentConveyor(nullptr);
  item->ConveyorSlot = -1;
  engine::Pools::Despawn(ResourceItem::kPoolName, item->gameObject());
}

void NonPhysicsConveyorSpline::FlushCredits() {
  if (creditTypes_.empty()) return;
  ResourceWallet* wallet = wallet_.get();
  if (wallet == nullptr) {
    // The game system may not have existed when the belt started, so the wallet is looked up again
    // here.
    if (Game().system != nullptr) wallet_ = wallet = Game().Wallet();
  }
  for (int type : creditTypes_) {
    const int64_t amount = credits_[static_cast<size_t>(type)];
    // Taken out before the wallet is called. If a type is listed twice, the first entry pays the
    // whole sum and the second finds 0 and is skipped.
    credits_[static_cast<size_t>(type)] = 0;
    if (wallet != nullptr && amount != 0) wallet->ChangeResources(static_cast<ResourceType>(type), amount);
  }
  creditTypes_.clear();
}

int NonPhysicsConveyorSpline::GetSpotIndexByTF(float tf) const {
  if (ItemSpotCount <= 0) return 0;
  const engine::SplineComponent* path = Path.get();
  const float L = TravelDistance;
  float d = path != nullptr ? path->spline().DistanceAtParameter(tf) : 0.0f;
  d = std::clamp(d, 0.0f, L);
  if (DebugMe) {
    std::ostringstream s;
    s << "TF to distance for tf " << tf << " is " << d;
    engine::Log::Milestone(s.str());
  }
  float a = d - currentPathProgress;
  // A point behind spot 0 by more than half a spot belongs to the far end of the ring. With length
  // 10, spot size 1, offset 3 and a point at 1, the difference -2 becomes 8, and spot 8 does lie
  // at (3 + 8) mod 10 = 1. A point at 2.7 gives -0.3 and stays with spot 0.
  if (a < -SpotSize / 2.0f) a += L;
  const int index = engine::FloatToInt32(engine::RoundHalfEven(static_cast<double>(a / SpotSize)));
  return std::clamp(index, 0, ItemSpotCount - 1);
}

std::pair<int, ResourceItem*> NonPhysicsConveyorSpline::GetSpotAndIndexByTF(float tf) const {
  const int k = GetSpotIndexByTF(tf);
  // Before the belt starts the index is 0 but the list is empty, so the bound is checked here.
  if (k < 0 || static_cast<size_t>(k) >= items_.size()) return {k, nullptr};
  return {k, items_[static_cast<size_t>(k)].get()};
}

ResourceItem* NonPhysicsConveyorSpline::GetClosestSpotByTF(float tf) const { return GetSpotAndIndexByTF(tf).second; }

glm::vec3 NonPhysicsConveyorSpline::GetSpotPosition(int index) const {
  const float L = TravelDistance;
  const float d = L > 0.0f ? std::fmod(currentPathProgress + SpotSize * static_cast<float>(index), L) : 0.0f;
  const glm::vec3 p = track_.Position(d);
  if (DebugMe) engine::Log::Milestone("Spot position of index " + std::to_string(index) + " is " + Vec3Text(p));
  return p;
}

bool NonPhysicsConveyorSpline::TryInsert(ResourceItem* item, float tf, glm::vec3 offset, bool debug) {
  if (item == nullptr) return true;
  EnsureStarted();
  const bool same = item->CurrentConveyor() == this;
  if (same || item->IsRemoved) {
    engine::Log::Milestone(std::string("Insertion not possible; isremoved: ") + BoolText(item->IsRemoved) +
                           " conveyor is the same: " + BoolText(same));
    return true;
  }
  if (items_.empty()) return false;
  const int k = GetSpotIndexByTF(tf);
  const engine::Ref<ResourceItem>& spot = items_[static_cast<size_t>(k)];
  if (!spot.empty()) {
    // A live occupant, or one gone or marked removed that the next walk drops: either way the
    // spot is still listed as taken, and taking it now would list it twice.
    if (debug) engine::Log::Milestone("insertion not possible, spot is occupied");
    return false;
  }
  const glm::vec3 s = GetSpotPosition(k);
  const glm::vec3 here = item->transform()->position();
  // Height the item has to fall, less its own offset above the belt. The floor of 0.01 keeps the
  // fall downward even when the item starts level with the belt or below it.
  const float h = std::max(0.01f, here.y - item->yOffset - s.y);
  const float dist = glm::length(glm::vec2(s.x - here.x, s.z - here.z));
  if (debug) {
    std::ostringstream m;
    m << "trying to insert at tf " << tf << ", found closest spot to be " << k << " distance is " << dist;
    engine::Log::Milestone(m.str());
  }
  // Only the horizontal distance counts, and it must be strictly smaller than the limit. Written
  // as a negation, the test also refuses NaN.
  if (!(dist < insertingDistance)) return false;

  const float L = TravelDistance;
  item->SetCurrentConveyor(this);
  item->ConveyorSlot = k;
  // Same formula as GetSpotPosition, so the item starts exactly at its spot's present distance.
  item->ConveyorProgress = L > 0.0f ? std::fmod(currentPathProgress + SpotSize * static_cast<float>(k), L) : 0.0f;
  items_[static_cast<size_t>(k)] = item;
  activeItemIndexes_.push_back(k);

  const float v = GetConveyorSpeed();
  // The fall runs at belt speed: a height of 0.5 at speed 2 takes 0.25 s, and the sideways slide
  // below takes 1.8 times that, 0.45 s. A stopped belt gives 0 for both, so the item lands at
  // once.
  const float t = v > 0.0f ? h / v : 0.0f;
  item->SetRelativeSmoothingTransition(glm::vec3(0.0f, -h, 0.0f), t, engine::Ease::CircIn);
  // Aims at the spot plus offset scaled by the fall time, so offset acts as a distance per second.
  // Its height is left out below because the first transition already covers the fall.
  const glm::vec3 g = s + offset * t - here;
  item->SetRelativeSmoothingTransition(glm::vec3(g.x, 0.0f, g.z), 1.8f * t, engine::Ease::Linear);
  return true;
}

void NonPhysicsConveyorSpline::FreeSpot(int index) {
  items_[static_cast<size_t>(index)] = nullptr;
  auto it = std::find(activeItemIndexes_.begin(), activeItemIndexes_.end(), index);
  if (it != activeItemIndexes_.end()) activeItemIndexes_.erase(it);
  ++freeVersion_;
}

void NonPhysicsConveyorSpline::RemoveItemFromBelt(ResourceItem* item) {
  if (item == nullptr) return;
  const int k = item->ConveyorSlot;
  // The spot is freed only if it still holds this very item; a stale slot number must not evict
  // another one. The item's own belt data is reset in either case.
  if (k >= 0 && static_cast<size_t>(k) < items_.size() && items_[static_cast<size_t>(k)].get() == item) FreeSpot(k);
  item->ConveyorProgress = 0;
  item->ConveyorSlot = -1;
  item->SetCurrentConveyor(nullptr);
}

}  // namespace korvel

// NonPhysicsConveyorSpline: a base's main belt. Items ride in a ring of equally spaced spots along
// the belt's spline: spot k lies at distance (p + SpotSize * k) mod L, where p is the belt's
// running offset. Inserters are the only ones that put items on it (TryInsert); robot arms and gem
// taps take items off (RemoveItemFromBelt); whatever reaches the end is handed to the connecting
// belt or credited to the wallet and returned to the pool "Resources".
//
// Per frame the belt walks only its occupied spots; each item's place is one lookup in the belt's
// baked track. Credits of one frame are summed per resource and reach the wallet's listeners once
// per resource. The belt speed is the central system's GlobalConveyorSpeed read every frame; a
// negative speed (before the first planet load) counts as 0, so nothing moves backwards.
//
// Spots hold Refs taken when the item was inserted: an item despawned by someone else fails its
// Ref and is dropped from its spot like an item marked removed.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "content/enums.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/world/spline_component.h"
#include "logistics/belt_track.h"

namespace korvel {

class ResourceItem;
class ResourceWallet;

// What the main belt needs of a connector belt that takes over everything reaching its end.
class IConnectingBelt {
 public:
  virtual ~IConnectingBelt() = default;
  virtual bool HasRobot() const = 0;
  virtual void Insert(ResourceItem* item) = 0;
};

class NonPhysicsConveyorSpline : public engine::Component {
 public:
  bool DebugMe = false;
  engine::Ref<engine::SplineComponent> Path;
  SeamRef<IConnectingBelt> ConnectingBelt;
  int ItemSpotCount = 0;
  float SpotSize = 1.0f;
  float TravelDistance = 0;
  float insertingDistance = 1.5f;
  float currentPathProgress = 0;
  engine::Ref<engine::Transform> PathPosition;

  // Index -> occupant (empty Ref = free spot), created once when the belt starts.
  const std::vector<engine::Ref<ResourceItem>>& Items() const { return items_; }
  // Occupied spot indices in insertion order.
  const std::vector<int>& ActiveItemIndexes() const { return activeItemIndexes_; }

  int GetSpotIndexByTF(float tf) const;
  std::pair<int, ResourceItem*> GetSpotAndIndexByTF(float tf) const;
  ResourceItem* GetClosestSpotByTF(float tf) const;
  glm::vec3 GetSpotPosition(int index) const;
  // True when placed or when there is nothing to do (already on this belt, removed); false when
  // the nearest spot is taken or too far, so the caller tries again later.
  bool TryInsert(ResourceItem* item, float tf, glm::vec3 offset, bool debug);
  void RemoveItemFromBelt(ResourceItem* item);
  // GlobalConveyorSpeed, never below 0.
  float GetConveyorSpeed() const;

  // Counts every freeing of a spot; an inserter blocked by an occupied spot retries only when
  // this or its nearest spot index changed.
  uint64_t FreeVersion() const { return freeVersion_; }
  bool IsStarted() const { return started_; }
  // Starts the belt now when it has not started yet (inserters ask before their first insertion).
  void EnsureStarted();
  const BeltTrack& Track() const { return track_; }

  // One frame of movement (Update calls it with the frame time).
  void Step(float deltaTime);

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  void HasArrived(int index, ResourceItem* item);
  void FreeSpot(int index);
  void FlushCredits();
  void LogNotOnBelt(int index);

  std::vector<engine::Ref<ResourceItem>> items_;
  std::vector<int> activeItemIndexes_;
  std::vector<int> ItemIdsToDeactivate;
  std::vector<uint8_t> deactivateMark_;
  engine::Ref<ResourceWallet> wallet_;
  BeltTrack track_;
  bool started_ = false;
  uint64_t freeVersion_ = 0;
  // Credits of the running frame by resource number; `creditTypes_` lists the touched ones.
  std::vector<int64_t> credits_;
  std::vector<int> creditTypes_;
};

}  // namespace korvel

// BugFarmController: a bug farm's four slots for caught big bugs. Each bug produces on its own
// timer (saved with the building) and, at the end of its cycle, drops one item of the farm's
// product worth the bug's level times the recipe amount (a gem now and then) onto the farm's
// inserter. Feeding Uranium raises a bug's level, one bug by one level or every bug up to the next
// multiple of five; the price comes from ResearchEffectManager and is paid through the wallet.
//
// `Feeds` counts the feedings since the bug's last feed-all level (a multiple of the level-up step),
// so the menu's feed bar fills towards it and empties there.
//
// Draws come from the controller's own generator (its object's path and type, and the run seed),
// so farms made in one frame do not repeat each other's gem rolls.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "content/enums.h"
#include "content/purchase_result.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/data/random.h"
#include "save/savegame_types.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace korvel {

class BuildingModel;
class ConveyorInserter;

class BugFarmController : public engine::Component {
 public:
  static constexpr int kBugSlots = 4;

  // Raised with the fed bug's new level, or -1 after a feed-all (also a refused one).
  static inline engine::Event<int> OnBugLevelChanged;

  // ---- editor-set ---------------------------------------------------------------------------
  std::vector<engine::Ref<engine::GameObject>> Bugs;  // the slot models, slot 0 to 3
  engine::Ref<engine::Transform> ResSpawnPoint;
  engine::Ref<ConveyorInserter> Inserter;

  // The farm with a free slot: the active base's first, else the first of any base; null if none.
  static BugFarmController* FindWithFreeSlot();

  // False without a model or a record; true while the record holds fewer than 4 bugs.
  bool HasFreeSlot() const;
  // A caught big bug into the lowest free slot; nothing when the farm is full.
  void CatchBug();
  // One level for the bug in `slot`; refused (nothing paid, nothing raised) when the slot is empty
  // or the wallet cannot pay.
  PurchaseResult<int> FeedBug(int slot);
  // Every bug below the next feed-all level up to it; raises OnBugLevelChanged(-1) in any case
  // except for an empty farm.
  PurchaseResult<int> FeedAllBugs();
  // The lowest level; INT32_MAX for an empty farm.
  int GetMinBugLevel() const;
  // The smallest multiple of 5 above the lowest level.
  int GetNextFeedAllLevel() const;
  // (None, 0) for an empty farm or when no bug lies below next5; -1 means GetNextFeedAllLevel().
  std::pair<ResourceType, int64_t> GetFeedAllBugsPrice(int next5 = -1) const;

  // The saved bugs by slot; null without a record.
  BugFarmData* Farm() const;
  BuildingModel* Model() const { return model_.get(); }
  // The cycle length in seconds; computed on first use.
  float ProductionDuration();
  int ItemsProduced() const { return itemsProduced_; }

  engine::Random& Rnd() { return rnd; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void OnBuildingModelEnabled();
  void OnArtifactsChanged();
  void ShowSlots();
  void AddBug(int slot);
  void Produce(const BugStats& bug, BuildingModel& model);
  void SetSlotState(int slot, int value);
  static void SetFeedProgress(BugStats& bug);

  engine::Ref<BuildingModel> model_;
  float productionDuration = -1.0f;
  engine::Template ResourcePrefab;
  engine::Random rnd{0};  // replaced by the component's own generator when it wakes
  engine::Subscription modelEnabled_, artifacts_, adBoost_;
  std::vector<double> resetAt_;  // per slot: when the produce animation goes back to rest
  int itemsProduced_ = 0;
};

}  // namespace korvel

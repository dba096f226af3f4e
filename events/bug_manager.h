// BugManager: the wild bugs of one planet. Each enabled base hands it its walk points and spawn
// points; they become the nodes of one point graph. A bug waits a few seconds on a node, walks to
// a free neighbour that is no spawn point and waits again. A tap makes it burst: a normal bug pays
// Exoskeleton, a big bug goes into a bug farm with a free slot (else it pays ten times as much).
// During a frenzy bugs come five times as often, wait a fifth as long (a tenth of the span rather
// than a half), walk five times as fast and pay ten to twenty times as much.
//
// BugController sits on every bug model and turns a pointer press into ExplodeBug(index); the bug
// models shown in a farm carry one without a manager, so a tap on them does nothing.
//
// Nodes are counted by their scene point (BugsOnNodes): a rescan makes new node objects while the
// points stay. A bug walking to a node holds it, so no other bug walks there or spawns on it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/game_context.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/data/random.h"
#include "engine/ui/pointer_events.h"
#include "engine/world/point_graph.h"
#include "save/savegame_types.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace korvel {

class BugManager;

// The tap receiver on a bug model.
class BugController : public engine::Component, public engine::IPointerDownHandler {
 public:
  int BugIndex = -1;
  engine::Ref<BugManager> Manager;

  void OnSpawn(BugManager* manager, int bugIndex);
  void SetIndex(int index) { BugIndex = index; }
  int GetIndex() const { return BugIndex; }
  // Without a manager or with an index below 0 (a farm's bug model) a press does nothing.
  void OnPointerDown(engine::PointerEventData& e) override;
  void describe(engine::Fields& f) override;
};

class BugManager : public engine::Component, public IBugSpawner {
 public:
  using BugType = korvel::BugType;
  enum class BugState : int { Idle = 0, Walking = 1, Exploding = 2 };

  struct AnimatedBug {
    engine::Ref<engine::GameObject> BugTransform;
    BugType Type = BugType::Normal;
    engine::Ref<engine::Animator> Anim;
    engine::Ref<BugController> Controller;
    BugState State = BugState::Idle;
    float StateTimer = 0;
    float StateTimerMax = 0;
    float Speed = 0;
    engine::NodeHandle CurrentNode;
    engine::NodeHandle FacingNode;  // the node the bug was last turned towards
    std::string BaseID;             // the base whose points the bug spawned on
  };

  static constexpr float kArrivalDistance = 0.5f;
  static constexpr float kRemoveDelaySeconds = 3.5f;

  // ---- editor-set ---------------------------------------------------------------------------
  int MaxBugPerBase = 8;
  float BigBugChance = 0.1f;
  engine::Ref<engine::PathfindingHost> Astar;
  std::string GraphName;
  std::vector<engine::Template> BugPrefabs;
  engine::Template BigBugPrefab;
  engine::Template RewardDisplayPrefab;

  // ---- IBugSpawner ----------------------------------------------------------------------------
  // Once per base: its points join the graph, which is scanned again; the first base spawns a bug.
  void AddWaypoints(const std::string& baseId, const std::vector<engine::Ref<engine::Transform>>& waypoints,
                    const std::vector<engine::Ref<engine::Transform>>& spawnPoints) override;
  void ActivateBugFrenzy(float seconds) override;

  // The tap on bug `index`; nothing for an unknown index or a bug that bursts already.
  void ExplodeBug(int index);
  // One bug of a chosen kind at a drawn spawn point, as the spawn timer spawns (tests and the
  // debug tools choose the kind; the timer draws it).
  void SpawnBugOfType(BugType type);

  // ---- reads ------------------------------------------------------------------------------------
  bool FrenzyIsActive() const { return bugSwarmDuration > 0; }
  float FrenzySecondsLeft() const { return bugSwarmDuration > 0 ? bugSwarmDuration : 0.0f; }
  float BugSpawnFrequency() const { return FrenzyIsActive() ? 2.0f : 10.0f; }
  float BugMovementBaseSpeed() const { return FrenzyIsActive() ? 5.0f : 1.0f; }
  const std::vector<AnimatedBug>& ActiveBugs() const { return ActiveBugs_; }
  const std::vector<std::string>& EnabledBases() const { return enabledBases; }
  int TotalBugMax() const { return maxBugsTotal; }
  const std::vector<engine::Ref<engine::Transform>>& SpawnPoints() const { return SpawnPoints_; }
  engine::PointGraph* Graph() const;
  // Bugs standing on or walking to the point.
  int BugsOnNode(const engine::Transform* point) const;
  // The last payout (Exoskeleton) and how many bugs went into farms, for the state dump and tests.
  int64_t LastReward() const { return lastReward_; }
  int CaughtIntoFarms() const { return caughtIntoFarms_; }

  // The generator, so tests can replace it with a seeded one.
  engine::Random& Rnd() { return rnd; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void FindGraph();
  void SpawnBug();
  void Spawn(BugType type, engine::Transform* spawn, const engine::NodeHandle& start);
  // Whether the bug's wait or walk is over.
  bool BugSwitchState(const AnimatedBug& bug) const;
  void SwitchState(AnimatedBug& bug);
  void Walk(AnimatedBug& bug, float dt);
  void RewardFromBug(const AnimatedBug& bug);
  engine::Routine RemoveBugAfterExplosion(engine::Ref<engine::GameObject> bug);
  void ChangeCount(const engine::NodeHandle& node, int delta);
  bool IsSpawnPoint(const engine::Transform* point) const;
  std::string BaseOf(const engine::Transform* point) const;
  static void SetState(const AnimatedBug& bug, int value);

  std::vector<std::string> enabledBases;
  int maxBugsTotal = 0;
  std::vector<engine::Ref<engine::Transform>> SpawnPoints_;
  std::vector<AnimatedBug> ActiveBugs_;
  float SpawnTimer = 0;
  float bugSwarmDuration = 0;
  engine::PointGraph* Graph_ = nullptr;
  std::unordered_map<const engine::Transform*, int> BugsOnNodes;
  std::unordered_map<const engine::Transform*, std::string> pointBases_;
  engine::Random rnd{0};  // replaced by the component's own generator when it wakes
  int64_t lastReward_ = 0;
  int caughtIntoFarms_ = 0;
  int spawned_ = 0;
  bool missingTemplateLogged_ = false;
};

}  // namespace korvel

/*
 * Runs the wild bugs as small state machines on a shared point graph. AddWaypoints must register a
 * base's points before anything can spawn; after that Update ages each bug, lets it wait or walk,
 * and spawns new ones up to the cap. A tap reaches ExplodeBug through the controller on the model,
 * which pays out or fills a farm slot at once and leaves removal of the list entry to a delayed
 * routine. Two pieces of shared state must stay in step: the per-point bug counts that reserve
 * nodes, and the list indices that the controllers hold.
 */
#include "events/bug_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "core/interface_seams.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/own_random.h"
#include "engine/core/time.h"
#include "engine/world/animator.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"
#include "engine/world/renderer.h"
#include "events/bug_farm_controller.h"
#include "events/ufo_crash_reward_display.h"
#include "save/savegame.h"

namespace korvel {

namespace {

constexpr float kBigScale = 4.0f;
constexpr float kNormalScale = 2.0f;
constexpr float kFarmFocusSeconds = 0.3f;
constexpr float kFarmFocusZoom = 25.0f;

// A drawn wait: 3 to 7 seconds.
float DrawWait(engine::Random& rnd) { return 3.0f + static_cast<float>(rnd.Next(0, 5)); }

// A burst bug shows no more and takes no more taps while it waits for its removal.
void HideBurstModel(engine::GameObject* go) {
  // Only renderers and colliders are switched off. The object itself lives on until the removal
  // routine runs, and RewardFromBug still reads its position for the label.
  if (go == nullptr) return;
  for (auto* r : go->GetComponentsInChildren<engine::Renderer>()) r->SetEnabled(false);
  for (auto* c : go->GetComponentsInChildren<engine::Collider>()) c->SetEnabled(false);
}

}  // namespace

// ---- BugController ------------------------------------------------------------------------------

void BugController::OnSpawn(BugManager* manager, int bugIndex) {
  Manager = manager;
  BugIndex = bugIndex;
}

// The press carries only an index into the manager's list, so it hits the right bug only while
// that index is current; RemoveBugAfterExplosion renumbers the controllers for this reason.
void BugController::OnPointerDown(engine::PointerEventData&) {
  BugManager* manager = Manager.get();
  if (manager == nullptr || BugIndex < 0) return;
  manager->ExplodeBug(BugIndex);
}

void BugController::describe(engine::Fields& f) { f("BugIndex", BugIndex); }

// ---- BugManager ---------------------------------------------------------------------------------

void BugManager::Awake() {
  rnd = engine::OwnRandom(*this);
  FindGraph();
}

// Looks the graph up once by name and keeps the raw pointer. Callers go through Graph(), which
// checks that the host still exists before handing it out.
void BugManager::FindGraph() {
  engine::PathfindingHost* host = Astar.get();
  Graph_ = host != nullptr ? host->FindGraph(GraphName) : nullptr;
  if (Graph_ == nullptr) engine::Log::Error("Bug Graph is null!");
}

engine::PointGraph* BugManager::Graph() const {
  // The host owns the graph; a host that is gone takes it along.
  return Astar.get() != nullptr ? Graph_ : nullptr;
}

// A point that was never counted reads as 0, that is, as free.
int BugManager::BugsOnNode(const engine::Transform* point) const {
  auto it = BugsOnNodes.find(point);
  return it != BugsOnNodes.end() ? it->second : 0;
}

bool BugManager::IsSpawnPoint(const engine::Transform* point) const {
  return std::any_of(SpawnPoints_.begin(), SpawnPoints_.end(),
                     [point](const engine::Ref<engine::Transform>& s) { return s.get() == point; });
}

std::string BugManager::BaseOf(const engine::Transform* point) const {
  auto it = pointBases_.find(point);
  return it != pointBases_.end() ? it->second : std::string();
}

// Counts go by scene point, and a null node or a vanished point is ignored. The clamp at 0 keeps
// an unmatched decrement from making a node look free while a later bug holds it.
void BugManager::ChangeCount(const engine::NodeHandle& node, int delta) {
  if (!node) return;
  const engine::Transform* point = node->point.get();
  if (point == nullptr) return;
  int& count = BugsOnNodes[point];
  count = std::max(0, count + delta);
}

void BugManager::AddWaypoints(const std::string& baseId, const std::vector<engine::Ref<engine::Transform>>& waypoints,
                              const std::vector<engine::Ref<engine::Transform>>& spawnPoints) {
  // A base that is already registered changes nothing, so the cap below grows once per base: with
  // 8 bugs per base, two bases allow 16.
  if (std::find(enabledBases.begin(), enabledBases.end(), baseId) != enabledBases.end()) return;
  enabledBases.push_back(baseId);
  maxBugsTotal = MaxBugPerBase * static_cast<int>(enabledBases.size());
  engine::PointGraph* graph = Graph();
  engine::Transform* root = graph != nullptr ? graph->root() : nullptr;
  // The points are parented to the graph's root before Scan runs further down; their base is
  // recorded even when there is no graph.
  for (const auto& ref : waypoints) {
    engine::Transform* w = ref.get();
    if (w == nullptr) continue;
    pointBases_[w] = baseId;
    if (root != nullptr) w->SetParent(root, true);
  }
  for (const auto& ref : spawnPoints) {
    engine::Transform* s = ref.get();
    if (s == nullptr) continue;
    pointBases_[s] = baseId;
    if (root != nullptr) s->SetParent(root, true);
    // A duplicate entry would make its point more likely in the random draw of SpawnBug.
    if (!IsSpawnPoint(s)) SpawnPoints_.push_back(ref);
  }
  if (graph == nullptr) return;
  graph->Scan();
  for (const engine::NodeHandle& node : graph->nodes()) {
    // try_emplace leaves existing counts alone, so points held by bugs from earlier bases stay
    // held after the rescan.
    if (const engine::Transform* p = node->point.get()) BugsOnNodes.try_emplace(p, 0);
  }
  // Every bug keeps walking to (or standing on) the new node nearest to its old one.
  for (AnimatedBug& bug : ActiveBugs_) {
    if (bug.CurrentNode) bug.CurrentNode = graph->NearestNode(bug.CurrentNode->position);
  }
  // The first base gets a bug right away instead of after a full spawn interval; later bases wait
  // for the timer.
  if (enabledBases.size() == 1) SpawnBug();
}

void BugManager::ActivateBugFrenzy(float seconds) {
  // A new frenzy replaces the time left and does not add to it: with 20 s left, a call with 10
  // leaves 10.
  bugSwarmDuration = seconds;
  engine::Log::Milestone("Bug frenzy for " + std::to_string(static_cast<int>(seconds)) + " s");
}

void BugManager::SpawnBug() {
  engine::PointGraph* graph = Graph();
  if (graph == nullptr || graph->nodeCount() == 0 || SpawnPoints_.empty()) return;
  engine::Transform* spawn =
      SpawnPoints_[static_cast<size_t>(rnd.Next(0, static_cast<int>(SpawnPoints_.size())))].get();
  engine::NodeHandle start = spawn != nullptr ? graph->NearestNode(spawn->position()) : nullptr;
  if (!start) {
    engine::Log::Error("No start node found for spawn point!");
    return;
  }
  // The spawn point's nearest node must be free. Walking bugs never choose a spawn point as
  // target, but a freshly spawned bug holds its start node until it walks off.
  if (BugsOnNode(start->point.get()) > 0) {
    engine::Log::Info("start point is occupied");
    return;
  }
  const int a = rnd.Next(0, 10000);
  float chance = 0.3f;
  // While no farm holds a bug the chance for a big one is 0.3; afterwards it is BigBugChance,
  // doubled in a frenzy. With the default 0.1, a draw of 2500 (0.25) gives a big bug only in the
  // first case, since even a frenzy reaches just 0.2.
  if (Game().BugsInFarms() > 0) chance = FrenzyIsActive() ? BigBugChance * 2 : BigBugChance;
  const bool big = static_cast<float>(a) / 10000.0f < chance;
  Spawn(big ? BugType::Big : BugType::Normal, spawn, start);
}

void BugManager::SpawnBugOfType(BugType type) {
  engine::PointGraph* graph = Graph();
  if (graph == nullptr || graph->nodeCount() == 0 || SpawnPoints_.empty()) return;
  engine::Transform* spawn =
      SpawnPoints_[static_cast<size_t>(rnd.Next(0, static_cast<int>(SpawnPoints_.size())))].get();
  engine::NodeHandle start = spawn != nullptr ? graph->NearestNode(spawn->position()) : nullptr;
  if (!start || BugsOnNode(start->point.get()) > 0) return;
  Spawn(type, spawn, start);
}

// Both callers have already checked that the spawn point exists and that the start node is free;
// neither is checked again here.
void BugManager::Spawn(BugType type, engine::Transform* spawn, const engine::NodeHandle& start) {
  const bool big = type == BugType::Big;
  const engine::Template* prefab = nullptr;
  if (big) {
    prefab = &BigBugPrefab;
  } else if (!BugPrefabs.empty()) {
    prefab = &BugPrefabs[static_cast<size_t>(rnd.Next(0, static_cast<int>(BugPrefabs.size())))];
  }
  // Logged once only, because the spawn timer would otherwise repeat the error at every interval.
  if (prefab == nullptr || !prefab->valid()) {
    if (!missingTemplateLogged_) engine::Log::Error("BugManager: no bug template, no bug spawns");
    missingTemplateLogged_ = true;
    return;
  }
  engine::GameObject* go = engine::Instantiate(*prefab, spawn->position(), glm::quat(1, 0, 0, 0), transform());
  if (go == nullptr) return;
  go->SetName(std::string(big ? "BigBug_" : "Bug_") + std::to_string(spawned_++));
  go->transform()->SetLocalScale(glm::vec3(big ? kBigScale : kNormalScale));
  go->SetActive(true);

  AnimatedBug bug;
  bug.BugTransform = go;
  bug.Type = big ? BugType::Big : BugType::Normal;
  bug.Anim = go->GetComponentInChildren<engine::Animator>();
  bug.Controller = go->GetComponent<BugController>();
  // A model without its own controller gets one here, as OnSpawn below needs it to receive taps.
  if (!bug.Controller) bug.Controller = go->AddComponent<BugController>();
  bug.State = BugState::Idle;
  bug.StateTimerMax = DrawWait(rnd);
  bug.CurrentNode = start;
  bug.BaseID = BaseOf(spawn);
  // The list stores a copy, so every field has to be set before this line. The calls after it
  // reach only shared objects through the references, and the index passed to OnSpawn is that of
  // the entry just added.
  ActiveBugs_.push_back(bug);
  SetState(bug, 0);
  bug.Controller->OnSpawn(this, static_cast<int>(ActiveBugs_.size()) - 1);
  ChangeCount(start, 1);
}

bool BugManager::BugSwitchState(const AnimatedBug& bug) const {
  switch (bug.State) {
    case BugState::Idle:
      // The drawn 3 to 7 seconds are a maximum that is never waited in full: normally half of it,
      // 1.5 to 3.5 s, and in a frenzy a tenth, 0.3 to 0.7 s. A frenzy that starts mid-wait
      // shortens that wait too.
      return bug.StateTimer > bug.StateTimerMax / (FrenzyIsActive() ? 10.0f : 2.0f);
    case BugState::Walking: {
      const engine::GameObject* go = bug.BugTransform.get();
      // A walk without a model or node counts as finished, so the bug falls back to Idle instead
      // of walking forever.
      if (go == nullptr || !bug.CurrentNode) return true;
      return glm::distance(go->transform()->position(), bug.CurrentNode->position) < kArrivalDistance;
    }
    case BugState::Exploding:
      break;
  }
  return false;
}

void BugManager::SwitchState(AnimatedBug& bug) {
  // Reset for both directions, so a bug that finds no free neighbour also waits a whole new span
  // before it tries again.
  bug.StateTimer = 0;
  if (bug.State == BugState::Walking) {
    bug.State = BugState::Idle;
    bug.StateTimerMax = DrawWait(rnd);
    SetState(bug, 0);
    return;
  }
  // Idle: a random free neighbour that is no spawn point.
  std::vector<engine::NodeHandle> links =
      bug.CurrentNode ? bug.CurrentNode->Connections() : std::vector<engine::NodeHandle>{};
  // Fisher-Yates shuffle. The loop below has no early exit, so the last suitable neighbour in the
  // shuffled order wins, which is still a random pick.
  for (size_t i = links.size(); i > 1; --i) {
    std::swap(links[i - 1], links[static_cast<size_t>(rnd.Next(0, static_cast<int>(i)))]);
  }
  engine::NodeHandle target;
  for (const engine::NodeHandle& n : links) {
    const engine::Transform* p = n->point.get();
    if (p == nullptr || n == bug.CurrentNode || p == bug.CurrentNode->point.get()) continue;
    if (BugsOnNode(p) == 0 && !IsSpawnPoint(p)) target = n;
  }
  if (!target) {
    engine::Log::Info("All connections are occupied");
    bug.StateTimerMax = DrawWait(rnd);
    return;
  }
  // The reservation moves at departure, not on arrival: the old node is free at once and the
  // target is taken for the whole walk.
  ChangeCount(bug.CurrentNode, -1);
  ChangeCount(target, 1);
  bug.CurrentNode = target;
  bug.State = BugState::Walking;
  SetState(bug, 7);
  // Gives 2.6 to just under 6.6 units per second, before the frenzy factor that Walk applies.
  bug.Speed = 0.6f + static_cast<float>(rnd.Next(200, 600)) / 100.0f;
}

void BugManager::Walk(AnimatedBug& bug, float dt) {
  engine::GameObject* go = bug.BugTransform.get();
  if (go == nullptr || !bug.CurrentNode) return;
  engine::Transform* t = go->transform();
  const glm::vec3 from = t->position();
  const glm::vec3 to = bug.CurrentNode->position;
  const glm::vec3 d = to - from;
  const float left = glm::length(d);
  // Guards the division below against a zero distance.
  if (!(left > 0.0f)) return;
  const glm::vec3 dir = d / left;
  // A bug walks straight at its node, so it turns once per node rather than every frame.
  if (bug.FacingNode != bug.CurrentNode && std::abs(dir.x) + std::abs(dir.z) > 1e-6f) {
    t->SetRotation(engine::LookRotation({dir.x, 0.0f, dir.z}));
    bug.FacingNode = bug.CurrentNode;
  }
  // The step never passes the node: a bug that would overshoot stops on it.
  const float step = std::min(bug.Speed * dt * BugMovementBaseSpeed(), left);
  // Assigning the node's position outright lands a long step exactly on it. With shorter steps the
  // bug stops a little early, as BugSwitchState ends the walk within kArrivalDistance.
  t->SetPosition(step >= left ? to : from + dir * step);
}

void BugManager::Update() {
  const float dt = engine::Time::deltaTime();
  for (AnimatedBug& bug : ActiveBugs_) {
    bug.StateTimer += dt;
    if (BugSwitchState(bug)) {
      SwitchState(bug);
    } else if (bug.State == BugState::Walking) {
      Walk(bug, dt);
    }
  }
  // Bursting bugs count towards the cap until their removal. The timer stands still at the cap and
  // restarts after each attempt, even one that spawned nothing. Spawning comes after the loop
  // because it may reallocate the list being walked.
  if (static_cast<int>(ActiveBugs_.size()) < maxBugsTotal) {
    SpawnTimer += dt;
    if (SpawnTimer > BugSpawnFrequency()) {
      SpawnBug();
      SpawnTimer = 0;
    }
  }
  if (bugSwarmDuration > 0) bugSwarmDuration -= dt;
}

void BugManager::LateUpdate() {
  // Overwrites the animator value every frame, so the 0 or 7 written at a state change acts as a
  // one-time signal rather than a lasting value.
  for (const AnimatedBug& bug : ActiveBugs_) SetState(bug, -1);
}

void BugManager::SetState(const AnimatedBug& bug, int value) {
  if (engine::Animator* anim = bug.Anim.get()) anim->SetInteger("state", value);
}

void BugManager::ExplodeBug(int index) {
  if (index < 0 || index >= static_cast<int>(ActiveBugs_.size())) return;
  AnimatedBug& bug = ActiveBugs_[static_cast<size_t>(index)];
  if (bug.State == BugState::Exploding) return;
  // Frees the node at once, so other bugs may use it during the removal delay. The Exploding check
  // above keeps a second tap from lowering the count or paying again.
  ChangeCount(bug.CurrentNode, -1);
  bug.State = BugState::Exploding;
  if (IHUDController* hud = Game().HUD()) {
    engine::AudioSource* audio = hud->HudAudioSource();
    ISoundFX* sounds = Game().SoundFX();
    if (audio != nullptr && sounds != nullptr) audio->PlayOneShot(sounds->BugSplatterFX());
  }
  engine::GameObject* go = bug.BugTransform.get();
  HideBurstModel(go);
  BugFarmController* farm = bug.Type == BugType::Big ? BugFarmController::FindWithFreeSlot() : nullptr;
  if (farm != nullptr) {
    farm->CatchBug();
    ++caughtIntoFarms_;
    if (PanZoomCamera* cam = Game().TouchCam()) {
      cam->FocusOnObject(farm->transform()->position(), kFarmFocusSeconds, false, kFarmFocusZoom, false, nullptr);
    }
  } else {
    RewardFromBug(bug);
  }
  Savegame::IncreaseBugCatches(bug.Type);
  // Passes the object rather than the index, since other removals can shift the list during the
  // delay.
  StartRoutine(RemoveBugAfterExplosion(bug.BugTransform));
}

void BugManager::RewardFromBug(const AnimatedBug& bug) {
  ResearchEffectManager* research = Game().Research();
  int64_t amount = research != nullptr ? research->GetBugRewardValue(static_cast<int>(bug.Type))
                                       : (bug.Type == BugType::Big ? 10 : 1);
  // A frenzy pays the tenfold amount plus a random part below that same amount: 1 becomes 10 to
  // 19, and 10 becomes 100 to 199. The min keeps the bound within int for the cast.
  if (FrenzyIsActive() && amount > 0) {
    const int64_t base = amount * 10;
    amount = base + rnd.Next(0, static_cast<int>(std::min<int64_t>(base, INT32_MAX)));
  }
  lastReward_ = amount;
  // The pooled floating label of the UFO rewards, over the bug, under the main scene's label canvas.
  if (const engine::GameObject* go = bug.BugTransform.get()) {
    UfoCrashRewardDisplayController::Show(RewardDisplayPrefab, go->transform()->position(), amount,
                                          ResourceType::Exoskeleton);
  }
  if (ResourceWallet* wallet = Game().Wallet()) wallet->ChangeResources(ResourceType::Exoskeleton, amount);
}

engine::Routine BugManager::RemoveBugAfterExplosion(engine::Ref<engine::GameObject> bug) {
  co_await engine::Seconds{kRemoveDelaySeconds};
  auto it = std::find_if(ActiveBugs_.begin(), ActiveBugs_.end(),
                         [&bug](const AnimatedBug& b) { return b.BugTransform == bug; });
  if (it != ActiveBugs_.end()) ActiveBugs_.erase(it);
  // Erasing shifts all later bugs down by one, so each controller gets its new index; otherwise a
  // tap would burst the neighbour in the list. After entry 0 goes, the former bug 1 answers to 0.
  for (size_t i = 0; i < ActiveBugs_.size(); ++i) {
    if (BugController* c = ActiveBugs_[i].Controller.get()) c->SetIndex(static_cast<int>(i));
  }
  if (engine::GameObject* go = bug.get()) engine::Destroy(go);
}

void BugManager::describe(engine::Fields& f) {
  f("MaxBugPerBase", MaxBugPerBase)("BigBugChance", BigBugChance)("Astar", Astar)("GraphName", GraphName)(
      "BugPrefabs", BugPrefabs)("BigBugPrefab", BigBugPrefab)("RewardDisplayPrefab", RewardDisplayPrefab);
}

}  // namespace korvel

/*
 * Runs a world: its object tree, component hooks, routines, scenes and clock. Activity changes
 * pass through Refresh, which updates flags for whole subtrees before Wake and Sleep call hooks.
 * Hooks can change anything while a loop is running, so removal leaves null slots or dead but
 * still allocated objects behind, and EndFrame later compacts the lists and frees the memory.
 * EndFrame therefore must not run inside a dispatch loop. BeginFrame advances the time that
 * routine waits and delayed destroys are measured against.
 */
#include "engine/core/detail/world.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/detail/scene_ops.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine::detail {

namespace {
GameObject* OwnerOf(const Transform* t) { return t ? t->gameObject() : nullptr; }
}  // namespace

// The two scenes made here are also the ones AddRoot falls back on when it is given an unknown
// scene id.
World::World() : sceneManager(std::make_unique<SceneManagerState>()) {
  activeScene = NewScene("", "", true);
  dontDestroyScene = NewScene("DontDestroyOnLoad", "DontDestroyOnLoad", true);
  FindScene(dontDestroyScene)->dontDestroyOnLoad = true;
}

// DestroyAll runs the last hooks and EndFrame frees what died; routine frames still left over are
// destroyed at the end.
World::~World() {
  DestroyAll();
  EndFrame();
  for (auto& t : tasks_) {
    if (t && t->root) t->root.destroy();
  }
  tasks_.clear();
}

// ---- objects ---------------------------------------------------------------

GameObject* World::NewObject(std::string name, Transform* parent, int sceneId, bool held) {
  // A dead parent cannot take children, so the new object becomes a root instead.
  if (parent != nullptr && parent->gameObject()->destroyed_) parent = nullptr;
  auto* go = new GameObject(std::move(name));
  // The object remembers its place in objects_, which lets Graveyard take it out without a search.
  go->worldIndex_ = objects_.size();
  objects_.push_back(go);
  auto t = std::make_unique<Transform>();
  t->gameObject_ = go;
  t->transform_ = t.get();
  t->typeSlot_ = ComponentCasts::SlotOf(typeid(Transform));
  t->childrenStamp_ = NextStamp();
  go->componentsStamp_ = NextStamp();
  t->life_->gameObject = go->life_;
  go->transform_ = t.get();
  go->components_.push_back(std::move(t));
  go->held_ = held;
  if (parent != nullptr) {
    go->transform_->parent_ = parent;
    parent->AddChild(go->transform_);
  } else {
    AddRoot(go, sceneId);
  }
  // Must come after linking, since the object's activity depends on its parent.
  Refresh(go);
  return go;
}

// Takes ownership and, if the object is active, runs Awake and OnEnable at once. On an inactive
// object both wait for Wake.
void World::Attach(GameObject* go, std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = go;
  raw->transform_ = go->transform_;
  raw->life_->gameObject = go->life_;
  if (go->destroyed_) {
    // Owned (and freed) with its dead object; handles to it fail at once.
    raw->destroyed_ = true;
    raw->life_->object = nullptr;
  }
  // If an earlier instance of this type showed that it only has the base Update or LateUpdate,
  // this one is not listed for that phase at all.
  if (auto known = skippedByType_.find(&typeid(*raw)); known != skippedByType_.end())
    raw->skippedPhases_ = known->second;
  raw->typeSlot_ = ComponentCasts::SlotOf(typeid(*raw));
  go->components_.push_back(std::move(c));
  go->componentsStamp_ = NextStamp();
  if (go->transform_->watchedHere()) NoteLayoutInput(go->transform_, LayoutNoteKind::Membership);
  if (!go->activeInHierarchy_) return;
  // Set before the call, so that a Refresh caused by Awake itself does not call it a second time.
  raw->awoken_ = true;
  raw->Awake();
  // Awake may have deactivated the object, disabled or destroyed the component, or already had it
  // enabled, so everything is checked again.
  if (go->activeInHierarchy_ && raw->enabled_ && !raw->enabledState_ && !raw->destroyed_ && !raw->destroying_) {
    EnableComponent(raw);
  }
}

void World::SetActive(GameObject* go, bool active) {
  if (go->activeSelf_ == active) return;
  go->activeSelf_ = active;
  if (go->transform_->watchedHere()) NoteLayoutInput(go->transform_, LayoutNoteKind::Membership);
  Refresh(go);
}

void World::Refresh(GameObject* go) { Refresh(std::vector<GameObject*>{go}); }

// Works out the new state from the object's own flags and its parent, then descends only if it
// changed. When a parent turns active, a child with activeSelf_ false stays inactive, and its
// subtree needs no visit because it was inactive already. Parents enter the list before their
// children.
void World::Mark(GameObject* go, std::vector<GameObject*>& changed) {
  Transform* parent = go->transform_->parent_;
  const bool parentActive = parent == nullptr || OwnerOf(parent)->activeInHierarchy_;
  const bool now = go->activeSelf_ && !go->held_ && !go->destroying_ && !go->destroyed_ && parentActive;
  if (now == go->activeInHierarchy_) return;
  go->activeInHierarchy_ = now;
  if (go->transform_->watchedHere()) NoteLayoutInput(go->transform_, LayoutNoteKind::Membership);
  changed.push_back(go);
  for (Transform* k : go->transform_->children()) {
    if (k != nullptr) Mark(OwnerOf(k), changed);
  }
}

// Two passes: first the whole subtree takes its new state, then the hooks run, parents first.
// So an Awake or OnDisable already sees its children in their new state. Each hook pass looks at
// the state as it is by then, because earlier hooks may have changed it again.
void World::Refresh(const std::vector<GameObject*>& starts) {
  std::vector<GameObject*> changed;
  for (GameObject* go : starts) Mark(go, changed);
  for (GameObject* go : changed) {
    // An earlier hook in this loop may have killed the object; its memory stays until EndFrame, so
    // the flag can still be read.
    if (go->destroyed_) continue;
    if (go->activeInHierarchy_) {
      Wake(go);
    } else {
      Sleep(go);
    }
  }
}

// Clears held_ on all roots before the single Refresh, so an Awake in one root already finds the
// others active.
void World::ReleaseAll(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> live;
  for (GameObject* r : roots) {
    if (r->destroyed_ || !r->held_) continue;
    r->held_ = false;
    live.push_back(r);
  }
  Refresh(live);
}

// Goes by index because Awake may add components. If a hook deactivates the object, the nested
// Refresh has already put its components to sleep, and this loop must stop.
void World::Wake(GameObject* go) {
  for (size_t i = 0; i < go->components_.size(); ++i) {
    if (!go->activeInHierarchy_) return;
    Component* c = go->components_[i].get();
    if (c->destroyed_ || c->destroying_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      if (!go->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->enabledState_ && !c->destroyed_ && !c->destroying_) EnableComponent(c);
  }
}

void World::Sleep(GameObject* go) {
  for (size_t i = 0; i < go->components_.size(); ++i) {
    if (go->activeInHierarchy_) return;
    Component* c = go->components_[i].get();
    if (c->enabledState_) DisableComponent(c);
    // Deactivating an object ends its routines for good, while disabling a single component
    // through SetEnabled leaves them running.
    StopRoutinesOf(c);
  }
}

// The position is stored in the component member that slot points to, one member per list, so
// Remove needs no search.
void World::DispatchList::Add(Component* c, int Component::*slot) {
  c->*slot = static_cast<int>(items.size());
  items.push_back(c);
}

// Leaves a null instead of shifting the rest, which keeps index loops over the list valid. A slot
// of -1 means not listed, so removing twice does no harm.
void World::DispatchList::Remove(Component* c, int Component::*slot) {
  if (c->*slot < 0) return;
  items[static_cast<size_t>(c->*slot)] = nullptr;
  c->*slot = -1;
  ++holes;
}

// Closes the gaps and keeps the order: [A, null, B] becomes [A, B], and B's slot goes from 2 to 1.
void World::DispatchList::Compact(int Component::*slot) {
  if (holes == 0) return;
  size_t w = 0;
  for (size_t r = 0; r < items.size(); ++r) {
    Component* c = items[r];
    if (c == nullptr) continue;
    c->*slot = static_cast<int>(w);
    items[w++] = c;
  }
  items.resize(w);
  holes = 0;
}

// State and lists are settled before OnEnable runs, so a hook that disables the component again
// finds it listed and can undo it. A Transform is not listed and so gets no Start or Update.
void World::EnableComponent(Component* c) {
  c->enabledState_ = true;
  if (c != c->gameObject_->transform_) {
    behaviours_.Add(c, &Component::behaviourSlot_);
    if (!(c->skippedPhases_ & kUpdatePhase)) updaters_.Add(c, &Component::updateSlot_);
    if (!(c->skippedPhases_ & kLateUpdatePhase)) lateUpdaters_.Add(c, &Component::lateUpdateSlot_);
    // Tells RunStartsAndUpdate that a Start pass is needed.
    if (!c->started_) ++unstarted_;
  }
  c->OnEnable();
}

void World::Unlist(Component* c) {
  behaviours_.Remove(c, &Component::behaviourSlot_);
  updaters_.Remove(c, &Component::updateSlot_);
  lateUpdaters_.Remove(c, &Component::lateUpdateSlot_);
}

// The flag is cleared first, so a change made inside OnDisable does not trigger the hook again.
void World::DisableComponent(Component* c) {
  c->enabledState_ = false;
  Unlist(c);
  c->OnDisable();
}

// Reached from the base Update and LateUpdate. Takes this component off the list and records the
// phase for its type, so instances attached later skip it from the start. Instances already listed
// drop out on their own first call.
void World::SkipPhase(Component* c, PhaseBit phase) {
  c->skippedPhases_ |= phase;
  skippedByType_[&typeid(*c)] |= phase;
  if (phase == kUpdatePhase) {
    updaters_.Remove(c, &Component::updateSlot_);
  } else {
    lateUpdaters_.Remove(c, &Component::lateUpdateSlot_);
  }
}

// enabled_ is what was asked for, enabledState_ whether the component is enabled right now. On an
// inactive object only the first changes, and Wake acts on it later.
void World::SetEnabled(Component* c, bool enabled) {
  if (c->enabled_ == enabled) return;
  c->enabled_ = enabled;
  c->gameObject_->componentsStamp_ = NextStamp();
  if (c->transform_->watchedHere()) NoteLayoutInput(c->transform_, LayoutNoteKind::Membership);
  if (c->destroyed_ || c->destroying_) return;
  if (enabled) {
    if (c->gameObject_->activeInHierarchy_ && !c->enabledState_) EnableComponent(c);
  } else if (c->enabledState_) {
    DisableComponent(c);
  }
}

void World::Reparent(Transform* t, Transform* parent) {
  GameObject* go = OwnerOf(t);
  // Read while the old links still stand, because SceneOf climbs to the root. An object detached
  // to the top level stays in that scene.
  const int oldScene = SceneOf(go);
  if (t->parent_ != nullptr) {
    t->parent_->RemoveChild(t);
  } else {
    RemoveRoot(go);
  }
  t->parent_ = parent;
  if (parent != nullptr) {
    parent->AddChild(t);
  } else {
    AddRoot(go, oldScene);
  }
  t->MarkDirty();
  Refresh(go);
}

// ---- destruction -------------------------------------------------------------

void World::Destroy(GameObject* go) {
  // Only queues the object; ProcessDestroys does the work. destroyPending_ drops repeated
  // requests.
  if (go == nullptr || go->destroyed_ || go->destroyPending_) return;
  go->destroyPending_ = true;
  pendingDestroys_.push_back({go->life_, go, nullptr, -1, destroyOrder_++});
}

void World::Destroy(GameObject* go, double delay) {
  if (go == nullptr || go->destroyed_) return;
  if (delay <= 0) {
    Destroy(go);
    return;
  }
  // The delay runs on scaled game time: a delay of 2 requested at time 10 is due once time reaches
  // 12. destroyPending_ stays unset, so an immediate Destroy can still come first, and this entry
  // is then passed over.
  delayedDestroys_.push_back({go->life_, go, nullptr, time.time + delay, destroyOrder_++});
  std::push_heap(delayedDestroys_.begin(), delayedDestroys_.end(), LaterDestroy);
}

void World::Destroy(Component* c) {
  if (c == nullptr || c->destroyed_ || c->destroyQueued_) return;
  if (c == c->gameObject_->transform_) {
    Log::Error("A Transform cannot be destroyed on its own; destroy its GameObject");
    return;
  }
  c->destroyQueued_ = true;
  pendingDestroys_.push_back({c->life_, nullptr, c, -1, destroyOrder_++});
}

void World::ProcessDestroys() {
  // OnDestroy handlers may destroy further objects; those go in the same frame.
  auto delayedDue = [this] { return !delayedDestroys_.empty() && delayedDestroys_.front().at <= time.time; };
  // Each round takes the requests made during the one before. The cap of 64 stops handlers that
  // keep destroying new objects from holding the frame forever; what is left waits for the next
  // call.
  for (int round = 0; round < 64 && (!pendingDestroys_.empty() || delayedDue()); ++round) {
    std::vector<PendingDestroy> due;
    // The swap lets handlers add to pendingDestroys_ while this batch is being walked.
    due.swap(pendingDestroys_);
    bool tookDelayed = false;
    while (delayedDue()) {
      std::pop_heap(delayedDestroys_.begin(), delayedDestroys_.end(), LaterDestroy);
      due.push_back(std::move(delayedDestroys_.back()));
      delayedDestroys_.pop_back();
      tookDelayed = true;
    }
    if (tookDelayed) {
      // Delayed entries were appended behind the pending ones; sorting by order restores the
      // sequence in which they were all requested.
      std::sort(due.begin(), due.end(),
                [](const PendingDestroy& a, const PendingDestroy& b) { return a.order < b.order; });
    }
    for (auto& p : due) {
      // Already gone, for example together with a parent earlier in this batch.
      if (p.life->object == nullptr) continue;
      if (p.object != nullptr) {
        DestroyNow(p.object);
      } else {
        DestroyNow(p.component);
      }
    }
  }
}

// Setting destroying_ makes Mark treat the object as inactive, so Refresh disables the whole
// subtree. OnDestroy then runs while the tree is still linked, and only after that does Kill
// unlink it and mark it dead.
void World::DestroyNow(GameObject* go) {
  if (go == nullptr || go->destroyed_ || go->destroying_) return;
  go->destroying_ = true;
  Refresh(go);  // OnDisable through the subtree
  CallOnDestroy(go);
  Kill(go);
}

void World::CallOnDestroy(GameObject* go) {
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->destroyed_ || c->destroying_) continue;
    c->destroying_ = true;
    if (c->enabledState_) DisableComponent(c);
    StopRoutinesOf(c);
    // A component that was never awake gets no OnDestroy.
    if (c->awoken_) c->OnDestroy();
  }
  // Walks a copy, because handlers may change the child list; the parent check below leaves out
  // children that were moved away.
  std::vector<Transform*> kids = go->transform_->children();
  for (Transform* k : kids) {
    if (k->parent_ == go->transform_) CallOnDestroy(OwnerOf(k));
  }
}

void World::Kill(GameObject* go) {
  Transform* t = go->transform_;
  if (t->parent_ != nullptr) {
    t->parent_->RemoveChild(t);
    t->parent_ = nullptr;
  } else {
    RemoveRoot(go);
  }
  Graveyard(go);
}

// Marks a whole subtree dead, children first. Clearing life_->object is what makes handles fail,
// while deadObjects_ keeps the memory until EndFrame, so callers further up the stack can still
// read the flags.
void World::Graveyard(GameObject* go) {
  for (Transform* k : go->transform_->children()) {
    if (k != nullptr) Graveyard(OwnerOf(k));
  }
  for (auto& c : go->components_) {
    StopRoutinesOf(c.get());
    if (c->enabledState_) {
      // Only reachable when a handler re-enabled something mid-destruction.
      c->enabledState_ = false;
      Unlist(c.get());
    }
    c->destroyed_ = true;
    c->life_->object = nullptr;
  }
  go->componentsStamp_ = NextStamp();
  if (go->transform_->watchedHere()) NoteLayoutInput(go->transform_, LayoutNoteKind::Membership);
  go->destroyed_ = true;
  go->activeInHierarchy_ = false;
  go->life_->object = nullptr;
  const size_t idx = go->worldIndex_;
  if (idx < objects_.size() && objects_[idx] == go) {
    // The last entry fills the gap: removing A from [A, B, C] gives [C, B], with C's index now 0.
    // If the object is itself the last, it is simply popped.
    objects_[idx] = objects_.back();
    objects_[idx]->worldIndex_ = idx;
    objects_.pop_back();
  }
  deadObjects_.emplace_back(go);
}

void World::DestroyNow(Component* c) {
  if (c == nullptr || c->destroyed_ || c->destroying_) return;
  if (c == c->gameObject_->transform_) {
    Log::Error("A Transform cannot be destroyed on its own; destroy its GameObject");
    return;
  }
  c->destroying_ = true;
  if (c->enabledState_) DisableComponent(c);
  StopRoutinesOf(c);
  if (c->awoken_) c->OnDestroy();
  StopRoutinesOf(c);
  c->destroyed_ = true;
  c->gameObject_->componentsStamp_ = NextStamp();
  if (c->gameObject_->transform_->watchedHere())
    NoteLayoutInput(c->gameObject_->transform_, LayoutNoteKind::Membership);
  c->life_->object = nullptr;
  // The component stays in its object's list until EndFrame, so loops over that list keep their
  // positions.
  deadComponents_.push_back(c);
}

void World::DestroyAll() {
  // OnDestroy may create new roots, so the sweep repeats, at most 8 times.
  for (int round = 0; round < 8; ++round) {
    std::vector<GameObject*> roots;
    for (auto& s : scenes_) {
      for (GameObject* r : s->roots()) roots.push_back(r);
    }
    if (roots.empty()) break;
    for (GameObject* r : roots) DestroyNow(r);
  }
  pendingDestroys_.clear();
  delayedDestroys_.clear();
  // By index: destructors of a routine's locals may start routines themselves.
  for (size_t i = 0; i < tasks_.size(); ++i) {
    if (tasks_[i] && !tasks_[i]->running) Retire(i);
  }
}

void World::EndFrame() {
  std::vector<Component*> deadComponents;
  // Swapped out first, so that a component destroyed from within a destructor goes into a fresh
  // list and waits for the next EndFrame.
  deadComponents.swap(deadComponents_);
  for (Component* c : deadComponents) {
    GameObject* go = c->gameObject_;
    if (go->destroyed_) continue;  // goes with its object below
    auto& comps = go->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it) {
      if (it->get() == c) {
        // Taken out of the vector before it is destroyed, so its destructor finds the object's
        // list already in order.
        std::unique_ptr<Component> doomed = std::move(*it);
        comps.erase(it);
        doomed.reset();
        break;
      }
    }
  }
  std::vector<std::unique_ptr<GameObject>> dead;
  dead.swap(deadObjects_);
  dead.clear();

  // Compact the lists when something left them; slots of removed entries are null.
  behaviours_.Compact(&Component::behaviourSlot_);
  updaters_.Compact(&Component::updateSlot_);
  lateUpdaters_.Compact(&Component::lateUpdateSlot_);

  // Moves the remaining tasks together and corrects taskIndex_, which maps a routine's id to its
  // position.
  if (taskHoles_ > 0) {
    size_t w = 0;
    for (size_t r = 0; r < tasks_.size(); ++r) {
      if (!tasks_[r]) continue;
      taskIndex_[tasks_[r]->id] = w;
      tasks_[w++] = std::move(tasks_[r]);
    }
    tasks_.resize(w);
    taskHoles_ = 0;
  }
}

// ---- frame -------------------------------------------------------------------

void World::BeginFrame(float realDelta) {
  if (!(realDelta >= 0)) realDelta = 0;  // also NaN
  ++time.frameCount;
  time.unscaledDeltaTime = realDelta;
  float d = realDelta;
  // The clamp and the time scale affect game time only. With a maximum of 0.1, a scale of 2 and a
  // real delta of 0.5, deltaTime is 0.2, while the unscaled and real clocks advance by 0.5.
  if (time.maximumDeltaTime > 0 && d > time.maximumDeltaTime) d = time.maximumDeltaTime;
  time.deltaTime = d * time.timeScale;
  time.time += static_cast<double>(time.deltaTime);
  time.unscaledTime += static_cast<double>(realDelta);
  time.realtime += static_cast<double>(realDelta);
}

namespace {
constexpr size_t kDispatchLookAhead = 4;
}  // namespace

void World::RunStartsAndUpdate() {
  // Start runs before the first Update; objects created inside Start are started too.
  if (unstarted_ > 0) {
    // Reset before the loop, so components enabled by a Start count again; at worst that costs one
    // pass that finds nothing. One disabled before its turn is counted anew when it is enabled.
    unstarted_ = 0;
    // The size is read again on each turn, which is how components appended by a Start are
    // reached.
    for (size_t i = 0; i < behaviours_.items.size(); ++i) {
      Component* c = behaviours_.items[i];
      if (c == nullptr || c->started_ || !c->enabledState_) continue;
      c->started_ = true;
      c->Start();
    }
  }
  // By index: an Update may enable components (appended, first updated next frame) or drop some.
  const size_t n = updaters_.items.size();
  for (size_t i = 0; i < n; ++i) {
    // The components lie apart in memory: ask for one a few places ahead while this one runs.
    if (i + kDispatchLookAhead < n) __builtin_prefetch(updaters_.items[i + kDispatchLookAhead]);
    Component* c = updaters_.items[i];
    if (c == nullptr || !c->started_ || !c->enabledState_) continue;
    c->Update();
  }
}

void World::RunLateUpdate() {
  const size_t n = lateUpdaters_.items.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kDispatchLookAhead < n) __builtin_prefetch(lateUpdaters_.items[i + kDispatchLookAhead]);
    Component* c = lateUpdaters_.items[i];
    // A component enabled during Update is already listed but not started, so its LateUpdate waits
    // until its Start has run.
    if (c == nullptr || !c->started_ || !c->enabledState_) continue;
    c->LateUpdate();
  }
}

// Reaches enabled components whether or not they have started. Those added by the calls themselves
// are left out, because the count is fixed beforehand.
void World::Broadcast(const std::function<void(Component*)>& call) {
  const size_t n = behaviours_.items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = behaviours_.items[i];
    if (c == nullptr || !c->enabledState_) continue;
    call(c);
  }
}

void World::SendPause(bool paused) {
  Broadcast([paused](Component* c) { c->OnApplicationPause(paused); });
}
void World::SendFocus(bool focused) {
  Broadcast([focused](Component* c) { c->OnApplicationFocus(focused); });
}
void World::SendQuit() {
  Broadcast([](Component* c) { c->OnApplicationQuit(); });
}

// ---- routines ----------------------------------------------------------------

RoutineHandle World::StartRoutine(Routine routine, Component* owner) {
  if (!routine.valid()) return {};
  // A routine with an owner ends when its object is deactivated, so none may start on an inactive
  // one. A null owner ties the routine to no component.
  if (owner != nullptr && (owner->destroyed_ || owner->destroying_ || !owner->gameObject_->activeInHierarchy_)) {
    Log::Warn("Routine not started: its object \"" + owner->gameObject_->name() + "\" is inactive");
    return {};
  }
  auto task = std::make_unique<RoutineTask>();
  task->id = ++nextRoutineId_;
  task->owner = owner;
  task->root = routine.release();
  task->root.promise().task = task.get();
  task->current = task->root;
  RoutineTask* raw = task.get();
  taskIndex_[raw->id] = tasks_.size();
  tasks_.push_back(std::move(task));
  if (owner != nullptr) ++owner->routineCount_;
  // Made before the run: the routine goes on to its first wait at once and may end there, which
  // frees raw.
  const RoutineHandle handle(raw->id);
  RunTask(raw);
  return handle;
}

void World::Retire(size_t i) {
  std::unique_ptr<RoutineTask> doomed = std::move(tasks_[i]);
  ++taskHoles_;
  taskIndex_.erase(doomed->id);
  if (doomed->owner != nullptr) --doomed->owner->routineCount_;
  // The slot is emptied before the frame is destroyed: destructors of the routine's locals may
  // start or stop routines themselves.
  if (doomed->root) doomed->root.destroy();
}

// Resumes the innermost coroutine until it waits or ends. An awaiter reached on the way sets wait
// and current for the next turn. The running flag keeps StopRoutine from destroying the frame
// being executed; such a stop is carried out here afterwards.
void World::RunTask(RoutineTask* task) {
  task->running = true;
  task->wait = WaitKind::None;
  task->current.resume();
  task->running = false;
  if (!(task->finished || task->stopRequested || task->failed)) return;
  auto it = taskIndex_.find(task->id);
  if (it != taskIndex_.end() && tasks_[it->second].get() == task) Retire(it->second);
}

void World::StopRoutine(uint64_t id) {
  auto it = taskIndex_.find(id);
  if (it == taskIndex_.end()) return;
  RoutineTask* t = tasks_[it->second].get();
  if (t->running) {
    t->stopRequested = true;  // ends at its next wait
    return;
  }
  Retire(it->second);
}

void World::StopRoutinesOf(Component* owner) {
  // The count saves scanning all tasks for the many calls whose component has no routine.
  if (owner != nullptr && owner->routineCount_ == 0) return;
  for (size_t i = 0; i < tasks_.size(); ++i) {
    auto& t = tasks_[i];
    if (!t || t->owner != owner) continue;
    if (t->running) {
      t->stopRequested = true;
      continue;
    }
    Retire(i);
  }
}

// A routine asked to stop counts as ended, even if its task is still on the stack.
bool World::RoutineRunning(uint64_t id) const {
  auto it = taskIndex_.find(id);
  if (it == taskIndex_.end()) return false;
  const RoutineTask* t = tasks_[it->second].get();
  return !t->finished && !t->stopRequested && !t->failed;
}

size_t World::RoutineCount() const {
  size_t n = 0;
  for (const auto& t : tasks_) n += t ? 1 : 0;
  return n;
}

void World::ResumeRoutines() {
  // Routines started during this pass have already run to their first wait, so the fixed count
  // leaves them for the next pass.
  const size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineTask* t = tasks_[i].get();
    if (t == nullptr || t->running || t->finished) continue;
    bool go = false;
    switch (t->wait) {
      case WaitKind::NextFrame:
        // A wait set in frame 5 ends in frame 6 at the earliest. The timed waits below share this
        // check, so a wait of 0 seconds also lasts until the next frame.
        go = time.frameCount > t->waitFrame;
        break;
      case WaitKind::Seconds:
        go = time.frameCount > t->waitFrame && time.time >= t->waitUntil;
        break;
      case WaitKind::RealSeconds:
        go = time.frameCount > t->waitFrame && time.realtime >= t->waitUntil;
        break;
      case WaitKind::Until:
        // Has no frame check, so the condition may be tested in the same frame in which the wait
        // was set. An empty predicate counts as met.
        go = !t->predicate || t->predicate();
        break;
      case WaitKind::EndOfFrame:
      case WaitKind::None:
        break;
    }
    // The predicate may have stopped this very routine.
    if (go && tasks_[i].get() == t) RunTask(t);
  }
}

// Visits each slot once, so a routine that waits for the end of the frame again is not resumed
// twice in one pass.
void World::ResumeEndOfFrameRoutines() {
  const size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineTask* t = tasks_[i].get();
    if (t == nullptr || t->running || t->finished || t->wait != WaitKind::EndOfFrame) continue;
    RunTask(t);
  }
}

// ---- scenes ------------------------------------------------------------------

int World::NewScene(std::string name, std::string path, bool loaded) {
  auto s = std::make_unique<SceneRecord>();
  s->id = ++nextSceneId_;
  s->name = std::move(name);
  s->path = std::move(path);
  s->loaded = loaded;
  const int id = s->id;
  scenes_.push_back(std::move(s));
  return id;
}

SceneRecord* World::FindScene(int id) {
  for (auto& s : scenes_) {
    if (s->id == id) return s.get();
  }
  return nullptr;
}

const SceneRecord* World::FindScene(int id) const {
  for (const auto& s : scenes_) {
    if (s->id == id) return s.get();
  }
  return nullptr;
}

void World::AddRoot(GameObject* go, int sceneId, int index) {
  SceneRecord* s = FindScene(sceneId);
  if (s == nullptr) s = FindScene(activeScene);
  if (s == nullptr) s = FindScene(dontDestroyScene);
  // Kept up to date for roots only; SceneOf finds a child's scene by climbing to its root.
  go->sceneId_ = s->id;
  s->AddRoot(go, index);
}

void World::RemoveRoot(GameObject* go) {
  SceneRecord* s = FindScene(go->sceneId_);
  if (s == nullptr) return;
  s->RemoveRoot(go);
}

// A negative index, or one at or past the number of roots, appends.
void SceneRecord::AddRoot(GameObject* go, int index) {
  if (index < 0 || static_cast<size_t>(index) >= rootCount()) {
    go->transform()->siblingIndex_ = static_cast<int>(rootSlots.size());
    rootSlots.push_back(go);
    return;
  }
  // Called for its effect on rootSlots: the index counts live roots, and Reindex dereferences the
  // slots it passes, so no null may remain.
  roots();
  rootSlots.insert(rootSlots.begin() + index, go);
  Reindex(static_cast<size_t>(index));
}

void SceneRecord::RemoveRoot(GameObject* go) {
  Transform* t = go->transform();
  const int i = t->siblingIndex_;
  t->siblingIndex_ = -1;
  if (i < 0 || static_cast<size_t>(i) >= rootSlots.size() || rootSlots[static_cast<size_t>(i)] != go) {
    // Not where its index says: never expected, but the list stays right.
    auto it = std::find(rootSlots.begin(), rootSlots.end(), go);
    if (it == rootSlots.end()) return;
    *it = nullptr;
    ++rootHoles;
    CompactRoots();
    return;
  }
  if (static_cast<size_t>(i) + 1 == rootSlots.size()) {
    rootSlots.pop_back();
  } else {
    rootSlots[static_cast<size_t>(i)] = nullptr;
    ++rootHoles;
  }
  // Compacts once more than half the slots are empty: 3 holes in 5 slots trigger it, 2 do not.
  // This spreads the cost of closing gaps over many removals.
  if (rootHoles * 2 > rootSlots.size()) CompactRoots();
}

void SceneRecord::CompactRoots() const {
  rootSlots.erase(std::remove(rootSlots.begin(), rootSlots.end(), nullptr), rootSlots.end());
  rootHoles = 0;
  Reindex(0);
}

void SceneRecord::Reindex(size_t from) const {
  for (size_t i = from; i < rootSlots.size(); ++i) rootSlots[i]->transform()->siblingIndex_ = static_cast<int>(i);
}

int World::SceneOf(const GameObject* go) const {
  const Transform* t = go->transform_;
  while (t->parent_ != nullptr) t = t->parent_;
  return OwnerOf(t)->sceneId_;
}

void World::DropScene(int id) {
  scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [id](const auto& s) { return s->id == id; }),
                scenes_.end());
}

std::vector<SceneRecord*> World::LoadedScenes() {
  std::vector<SceneRecord*> out;
  for (auto& s : scenes_) {
    if (s->loaded && !s->dontDestroyOnLoad) out.push_back(s.get());
  }
  return out;
}

namespace {
// Returns true as soon as visit does, which ends the whole search. Skipping an inactive object
// skips its subtree too, and nothing is missed, since nothing below it can be active.
bool VisitTree(GameObject* go, const std::function<bool(GameObject*)>& visit, bool includeInactive) {
  if (go->destroyed()) return false;
  if (!includeInactive && !go->activeInHierarchy()) return false;
  if (visit(go)) return true;
  std::vector<Transform*> kids = go->transform()->children();
  for (Transform* k : kids) {
    if (VisitTree(k->gameObject(), visit, includeInactive)) return true;
  }
  return false;
}
}  // namespace

bool World::VisitLoaded(const std::function<bool(GameObject*)>& visit, bool includeInactive) {
  std::vector<SceneRecord*> order = LoadedScenes();
  if (SceneRecord* d = FindScene(dontDestroyScene)) order.push_back(d);
  for (SceneRecord* s : order) {
    // Copied because visit may add or remove roots.
    std::vector<GameObject*> roots = s->roots();
    for (GameObject* r : roots) {
      if (VisitTree(r, visit, includeInactive)) return true;
    }
  }
  return false;
}

// ---- routine awaiters ------------------------------------------------------------

namespace {
// Notes which coroutine waits, so that RunTask resumes the inner one when routines are nested.
RoutineTask* TaskOf(Routine::Handle h) {
  RoutineTask* t = h.promise().task;
  t->current = h;
  return t;
}
}  // namespace

void WaitNextFrame(Routine::Handle h) {
  RoutineTask* t = TaskOf(h);
  t->wait = WaitKind::NextFrame;
  t->waitFrame = W().time.frameCount;
}

void WaitEndOfFrame(Routine::Handle h) {
  RoutineTask* t = TaskOf(h);
  t->wait = WaitKind::EndOfFrame;
  t->waitFrame = W().time.frameCount;
}

void WaitSeconds(Routine::Handle h, double seconds, bool realTime) {
  RoutineTask* t = TaskOf(h);
  World& w = W();
  t->wait = realTime ? WaitKind::RealSeconds : WaitKind::Seconds;
  t->waitFrame = w.time.frameCount;
  // Counts from the time of the current frame: 0.5 seconds asked for at time 10 end in the first
  // later frame whose time is at least 10.5.
  t->waitUntil = (realTime ? w.time.realtime : w.time.time) + seconds;
}

void WaitUntil(Routine::Handle h, std::function<bool()> predicate) {
  RoutineTask* t = TaskOf(h);
  t->wait = WaitKind::Until;
  t->waitFrame = W().time.frameCount;
  t->predicate = std::move(predicate);
}

}  // namespace engine::detail

namespace engine {

// Runs when a routine reaches its end. A nested one hands control straight back to the routine
// awaiting it. The outermost one, or any in a failed or stopped task, marks the task finished
// instead, and RunTask then retires it.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  detail::RoutineTask* t = h.promise().task;
  std::coroutine_handle<> next = h.promise().continuation;
  if (t == nullptr) return std::noop_coroutine();
  if (next && !t->failed && !t->stopRequested) {
    t->current = next;
    return next;
  }
  t->finished = true;
  return std::noop_coroutine();
}

// The inner routine joins the outer one's task and starts at once, because returning its handle
// transfers control to it. The continuation is its way back.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle outer) noexcept {
  detail::RoutineTask* t = outer.promise().task;
  inner.promise().task = t;
  inner.promise().continuation = outer;
  if (t != nullptr) t->current = inner;
  return inner;
}

void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown error";
  try {
    // Rethrown only to learn the message. The failed flag then ends the whole task, so outer
    // routines awaiting this one are not resumed.
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Log::Error("Routine ended by an error: " + what);
  if (task != nullptr) task->failed = true;
}

// Reaching this base version is taken as proof that the type has no Update of its own. An override
// must not call it, or its component drops out of the phase.
void Component::Update() {
  if (detail::World* w = detail::CurrentWorld()) w->SkipPhase(this, detail::kUpdatePhase);
}

void Component::LateUpdate() {
  if (detail::World* w = detail::CurrentWorld()) w->SkipPhase(this, detail::kLateUpdatePhase);
}

bool RoutineHandle::running() const {
  detail::World* w = detail::CurrentWorld();
  return w != nullptr && id_ != 0 && w->RoutineRunning(id_);
}

}  // namespace engine

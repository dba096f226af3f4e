// Internal state of the running engine: objects, life cycle, update lists, routines, scenes and
// time. One World belongs to the current Runtime; nothing outside engine/core includes this.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/detail/time_state.h"

namespace engine {

namespace detail {

class SceneManagerState;

// Frame phases a component type may leave out (Component::skippedPhases_).
enum PhaseBit : uint8_t { kUpdatePhase = 1, kLateUpdatePhase = 2 };

enum class WaitKind { None, NextFrame, EndOfFrame, Seconds, RealSeconds, Until };

struct RoutineTask {
  uint64_t id = 0;
  Component* owner = nullptr;  // null for engine-level routines
  Routine::Handle root;        // owns the outermost frame
  std::coroutine_handle<> current;
  WaitKind wait = WaitKind::None;
  int64_t waitFrame = 0;
  double waitUntil = 0;
  std::function<bool()> predicate;
  bool running = false;
  bool stopRequested = false;
  bool finished = false;
  bool failed = false;
};

struct SceneRecord {
  int id = 0;
  std::string name;
  std::string path;
  bool loaded = false;
  bool dontDestroyOnLoad = false;

  // Roots in order. A root taken out leaves a null slot, found through its sibling index, so
  // removal costs the same however many roots there are; the list closes up when next read (or
  // when half empty).
  const std::vector<GameObject*>& roots() const {
    if (rootHoles > 0) CompactRoots();
    return rootSlots;
  }
  size_t rootCount() const { return rootSlots.size() - rootHoles; }
  void AddRoot(GameObject* go, int index);
  void RemoveRoot(GameObject* go);
  void CompactRoots() const;
  // Sibling indexes from slot `from` on.
  void Reindex(size_t from) const;

  mutable std::vector<GameObject*> rootSlots;
  mutable size_t rootHoles = 0;
};

class World {
 public:
  World();
  ~World();

  // ---- objects ------------------------------------------------------------
  GameObject* NewObject(std::string name, Transform* parent, int sceneId, bool held);
  void Attach(GameObject* go, std::unique_ptr<Component> c);
  void SetActive(GameObject* go, bool active);
  // Clears the held flag of built roots and wakes what became active.
  void ReleaseAll(const std::vector<GameObject*>& roots);
  void Refresh(GameObject* go);
  void Refresh(const std::vector<GameObject*>& starts);
  void SetEnabled(Component* c, bool enabled);
  void Reparent(Transform* t, Transform* parent);

  void Destroy(GameObject* go);
  void Destroy(GameObject* go, double delay);
  void Destroy(Component* c);
  void DestroyNow(GameObject* go);
  void DestroyNow(Component* c);
  void DestroyAll();

  // ---- frame --------------------------------------------------------------
  void BeginFrame(float realDelta);
  void RunStartsAndUpdate();
  void RunLateUpdate();
  void ResumeRoutines();
  void ResumeEndOfFrameRoutines();
  void ProcessDestroys();
  void EndFrame();  // frees destroyed objects, compacts lists
  void Broadcast(const std::function<void(Component*)>& call);
  void SendPause(bool paused);
  void SendFocus(bool focused);
  void SendQuit();
  // The base's empty Update / LateUpdate ran: c's type leaves that phase, for good.
  void SkipPhase(Component* c, PhaseBit phase);
  // Entries (holes included until the frame ends) of the Update and LateUpdate lists.
  size_t updateListSize() const { return updaters_.items.size(); }
  size_t lateUpdateListSize() const { return lateUpdaters_.items.size(); }

  // ---- routines -----------------------------------------------------------
  RoutineHandle StartRoutine(Routine routine, Component* owner);
  void StopRoutine(uint64_t id);
  void StopRoutinesOf(Component* owner);
  bool RoutineRunning(uint64_t id) const;
  void RunTask(RoutineTask* task);
  size_t RoutineCount() const;

  // ---- scenes -------------------------------------------------------------
  int NewScene(std::string name, std::string path, bool loaded);
  SceneRecord* FindScene(int id);
  const SceneRecord* FindScene(int id) const;
  void AddRoot(GameObject* go, int sceneId, int index = -1);
  void RemoveRoot(GameObject* go);
  int SceneOf(const GameObject* go) const;
  void DropScene(int id);  // forgets an unloaded scene's record
  std::vector<SceneRecord*> LoadedScenes();
  // Visits objects of loaded scenes depth first; stops when visit returns true.
  bool VisitLoaded(const std::function<bool(GameObject*)>& visit, bool includeInactive);

  int activeScene = 0;
  int dontDestroyScene = 0;
  TimeState time;
  std::unique_ptr<SceneManagerState> sceneManager;

 private:
  void Mark(GameObject* go, std::vector<GameObject*>& changed);
  void Wake(GameObject* go);
  void Sleep(GameObject* go);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void Unlist(Component* c);  // out of every dispatch list
  void CallOnDestroy(GameObject* go);
  void Kill(GameObject* go);
  void Graveyard(GameObject* go);

  std::vector<GameObject*> objects_;
  std::vector<std::unique_ptr<GameObject>> deadObjects_;
  std::vector<Component*> deadComponents_;  // still owned by their objects until EndFrame

  // A list of components in enable order whose removed entries are null until the end of the
  // frame compacts it; slot is the member of Component holding each one's index.
  struct DispatchList {
    std::vector<Component*> items;
    size_t holes = 0;
    void Add(Component* c, int Component::*slot);
    void Remove(Component* c, int Component::*slot);
    void Compact(int Component::*slot);
  };
  DispatchList behaviours_;    // enabled and active (Start, application notifications)
  DispatchList updaters_;      // those whose type may have an Update
  DispatchList lateUpdaters_;  // those whose type may have a LateUpdate
  size_t unstarted_ = 0;
  // Phases a component type was seen not to override, by its type.
  std::unordered_map<const std::type_info*, uint8_t> skippedByType_;

  struct PendingDestroy {
    std::shared_ptr<Life> life;
    GameObject* object = nullptr;
    Component* component = nullptr;
    double at = -1;      // game time; -1 = end of this frame
    uint64_t order = 0;  // when it was asked for; due destroys run in this order
  };
  // Heap order for delayed destroys: the earliest due (then the earliest asked) on top.
  static bool LaterDestroy(const PendingDestroy& a, const PendingDestroy& b) {
    return a.at != b.at ? a.at > b.at : a.order > b.order;
  }
  std::vector<PendingDestroy> pendingDestroys_;  // at the end of this frame
  // Delayed ones, a min-heap on due time, so a frame looks only at the earliest.
  std::vector<PendingDestroy> delayedDestroys_;
  uint64_t destroyOrder_ = 0;

  // Takes the task at index i out (its slot stays empty until the end of the frame) and frees
  // its coroutine frame.
  void Retire(size_t i);

  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  std::unordered_map<uint64_t, size_t> taskIndex_;  // routine id -> index in tasks_
  size_t taskHoles_ = 0;
  uint64_t nextRoutineId_ = 0;

  std::vector<std::unique_ptr<SceneRecord>> scenes_;
  int nextSceneId_ = 0;
};

// The current world (creating an implicit runtime when none runs).
World& W();
// The current world or null; never creates one.
World* CurrentWorld();

}  // namespace detail
}  // namespace engine

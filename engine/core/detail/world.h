// Internal state of the running engine: objects, life cycle, update lists, routines, scenes and
// time. One World belongs to the current Runtime; nothing outside engine/core includes this.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"

namespace engine {

namespace detail {

class SceneManagerState;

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
  std::vector<GameObject*> roots;
};

struct TimeState {
  int64_t frameCount = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float maximumDeltaTime = 0;  // 0: no clamp
  double time = 0;
  double unscaledTime = 0;
  double realtime = 0;
  bool inFrame = false;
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
  void CallOnDestroy(GameObject* go);
  void Kill(GameObject* go);
  void Graveyard(GameObject* go);

  std::vector<GameObject*> objects_;
  std::vector<std::unique_ptr<GameObject>> deadObjects_;
  std::vector<Component*> deadComponents_;  // still owned by their objects until EndFrame

  std::vector<Component*> behaviours_;  // enabled and active, in enable order; null = removed
  size_t holes_ = 0;                    // null slots in behaviours_, compacted at the end of a frame
  size_t unstarted_ = 0;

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

  std::vector<std::unique_ptr<RoutineTask>> tasks_;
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

// Scene loading and lookup.
//
// Scenes are JSON files under the scenes folder (DataRoot()/scenes unless set otherwise); a scene
// is named by its path without ".json" ("PlanetScenes/Planet_01") or just its file name
// ("Planet_01"). File format (every member optional unless stated):
//
//   { "objects": [ <object>, ... ],          roots, in this order
//     "templates": { "Name": <object>, ... } }
//
//   <object> = { "name": "Base01", "id": "base1", "active": true, "tag": "...", "layer": "Ground",
//                "position": [x,y,z], "rotation": [x,y,z] (Euler degrees) or
//                "rotationQuat": [x,y,z,w], "scale": [x,y,z] or s,
//                "components": [ { "type": "BaseController" (registered name, required),
//                                  "id": "...", "enabled": true, "fields": { ... } } ],
//                "children": [ <object>, ... ] }
//   A template instance: { "instance": "Name", "file": "Prefabs/Items" (when in another file),
//                "name", "id", "active", transform members (replace the template's),
//                "components" and "children" (added), "overrides": [ { "path": "Sub/Child"
//                ("" = the instance root), "component": "Type", "index": 0, "enabled": false,
//                "active": false, "fields": { ... } } ] }
//
// References in fields: "#id" (an object or component with that id), or a path of names
// "Root/Child/Leaf" from the scene's roots (inside a template: below the template's root, "."
// being the root itself). A reference to a component type takes that component of the object named.
// Unknown component types and unresolved references log one line and are left out / null.
//
// Lists keep their authored order (roots, children, components): code and saves depend on it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

namespace detail {
struct SceneOperation;
bool VisitLoadedObjects(const std::function<bool(GameObject*)>& visit, bool includeInactive);
}  // namespace detail

// Progress of an asynchronous load or unload. Loads report 0..0.9 while building; with
// activation held back they stop at 0.9 until SetAllowSceneActivation(true), then activate
// (progress 1, isDone). A load or unload that cannot be done ends with failed() and isDone().
class AsyncOperation {
 public:
  AsyncOperation() = default;
  explicit AsyncOperation(std::shared_ptr<detail::SceneOperation> op) : op_(std::move(op)) {}

  bool valid() const { return static_cast<bool>(op_); }
  explicit operator bool() const { return valid(); }
  float progress() const;
  bool isDone() const;
  bool failed() const;
  const std::string& error() const;
  bool allowSceneActivation() const;
  void SetAllowSceneActivation(bool allow);
  // The scene being loaded or unloaded.
  Scene scene() const;

  // Raised once when the operation ends (check failed()).
  Event<AsyncOperation>& completed();
  // Like completed(), but calls at once when the operation has already ended.
  [[nodiscard]] Subscription OnCompleted(std::function<void(const AsyncOperation&)> handler);

  bool operator==(const AsyncOperation& o) const { return op_ == o.op_; }

 private:
  std::shared_ptr<detail::SceneOperation> op_;
};

class SceneManager {
 public:
  // Starts a load; it advances during the following frames. Single replaces every loaded scene
  // (objects marked DontDestroyOnLoad stay) when it activates; Additive adds the scene.
  static AsyncOperation LoadSceneAsync(std::string_view nameOrPath, LoadSceneMode mode = LoadSceneMode::Single);
  // Loads and activates at once; an invalid Scene on failure.
  static Scene LoadScene(std::string_view nameOrPath, LoadSceneMode mode = LoadSceneMode::Single);
  // Destroys the scene's objects during the next frame. The last loaded scene cannot be unloaded.
  static AsyncOperation UnloadSceneAsync(Scene scene);
  static AsyncOperation UnloadSceneAsync(std::string_view nameOrPath);

  // A new empty loaded scene.
  static Scene CreateScene(std::string name);
  static Scene GetActiveScene();
  static bool SetActiveScene(Scene scene);
  // Loaded scenes by name or path (first match), or an invalid Scene.
  static Scene GetSceneByName(std::string_view nameOrPath);
  static int sceneCount();
  static Scene GetSceneAt(int index);

  // Keeps the object's root across single loads.
  static void DontDestroyOnLoad(GameObject* object);
  static bool MoveGameObjectToScene(GameObject* root, Scene scene);

  // First component of type T on an object in a loaded scene (active ones unless includeInactive).
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    detail::VisitLoadedObjects(
        [&](GameObject* go) {
          found = go->GetComponent<T>();
          return found != nullptr;
        },
        includeInactive);
    return found;
  }
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    detail::VisitLoadedObjects(
        [&](GameObject* go) {
          for (T* t : go->GetComponents<T>()) out.push_back(t);
          return false;
        },
        includeInactive);
    return out;
  }

  static Event<Scene, LoadSceneMode>& sceneLoaded();
  static Event<Scene>& sceneUnloaded();

  // Where scene files live; DataRoot()/scenes by default.
  static void SetScenesRoot(std::string directory);
  static std::string ScenesRoot();
  // Scene loads that are queued or in progress.
  static size_t pendingOperations();
};

inline void DontDestroyOnLoad(GameObject* object) { SceneManager::DontDestroyOnLoad(object); }
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return SceneManager::FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return SceneManager::FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine

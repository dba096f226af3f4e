// GameObject: a named node of the object tree with a Transform and components.
//
// An object has its own active flag (activeSelf) and is active in the hierarchy when it and all
// its parents are. Objects are owned by the runtime; code holds raw pointers for the current
// frame and Ref<T> for anything that may outlive the target. Destroy() is deferred to the end of
// the frame: OnDisable, then OnDestroy, then every Ref to the object and its components fails.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/detail/component_cast.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {

class GameObject final : public Object {
 public:
  // A new object under `parent` (or a root of the active scene), active by itself.
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  // The first active object in a loaded scene with this name, or at this path ("A/B/C").
  static GameObject* Find(std::string_view nameOrPath);

  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  const std::string& layer() const { return layer_; }
  void SetLayer(std::string layer) { layer_ = std::move(layer); }

  void SetActive(bool active);
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }

  Transform* transform() const { return transform_; }
  Scene scene() const;

  // Counts despawns of a pooled object; Refs taken under an older generation fail.
  uint32_t spawnGeneration() const { return life_->generation; }
  void BumpSpawnGeneration() { ++life_->generation; }

  // True from the end-of-frame destruction on; the memory stays valid until the frame ends.
  bool destroyed() const { return destroyed_; }
  bool destroyPending() const { return destroyPending_ || destroyed_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every object already has its Transform");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  // Adds an already built component (used by the component registry).
  Component* AddComponentInstance(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = c->template As<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = c->template As<T>()) out.push_back(t);
    }
    return out;
  }
  // Counts every change of which components the object has and which are enabled (a value from
  // one counter for all objects, so it never repeats): a reader that keeps it knows nothing of
  // that changed while it stays the same.
  uint64_t componentsStamp() const { return componentsStamp_; }
  // Depth first from this object; inactive objects are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : ChildrenOf()) {
      if (T* t = ObjectOf(child)->template GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object first, then its parents.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* o = this; o != nullptr; o = o->ParentObject()) {
      if (!includeInactive && !o->activeInHierarchy_) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }

  // Every component, the Transform first, in the order they were added.
  std::vector<Component*> components() const;

 private:
  friend class detail::World;
  friend class Transform;

  explicit GameObject(std::string name);
  void Attach(std::unique_ptr<Component> component);
  const std::vector<Transform*>& ChildrenOf() const;
  static GameObject* ObjectOf(const Transform* t);
  const GameObject* ParentObject() const;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : ChildrenOf()) ObjectOf(child)->template CollectInChildren<T>(out, includeInactive);
  }

  std::string name_;
  std::string tag_ = "Untagged";
  std::string layer_ = "Default";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool held_ = false;        // built but not yet released by a scene load or instantiation
  bool destroying_ = false;  // inside the destruction sequence
  bool destroyPending_ = false;
  bool destroyed_ = false;
  int sceneId_ = 0;  // meaningful on roots; children belong to their root's scene
  size_t worldIndex_ = 0;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  uint64_t componentsStamp_ = 0;
};

// Deferred to the end of the frame (after end-of-frame routines). With a delay: after that many
// seconds of game time.
void Destroy(GameObject* object);
void Destroy(Component* component);
void Destroy(GameObject* object, float delaySeconds);
// At once: OnDisable and OnDestroy run inside the call. Memory is released at the end of the frame.
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);

template <class T>
T* Component::As() {
  if (typeSlot_ < 0) return dynamic_cast<T*>(this);
  return detail::ComponentCasts::Cast<T>(this, typeSlot_);
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_->GetComponentInParent<T>(includeInactive);
}

}  // namespace engine

// Component: behaviour attached to a GameObject.
//
// Life cycle, driven by the object's activity and the component's enabled flag:
//   Awake      once, when the object first becomes active in the hierarchy (even if the
//              component itself is disabled)
//   OnEnable   each time the component becomes enabled while its object is active
//   Start      once, before the component's first Update
//   Update, LateUpdate  every frame while active and enabled (after Start)
//   OnDisable  each time that ends, and always before OnDestroy
//   OnDestroy  once, when destroyed, if Awake ran
// Awake and OnEnable run synchronously inside SetActive(true), AddComponent on an active object,
// and scene loads (after every object of the scene exists and has its fields).
// A type that does not override Update or LateUpdate costs nothing in that phase: the base's empty
// one, when first reached, takes its type out of the phase. So an override never calls
// Component::Update() or Component::LateUpdate().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object_base.h"
#include "engine/core/routine.h"

namespace engine {

class Fields;
class GameObject;
class Transform;

namespace detail {
class World;
}

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  // Fixed for the component's life: read inline, many components use it every frame.
  Transform* transform() const { return transform_; }
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in the hierarchy (and not destroyed).
  bool isActiveAndEnabled() const { return enabledState_; }

  // Field description used by scene loading and the JSON mapper.
  virtual void describe(Fields& f);

  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Shortcuts to the object's lookups.
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  // True from the end-of-frame destruction on; the memory stays valid until the frame ends.
  bool destroyed() const { return destroyed_; }

  // This component as T, or null: dynamic_cast's answer, looked up in a table after the first time
  // for this component's type.
  template <class T>
  T* As();
  template <class T>
  const T* As() const {
    return const_cast<Component*>(this)->As<T>();
  }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Application notifications, sent to every active and enabled component.
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationFocus(bool focused) { (void)focused; }
  virtual void OnApplicationQuit() {}

 private:
  friend class detail::World;
  friend class GameObject;

  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;  // its object's
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledState_ = false;   // OnEnable ran without a matching OnDisable yet
  bool destroyQueued_ = false;  // Destroy() called, waiting for the end of the frame
  bool destroying_ = false;     // inside OnDisable/OnDestroy of its destruction
  bool destroyed_ = false;
  int behaviourSlot_ = -1;   // index in the world's list of enabled components while enabled
  int updateSlot_ = -1;      // index in the world's Update list while in it
  int lateUpdateSlot_ = -1;  // index in the world's LateUpdate list while in it
  // Phases this component's type is known not to override (bits of detail::PhaseBit).
  uint8_t skippedPhases_ = 0;
  int routineCount_ = 0;  // routines it owns, so stopping none costs nothing
  int typeSlot_ = -1;     // its own type's row in detail::ComponentCasts, given when attached
};

}  // namespace engine

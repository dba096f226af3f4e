// The one instance of a component type, written once for every manager:
//
//   class NetworkManager : public engine::Component, public engine::Singleton<NetworkManager> {
//     void Awake() override {
//       if (!ClaimInstance(engine::SecondCopy::DestroysItsObject)) return;
//       ...
//     }
//     void OnDestroy() override { ReleaseInstance(); }
//   };
//
// `Instance()` is the copy that woke first, or null. What a second copy does is the policy given
// to ClaimInstance: DestroysItsObject removes the second copy's whole object (at the end of the
// frame), KeepsFirst leaves it alive but not the instance. The instance is cleared when its
// holder is destroyed (ReleaseInstance in OnDestroy, and in any case by the destructor), so a
// later copy can claim it.
#pragma once

#include "engine/core/object.h"

namespace engine {

enum class SecondCopy { DestroysItsObject, KeepsFirst };

template <class T>
class Singleton {
 public:
  static T* Instance() { return instance_; }

 protected:
  Singleton() = default;
  ~Singleton() { ReleaseInstance(); }
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // True when this copy is (now) the instance; otherwise applies the policy and returns false.
  bool ClaimInstance(SecondCopy policy) {
    if (holder_ == this) return true;
    T* self = static_cast<T*>(this);
    if (holder_ != nullptr) {
      if (policy == SecondCopy::DestroysItsObject) Destroy(self->gameObject());
      return false;
    }
    holder_ = this;
    instance_ = self;
    return true;
  }

  void ReleaseInstance() {
    if (holder_ != this) return;
    holder_ = nullptr;
    instance_ = nullptr;
  }

 private:
  // The base part is compared, so the destructor never casts a half-destroyed object.
  static inline const Singleton* holder_ = nullptr;
  static inline T* instance_ = nullptr;
};

}  // namespace engine

// Weak handles to engine objects.
//
// A Ref fails (alive() false, get() null) once its target is destroyed, and also once the
// target's GameObject has been despawned into a pool since the Ref was taken: pools bump the
// object's spawn generation, so a stale handle never reaches the reused object.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/object_base.h"

namespace engine {

template <class T>
class Ref {
 public:
  using element_type = T;

  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  Ref(const Ref<U>& other) : life_(other.lifeBlock()), ptr_(other.rawPointer()), generation_(other.generation()) {}

  Ref& operator=(T* target) {
    Reset(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Reset(nullptr);
    return *this;
  }

  void Reset(T* target = nullptr) {
    if (target == nullptr) {
      life_.reset();
      ptr_ = nullptr;
      generation_ = 0;
      return;
    }
    life_ = static_cast<const Object*>(target)->life();
    ptr_ = target;
    generation_ = life_->Generation();
  }

  bool alive() const { return life_ && life_->object != nullptr && life_->Generation() == generation_; }
  explicit operator bool() const { return alive(); }
  T* get() const { return alive() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

  // True when the handle was never set (as opposed to set and since gone).
  bool empty() const { return !life_; }

  // Handles compare by the object they were taken from and its generation.
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return life_ == o.lifeBlock() && generation_ == o.generation();
  }
  bool operator==(std::nullptr_t) const { return !alive(); }

  const std::shared_ptr<detail::Life>& lifeBlock() const { return life_; }
  T* rawPointer() const { return ptr_; }
  uint32_t generation() const { return generation_; }

 private:
  std::shared_ptr<detail::Life> life_;
  T* ptr_ = nullptr;
  uint32_t generation_ = 0;
};

template <class T>
Ref<T> MakeRef(T* target) {
  return Ref<T>(target);
}

}  // namespace engine

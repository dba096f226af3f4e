// Common base of GameObject and Component: the life block that weak handles watch.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

namespace detail {
// One counter for the change stamps objects keep (GameObject::componentsStamp, Transform's
// children stamp): a stamp is never given twice, so a kept one cannot match by chance.
inline uint64_t g_stamps = 0;
inline uint64_t NextStamp() { return ++g_stamps; }
// The last stamp given: while it stays the same, no object anywhere changed its components or
// its children (so no parent chain changed either).
inline uint64_t LastStamp() { return g_stamps; }
// Counts changes that an interface layout may read on the objects it watches
// (Transform::WatchForLayout): their components, children, active state and local x/y, and the
// values the interface components note themselves. While it stays the same a layout that read
// only watched objects would read the same again.
inline uint64_t g_layoutInputChanges = 0;
inline void NoteLayoutInput() { ++g_layoutInputChanges; }
inline uint64_t LayoutInputChanges() { return g_layoutInputChanges; }

// Shared between an object and every handle to it. `object` is cleared when the object is
// destroyed; `generation` (kept on a GameObject's block) counts despawns of pooled objects.
struct Life {
  void* object = nullptr;
  uint32_t generation = 0;
  std::shared_ptr<Life> gameObject;  // a component's block points at its GameObject's block

  uint32_t Generation() const { return gameObject ? gameObject->generation : generation; }
};
}  // namespace detail

class Object {
 public:
  Object() : life_(std::make_shared<detail::Life>()) { life_->object = this; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life_->object = nullptr; }

  const std::shared_ptr<detail::Life>& life() const { return life_; }

 protected:
  std::shared_ptr<detail::Life> life_;
};

}  // namespace engine

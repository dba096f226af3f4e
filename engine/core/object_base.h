// Common base of GameObject and Component: the life block that weak handles watch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

class Object;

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
inline uint64_t LayoutInputChanges() { return g_layoutInputChanges; }

// Where the counted changes happened, so a layout can look there instead of everywhere: the
// Transform of the object whose own values changed, or whose membership (components, enabled
// flags, activity: what its parent's list of rectangles also reads) changed. A few are kept
// until the reader clears them; past that, or for a change noted without an object, `lost`
// tells the reader to look everywhere. The life block tells a destroyed object from a live one.
struct Life;
enum class LayoutNoteKind : uint8_t { Own, Membership };
struct LayoutNote {
  std::shared_ptr<Life> life;
  const Object* transform = nullptr;
  LayoutNoteKind kind = LayoutNoteKind::Own;
};
struct LayoutNoteLog {
  static constexpr std::size_t kCapacity = 32;
  LayoutNote notes[kCapacity];
  std::size_t count = 0;
  bool lost = false;
};
inline LayoutNoteLog g_layoutNotes;
// A change without a place: every layout looks everywhere.
inline void NoteLayoutInput() {
  ++g_layoutInputChanges;
  g_layoutNotes.lost = true;
}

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

namespace detail {
// A change at `transform` (the Transform of the object that changed).
inline void NoteLayoutInput(const Object* transform, LayoutNoteKind kind) {
  ++g_layoutInputChanges;
  LayoutNoteLog& log = g_layoutNotes;
  if (log.lost) return;
  if (log.count > 0) {
    const LayoutNote& last = log.notes[log.count - 1];
    if (last.transform == transform && last.kind == kind) return;  // a widget set field by field
  }
  if (log.count == LayoutNoteLog::kCapacity) {
    log.lost = true;
    return;
  }
  LayoutNote& n = log.notes[log.count++];
  n.life = transform->life();
  n.transform = transform;
  n.kind = kind;
}
inline void ClearLayoutNotes() {
  LayoutNoteLog& log = g_layoutNotes;
  for (std::size_t i = 0; i < log.count; ++i) log.notes[i].life.reset();
  log.count = 0;
  log.lost = false;
}
}  // namespace detail

}  // namespace engine

// Component lookups by type without a run-time type walk each time: a table, filled on first use,
// holds for each pair (a component's own type, the type asked for) what dynamic_cast answered, as
// the offset from the component to the asked-for part or "not one". A type's layout is fixed, so
// the answer never changes; a lookup then costs a few loads instead of a walk of the class
// hierarchy with name compares. The object tree lives on the main thread, and so does the table.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;

namespace detail {

class ComponentCasts {
 public:
  // The slot of a component type (its own, most derived type), given once per component.
  static int SlotOf(const std::type_info& type);
  // A number for each type asked for, given on first use.
  static int NextAskedId() { return askedCount_++; }

  template <class T>
  static int AskedId() {
    static const int id = NextAskedId();
    return id;
  }

  // c as T (null when it is not one); slot is c's own type's slot.
  template <class T>
  static T* Cast(Component* c, int slot) {
    const int asked = AskedId<T>();
    std::vector<int32_t>& row = rows_[static_cast<size_t>(slot)];
    if (static_cast<size_t>(asked) >= row.size()) row.resize(static_cast<size_t>(asked) + 1, kUnknown);
    int32_t offset = row[static_cast<size_t>(asked)];
    if (offset == kUnknown) offset = row[static_cast<size_t>(asked)] = Offset(c, dynamic_cast<T*>(c));
    if (offset == kNotOne) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
  }

 private:
  static constexpr int32_t kUnknown = INT32_MIN;
  static constexpr int32_t kNotOne = INT32_MIN + 1;

  static int32_t Offset(const Component* c, const void* part) {
    if (part == nullptr) return kNotOne;
    return static_cast<int32_t>(reinterpret_cast<const char*>(part) - reinterpret_cast<const char*>(c));
  }

  static inline std::vector<std::vector<int32_t>> rows_;
  static inline int askedCount_ = 0;
};

}  // namespace detail
}  // namespace engine

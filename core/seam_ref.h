// A weak handle to whatever component of an object implements an interface seam.
//
// The simulation reaches the interface (HUD, popups, menus, minimap, tutorial layer, ...) only
// through small abstract interfaces; the components that implement them live in the interface
// library. A SeamRef<I> is read from a scene reference like a Ref<T> ("#id" or a path): it takes
// the first component of the named object that implements I. It fails once that component is
// destroyed, so a caller always checks it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/data/json.h"

namespace korvel {

template <class I>
class SeamRef {
 public:
  SeamRef() = default;
  SeamRef(std::nullptr_t) {}
  // A component that implements I (anything else leaves the handle empty).
  SeamRef(engine::Component* component) { Set(component); }

  void Set(engine::Component* component) {
    iface_ = component != nullptr ? component->template As<I>() : nullptr;
    comp_ = iface_ != nullptr ? component : nullptr;
  }
  // The first component of the object that implements I.
  // A search that found none is not repeated while the object's components stay as they were
  // (callers look again every frame until one appears).
  void SetFromObject(engine::GameObject* object) {
    if (object != nullptr && comp_.get() == nullptr && object == searched_ &&
        object->componentsStamp() == searchedStamp_)
      return;
    Set(nullptr);
    searched_ = nullptr;
    if (object == nullptr) return;
    for (engine::Component* c : object->components()) {
      if (c->template As<I>() != nullptr) {
        Set(c);
        return;
      }
    }
    searched_ = object;
    searchedStamp_ = object->componentsStamp();
  }

  I* get() const { return comp_.alive() ? iface_ : nullptr; }
  I* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  engine::Component* component() const { return comp_.get(); }
  engine::GameObject* gameObject() const {
    engine::Component* c = comp_.get();
    return c != nullptr ? c->gameObject() : nullptr;
  }

 private:
  engine::Ref<engine::Component> comp_;
  I* iface_ = nullptr;
  const engine::GameObject* searched_ = nullptr;
  uint64_t searchedStamp_ = 0;
};

}  // namespace korvel

namespace engine {

template <class I>
struct JsonCodec<korvel::SeamRef<I>> {
  static constexpr bool nullable = true;
  static std::string typeName() { return "seam<" + json_detail::ShortTypeName<I>() + ">"; }
  static bool read(const Json& j, korvel::SeamRef<I>& out, JsonReader& r) {
    Object* o = nullptr;
    if (!detail::ResolveObjectReference(j, r, o)) return false;
    out = nullptr;
    if (o == nullptr) return true;
    if (auto* c = dynamic_cast<Component*>(o); c != nullptr && dynamic_cast<I*>(c) != nullptr) {
      out.Set(c);
      return true;
    }
    GameObject* go = dynamic_cast<GameObject*>(o);
    if (go == nullptr) {
      if (auto* c = dynamic_cast<Component*>(o)) go = c->gameObject();
    }
    // An object whose implementation is not built (a headless tree, a test scene) leaves it empty.
    out.SetFromObject(go);
    return true;
  }
  static void write(Json& j, const korvel::SeamRef<I>& v, JsonWriter&) {
    const Component* c = v.component();
    j = c != nullptr ? Json(detail::ReferencePath(c)) : Json(nullptr);
  }
};

}  // namespace engine

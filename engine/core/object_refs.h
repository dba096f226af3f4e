// JSON codecs for references to engine objects in component fields: Ref<T>, raw pointers to
// GameObject / Transform / components, and Template.
//
// Text forms: "#id" (an id given in the scene file), "Root/Child" (a path of names), "@Name" or
// "@File#Name" (templates); null or "" is no reference. While a scene or template is built the
// names resolve inside it; elsewhere a path is looked up among the loaded scenes.
#pragma once

#include <string>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/data/json.h"

namespace engine {

namespace detail {
// The object named by j (nullptr for null/""/not found). Returns false (after r.fail) for a
// value that is not a reference at all.
bool ResolveObjectReference(const Json& j, JsonReader& r, Object*& out);
bool ResolveTemplateReference(const Json& j, JsonReader& r, Template& out);
// "Root/Child/Leaf" of the object (or of a component's object).
std::string ReferencePath(const Object* target);
std::string TemplateReferenceText(const Template& t);
void WarnReferenceType(const Json& j, JsonReader& r, const std::string& wanted);

template <class T>
T* CastReference(Object* target) {
  if (target == nullptr) return nullptr;
  if (auto* t = dynamic_cast<T*>(target)) return t;
  GameObject* go = dynamic_cast<GameObject*>(target);
  if (go == nullptr) {
    if (auto* c = dynamic_cast<Component*>(target)) go = c->gameObject();
  }
  if (go == nullptr) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) {
    return go;
  } else if constexpr (std::is_base_of_v<Component, T>) {
    return go->GetComponent<T>();
  } else {
    return dynamic_cast<T*>(static_cast<Object*>(go));
  }
}

template <class T>
bool ReadReference(const Json& j, T*& out, JsonReader& r) {
  Object* o = nullptr;
  if (!ResolveObjectReference(j, r, o)) return false;
  out = CastReference<T>(o);
  if (o != nullptr && out == nullptr) WarnReferenceType(j, r, json_detail::ShortTypeName<T>());
  return true;
}
}  // namespace detail

template <class T>
struct JsonCodec<Ref<T>> {
  static constexpr bool nullable = true;
  static std::string typeName() { return "ref<" + json_detail::ShortTypeName<T>() + ">"; }
  static bool read(const Json& j, Ref<T>& out, JsonReader& r) {
    T* p = nullptr;
    if (!detail::ReadReference(j, p, r)) return false;
    out = p;
    return true;
  }
  static void write(Json& j, const Ref<T>& v, JsonWriter&) {
    T* p = v.get();
    j = p ? Json(detail::ReferencePath(p)) : Json(nullptr);
  }
};

template <class T>
struct JsonCodec<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static constexpr bool nullable = true;
  static std::string typeName() { return "ref<" + json_detail::ShortTypeName<T>() + ">"; }
  static bool read(const Json& j, T*& out, JsonReader& r) { return detail::ReadReference(j, out, r); }
  static void write(Json& j, T* const& v, JsonWriter&) { j = v ? Json(detail::ReferencePath(v)) : Json(nullptr); }
};

template <>
struct JsonCodec<Template> {
  static constexpr bool nullable = true;
  static std::string typeName() { return "template"; }
  static bool read(const Json& j, Template& out, JsonReader& r) { return detail::ResolveTemplateReference(j, r, out); }
  static void write(Json& j, const Template& v, JsonWriter&) {
    j = v.valid() ? Json(detail::TemplateReferenceText(v)) : Json(nullptr);
  }
};

}  // namespace engine

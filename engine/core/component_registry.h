// Component types by name, for scene loading and tools.
//
// In a .cpp of the component:   KORVEL_REGISTER_COMPONENT(korvel::BaseController);
// registers it under its unqualified name "BaseController". Its fields come from describe():
//   void describe(engine::Fields& f) override { f("BaseID", BaseID)("StartBase", StartBase); }
// Libraries holding registrations are linked whole into executables and tests, so a
// registration in an otherwise unreferenced file still runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/data/fields.h"

namespace engine {

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component*)> isInstance;  // this type or derived from it
};

class ComponentRegistry {
 public:
  template <class T>
  static bool Register(std::string_view name) {
    static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
    static_assert(std::is_default_constructible_v<T>, "registered components need a default constructor");
    ComponentType t;
    t.name = std::string(name);
    t.type = typeid(T);
    t.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    t.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    return Add(std::move(t));
  }

  static const ComponentType* Find(std::string_view name);
  // The registered type of this exact component (its dynamic type), or null.
  static const ComponentType* TypeOf(const Component* c);
  static std::vector<std::string> Names();
  // Field names and type names in describe() order; empty for unknown types.
  static std::vector<FieldInfo> DescribeFields(std::string_view name);
  // Adds a component of the named type (waking it when the object is active), or null.
  static Component* AddTo(GameObject* object, std::string_view name);

  // "korvel::BaseController" -> "BaseController".
  static std::string UnqualifiedName(std::string_view name);

 private:
  static bool Add(ComponentType type);
};

}  // namespace engine

#define KORVEL_REGISTRATION_CONCAT2(a, b) a##b
#define KORVEL_REGISTRATION_CONCAT(a, b) KORVEL_REGISTRATION_CONCAT2(a, b)
#define KORVEL_REGISTER_COMPONENT_AS(Type, Name)                                                           \
  [[maybe_unused]] static const bool KORVEL_REGISTRATION_CONCAT(korvelComponentRegistered_, __COUNTER__) = \
      ::engine::ComponentRegistry::Register<Type>(Name)
#define KORVEL_REGISTER_COMPONENT(Type) \
  KORVEL_REGISTER_COMPONENT_AS(Type, ::engine::ComponentRegistry::UnqualifiedName(#Type))

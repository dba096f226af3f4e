// Component types by name, for scene loading and tools.
//
// Each library lists its component types in one registration function, called once from the
// program's start (app, test main, benchmark):
//   void RegisterContentTypes(engine::ComponentRegistry& r) {
//     r.Add<ColorManager>("ColorManager");
//   }
// Fields come from describe():
//   void describe(engine::Fields& f) override { f("BaseID", BaseID)("StartBase", StartBase); }
// A name or type registered twice is a programming error: the registry logs a "####" line and
// aborts at once, so a clash never reaches a scene load.
#pragma once

#include <functional>
#include <map>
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
  ComponentRegistry() = default;
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  // The registry scene loading reads; programs fill it once at start.
  static ComponentRegistry& Global();

  template <class T>
  void Add(std::string_view name) {
    static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
    static_assert(std::is_default_constructible_v<T>, "registered components need a default constructor");
    ComponentType t;
    t.name = std::string(name);
    t.type = typeid(T);
    t.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    t.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    AddType(std::move(t));
  }

  // A library's registration function starts with this, so calling it again (directly or
  // through a library that builds on it) adds nothing twice. False when already registered.
  bool BeginLibrary(std::string_view library);

  const ComponentType* Find(std::string_view name) const;
  // The registered type of this exact component (its dynamic type), or null.
  const ComponentType* TypeOf(const Component* c) const;
  // Every registered name, sorted.
  std::vector<std::string> Names() const;
  // Field names and type names in describe() order; empty for unknown types.
  std::vector<FieldInfo> DescribeFields(std::string_view name) const;
  // Adds a component of the named type (waking it when the object is active), or null.
  Component* AddTo(GameObject* object, std::string_view name) const;

  // Per-registry tables other engine libraries keep beside the types (named handlers), made on
  // first use.
  template <class X>
  X& Extension() {
    auto& slot = extensions_[std::type_index(typeid(X))];
    if (!slot) slot = std::make_shared<X>();
    return *static_cast<X*>(slot.get());
  }

  // "korvel::BaseController" -> "BaseController".
  static std::string UnqualifiedName(std::string_view name);

 private:
  void AddType(ComponentType type);

  std::map<std::string, ComponentType, std::less<>> byName_;
  std::map<std::type_index, std::string> byType_;
  std::vector<std::string> libraries_;
  std::map<std::type_index, std::shared_ptr<void>> extensions_;
};

}  // namespace engine

// Registers Type under its unqualified name: ENGINE_REGISTER_COMPONENT(registry, korvel::BaseController);
#define ENGINE_REGISTER_COMPONENT(registry, Type) \
  (registry).Add<Type>(::engine::ComponentRegistry::UnqualifiedName(#Type))

#pragma once
// Named operations of components, so screens bind buttons and animation events to controller
// operations by name (in builder code or in scene data).
//
//   // in the library's registration function, beside the component type:
//   ENGINE_REGISTER_HANDLER(registry, korvel::HUDController, OnShopButton);
//   // in the screen's builder:
//   BindClick(shopButton, hud, "OnShopButton");
//   // an animation event:
//   InvokeHandlers(popupObject, "OnRevealFinished");
//
// Handlers are registered per type and found for derived types too. A handler takes no argument
// or one bool, int, float or string; a call passes the event's value (a slider's value, a
// toggle's state) or a fixed argument stored with the binding, converted between bool, int and
// float where needed. The handlers live beside the component types, in the table of the
// ComponentRegistry they were added to; lookups read the global registry's table. The same name
// added twice for one type is a programming error and aborts with a "####" line.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/ref.h"

namespace engine {

class GameObject;

using HandlerArg = std::variant<std::monostate, bool, int, float, std::string>;

class HandlerRegistry {
 public:
  using Call = std::function<bool(Component*, const HandlerArg&)>;

  // The handler table kept beside a registry's component types.
  static HandlerRegistry& Of(ComponentRegistry& registry) { return registry.Extension<HandlerRegistry>(); }

  template <class T>
  void Add(std::string_view name, void (T::*method)()) {
    AddTyped<T>(name, [method](T* t, const HandlerArg&) {
      (t->*method)();
      return true;
    });
  }
  template <class T, class A>
  void Add(std::string_view name, void (T::*method)(A)) {
    using Plain = std::remove_cvref_t<A>;
    AddTyped<T>(name, [method](T* t, const HandlerArg& arg) {
      Plain value{};
      if (!Convert(arg, value)) return false;
      (t->*method)(value);
      return true;
    });
  }
  // A handler given as a function of the component.
  template <class T>
  void Add(std::string_view name, std::function<void(T*, const HandlerArg&)> fn) {
    AddTyped<T>(name, [fn = std::move(fn)](T* t, const HandlerArg& arg) {
      fn(t, arg);
      return true;
    });
  }

  // Runs the named handler of the component; false when it has none by that name or the
  // argument does not fit.
  bool Run(Component* target, std::string_view name, const HandlerArg& arg = {}) const;
  bool Offers(const Component* target, std::string_view name) const;
  // Names the component offers, in registration order.
  std::vector<std::string> NamesOf(const Component* target) const;

  // The same over the global registry's table.
  static bool Invoke(Component* target, std::string_view name, const HandlerArg& arg = {});
  static bool Has(const Component* target, std::string_view name);
  static std::vector<std::string> Names(const Component* target);

  static bool Convert(const HandlerArg& arg, bool& out);
  static bool Convert(const HandlerArg& arg, int& out);
  static bool Convert(const HandlerArg& arg, float& out);
  static bool Convert(const HandlerArg& arg, std::string& out);

 private:
  struct Entry {
    std::string name;
    std::type_index type;
    std::function<bool(const Component*)> matches;
    Call call;
  };

  template <class T>
  void AddTyped(std::string_view name, std::function<bool(T*, const HandlerArg&)> typed) {
    static_assert(std::is_base_of_v<Component, T>, "handlers belong to components");
    AddEntry(
        std::string(name), typeid(T), [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; },
        [typed = std::move(typed)](Component* c, const HandlerArg& arg) {
          T* t = dynamic_cast<T*>(c);
          return t != nullptr && typed(t, arg);
        });
  }
  void AddEntry(std::string name, std::type_index type, std::function<bool(const Component*)> matches, Call call);
  const Entry* FindEntry(const Component* target, std::string_view name) const;

  std::vector<Entry> entries_;
};

// Calls the named handler on every active and enabled component of the object that offers it
// (registered handlers first; a component without one that implements IMessageReceiver gets the
// name as a message, like engine::SendMessage); returns how many ran.
int InvokeHandlers(GameObject* object, std::string_view name, const HandlerArg& arg = {});

// A stored call: the target object, optionally one component type on it ("" = every component
// offering the handler), the handler's name and an optional fixed argument.
struct HandlerBinding {
  Ref<GameObject> target;
  // Set by code that binds a particular component; it then gets the call alone.
  Ref<Component> targetComponent;
  std::string component;
  std::string method;
  HandlerArg argument;  // monostate: pass the event's own value

  // False when the target is gone or nothing on it ran.
  bool Invoke(const HandlerArg& eventValue = {}) const;
  void describe(Fields& f);
};

// The bindings of one widget event, run in order.
class HandlerList {
 public:
  void Add(HandlerBinding b) { bindings_.push_back(std::move(b)); }
  // Binds a component's named handler.
  void Add(Component* target, std::string method, HandlerArg fixed = {});
  void Clear() { bindings_.clear(); }
  size_t size() const { return bindings_.size(); }
  const std::vector<HandlerBinding>& bindings() const { return bindings_; }
  std::vector<HandlerBinding>& bindings() { return bindings_; }
  void Invoke(const HandlerArg& eventValue = {}) const;

 private:
  std::vector<HandlerBinding> bindings_;
};

}  // namespace engine

// Adds Type::Method under the name "Method": ENGINE_REGISTER_HANDLER(registry, korvel::HUDController, OnShopButton);
#define ENGINE_REGISTER_HANDLER(registry, Type, Method) \
  ::engine::HandlerRegistry::Of(registry).Add<Type>(#Method, &Type::Method)

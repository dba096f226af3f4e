#pragma once
// Named operations of components, so screens bind buttons and animation events to controller
// operations by name (in builder code or in scene data).
//
//   // next to the controller, in its .cpp:
//   KORVEL_REGISTER_HANDLER(korvel::HUDController, OnShopButton);
//   // in the screen's builder:
//   BindClick(shopButton, hud, "OnShopButton");
//   // an animation event:
//   InvokeHandlers(popupObject, "OnRevealFinished");
//
// Handlers are registered per type and found for derived types too. A handler takes no argument
// or one bool, int, float or string; a call passes the event's value (a slider's value, a
// toggle's state) or a fixed argument stored with the binding, converted between bool, int and
// float where needed.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {

class GameObject;

using HandlerArg = std::variant<std::monostate, bool, int, float, std::string>;

class HandlerRegistry {
 public:
  using Call = std::function<bool(Component*, const HandlerArg&)>;

  template <class T>
  static bool Register(std::string_view name, void (T::*method)()) {
    return Add<T>(name, [method](T* t, const HandlerArg&) {
      (t->*method)();
      return true;
    });
  }
  template <class T, class A>
  static bool Register(std::string_view name, void (T::*method)(A)) {
    using Plain = std::remove_cvref_t<A>;
    return Add<T>(name, [method](T* t, const HandlerArg& arg) {
      Plain value{};
      if (!Convert(arg, value)) return false;
      (t->*method)(value);
      return true;
    });
  }
  // A handler given as a function of the component.
  template <class T>
  static bool Register(std::string_view name, std::function<void(T*, const HandlerArg&)> fn) {
    return Add<T>(name, [fn = std::move(fn)](T* t, const HandlerArg& arg) {
      fn(t, arg);
      return true;
    });
  }

  // Runs the named handler of the component; false when it has none by that name or the
  // argument does not fit.
  static bool Invoke(Component* target, std::string_view name, const HandlerArg& arg = {});
  static bool Has(const Component* target, std::string_view name);
  // Names the component offers, in registration order.
  static std::vector<std::string> Names(const Component* target);

  static bool Convert(const HandlerArg& arg, bool& out);
  static bool Convert(const HandlerArg& arg, int& out);
  static bool Convert(const HandlerArg& arg, float& out);
  static bool Convert(const HandlerArg& arg, std::string& out);

 private:
  template <class T>
  static bool Add(std::string_view name, std::function<bool(T*, const HandlerArg&)> typed) {
    static_assert(std::is_base_of_v<Component, T>, "handlers belong to components");
    AddEntry(
        std::string(name), typeid(T), [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; },
        [typed = std::move(typed)](Component* c, const HandlerArg& arg) {
          T* t = dynamic_cast<T*>(c);
          return t != nullptr && typed(t, arg);
        });
    return true;
  }
  static void AddEntry(std::string name, std::type_index type, std::function<bool(const Component*)> matches,
                       Call call);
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

#define KORVEL_HANDLER_CONCAT2(a, b) a##b
#define KORVEL_HANDLER_CONCAT(a, b) KORVEL_HANDLER_CONCAT2(a, b)
// Registers Type::Method under the name "Method".
#define KORVEL_REGISTER_HANDLER(Type, Method)                                                       \
  [[maybe_unused]] static const bool KORVEL_HANDLER_CONCAT(korvelHandlerRegistered_, __COUNTER__) = \
      ::engine::HandlerRegistry::Register<Type>(#Method, &Type::Method)

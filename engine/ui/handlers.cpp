/*
 * Keeps named calls for component types in one flat list and runs them by name on a given
 * component. AddEntry fills the list, FindEntry picks the entry that suits a component, and the
 * static Invoke, Has and Names apply the same lookups to the global registry's table. A
 * HandlerBinding settles which components and which argument to use, then goes through Invoke; a
 * HandlerList runs its bindings one after another. Failure travels back as false, and a binding
 * whose target exists but ran nothing also logs it.
 */
#include "engine/ui/handlers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/data/json.h"
#include "engine/world/messages.h"

namespace engine {

void HandlerRegistry::AddEntry(std::string name, std::type_index type, std::function<bool(const Component*)> matches,
                               Call call) {
  // Only the same name on the exact same type counts as a duplicate, so a base and a derived type
  // may both register one name; FindEntry then chooses between them.
  for (const Entry& e : entries_) {
    if (e.name == name && e.type == type) {
      Log::Error("Handler \"" + name + "\" is registered twice for one type");
      std::abort();
    }
  }
  entries_.push_back(Entry{std::move(name), type, std::move(matches), std::move(call)});
}

// The entry for the component's own type wins over one registered for a base type.
const HandlerRegistry::Entry* HandlerRegistry::FindEntry(const Component* target, std::string_view name) const {
  // typeid on a dereferenced null pointer throws, so null has to leave before the loop.
  if (target == nullptr) return nullptr;
  const Entry* found = nullptr;
  for (const Entry& e : entries_) {
    if (e.name != name || !e.matches(target)) continue;
    if (e.type == std::type_index(typeid(*target))) return &e;
    // Without an exact match the earliest registered base entry is used, however far up the
    // hierarchy it is. The loop still goes on, since an exact entry may come later.
    if (found == nullptr) found = &e;
  }
  return found;
}

bool HandlerRegistry::Run(Component* target, std::string_view name, const HandlerArg& arg) const {
  const Entry* e = FindEntry(target, name);
  return e != nullptr && e->call(target, arg);
}

bool HandlerRegistry::Offers(const Component* target, std::string_view name) const {
  return FindEntry(target, name) != nullptr;
}

std::vector<std::string> HandlerRegistry::NamesOf(const Component* target) const {
  std::vector<std::string> out;
  for (const Entry& e : entries_) {
    // A name shared by a base and a derived type is listed once, at its first match. A null target
    // matches no entry and gives an empty list.
    if (e.matches(target) && std::find(out.begin(), out.end(), e.name) == out.end()) out.push_back(e.name);
  }
  return out;
}

bool HandlerRegistry::Invoke(Component* target, std::string_view name, const HandlerArg& arg) {
  return Of(ComponentRegistry::Global()).Run(target, name, arg);
}

bool HandlerRegistry::Has(const Component* target, std::string_view name) {
  return Of(ComponentRegistry::Global()).Offers(target, name);
}

std::vector<std::string> HandlerRegistry::Names(const Component* target) {
  return Of(ComponentRegistry::Global()).NamesOf(target);
}

// Each Convert writes out only when it returns true. Here a missing argument counts as false, a
// non-zero number as true, and a string is refused.
bool HandlerRegistry::Convert(const HandlerArg& arg, bool& out) {
  if (std::holds_alternative<std::monostate>(arg)) return out = false, true;
  if (auto* b = std::get_if<bool>(&arg)) return out = *b, true;
  if (auto* i = std::get_if<int>(&arg)) return out = *i != 0, true;
  if (auto* f = std::get_if<float>(&arg)) return out = *f != 0.0f, true;
  return false;
}

bool HandlerRegistry::Convert(const HandlerArg& arg, int& out) {
  if (std::holds_alternative<std::monostate>(arg)) return out = 0, true;
  if (auto* b = std::get_if<bool>(&arg)) return out = *b ? 1 : 0, true;
  if (auto* i = std::get_if<int>(&arg)) return out = *i, true;
  // 2147483520 is the largest float below 2^31, so the cast after this check cannot overflow.
  if (auto* f = std::get_if<float>(&arg)) {
    // Out-of-range or NaN floats have no int value.
    if (!std::isfinite(*f) || std::fabs(*f) > 2147483520.0f) return false;
    // lround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    out = static_cast<int>(std::lround(*f));
    return true;
  }
  return false;
}

bool HandlerRegistry::Convert(const HandlerArg& arg, float& out) {
  if (std::holds_alternative<std::monostate>(arg)) return out = 0.0f, true;
  if (auto* b = std::get_if<bool>(&arg)) return out = *b ? 1.0f : 0.0f, true;
  // Ints beyond 2^24 may be rounded: 16777217 arrives as 16777216.
  if (auto* i = std::get_if<int>(&arg)) return out = static_cast<float>(*i), true;
  if (auto* f = std::get_if<float>(&arg)) return out = *f, true;
  return false;
}

bool HandlerRegistry::Convert(const HandlerArg& arg, std::string& out) {
  if (std::holds_alternative<std::monostate>(arg)) return out.clear(), true;
  if (auto* s = std::get_if<std::string>(&arg)) return out = *s, true;
  return false;
}

int InvokeHandlers(GameObject* object, std::string_view name, const HandlerArg& arg) {
  if (object == nullptr) return 0;
  int ran = 0;
  for (Component* c : object->components()) {
    if (!c->isActiveAndEnabled()) continue;
    // Invoke is also false when a handler exists but the argument does not fit, so a message
    // receiver gets its turn then too. OnMessage is given the name without arg, and counts only if
    // it returns true.
    if (HandlerRegistry::Invoke(c, name, arg)) {
      ++ran;
    } else if (auto* receiver = c->As<IMessageReceiver>(); receiver && receiver->OnMessage(name)) {
      ++ran;
    }
  }
  return ran;
}

bool HandlerBinding::Invoke(const HandlerArg& eventValue) const {
  // The stored argument wins: an event value of 0.5 reaches a binding without an argument as 0.5,
  // but one that stores 3 passes 3.
  const HandlerArg& arg = std::holds_alternative<std::monostate>(argument) ? eventValue : argument;
  if (!targetComponent.empty()) {
    Component* c = targetComponent.get();
    // A bound component that is gone ends the call without a log line; the other components of
    // target are not tried in its place.
    if (c == nullptr) return false;
    if (HandlerRegistry::Invoke(c, method, arg)) return true;
    Log::Error("no handler \"" + method + "\" on " + c->gameObject()->name());
    return false;
  }
  GameObject* go = target.get();
  if (go == nullptr) return false;
  const ComponentType* type = nullptr;
  if (!component.empty()) {
    type = ComponentRegistry::Global().Find(component);
    if (type == nullptr) {
      Log::Error("handler binding names an unknown component type: " + component);
      return false;
    }
  }
  bool ran = false;
  // Bound calls reach their component whether or not it is enabled, like any direct call.
  for (Component* c : go->components()) {
    if (type && !type->isInstance(c)) continue;
    if (HandlerRegistry::Invoke(c, method, arg)) {
      ran = true;
      // A named type stops at the first component that ran the handler; with no type, the loop
      // goes on to every component offering it.
      if (type) break;
    }
  }
  if (!ran) Log::Error("no handler \"" + method + "\" on " + go->name());
  return ran;
}

void HandlerBinding::describe(Fields& f) {
  Json arg;
  if (!f.reading()) {
    if (auto* b = std::get_if<bool>(&argument)) arg = *b;
    if (auto* i = std::get_if<int>(&argument)) arg = *i;
    if (auto* v = std::get_if<float>(&argument)) arg = *v;
    if (auto* s = std::get_if<std::string>(&argument)) arg = *s;
  }
  // targetComponent is not among the fields, so a binding read into a new object finds its
  // component through target and the type name.
  f("target", target)("component", component)("method", method)("argument", arg);
  if (f.reading()) {
    // Integers are tested before is_number, which is true for them as well; otherwise a stored 3
    // would come back as a float. Null, written when there is no argument, ends in the last
    // branch.
    if (arg.is_boolean()) {
      argument = arg.get<bool>();
    } else if (arg.is_number_integer()) {
      argument = arg.get<int>();
    } else if (arg.is_number()) {
      argument = arg.get<float>();
    } else if (arg.is_string()) {
      argument = arg.get<std::string>();
    } else {
      argument = std::monostate{};
    }
  }
}

void HandlerList::Add(Component* target, std::string method, HandlerArg fixed) {
  HandlerBinding b;
  b.target = target ? target->gameObject() : nullptr;
  b.targetComponent = target;
  if (target) {
    if (const ComponentType* t = ComponentRegistry::Global().TypeOf(target)) b.component = t->name;
  }
  b.method = std::move(method);
  b.argument = std::move(fixed);
  bindings_.push_back(std::move(b));
}

void HandlerList::Invoke(const HandlerArg& eventValue) const {
  // A copy: a handler may rebind this very list.
  std::vector<HandlerBinding> copy = bindings_;
  // Results are dropped, so a failed binding does not hold up the ones after it. Changes made to
  // bindings_ meanwhile count from the next Invoke.
  for (const HandlerBinding& b : copy) b.Invoke(eventValue);
}

}  // namespace engine

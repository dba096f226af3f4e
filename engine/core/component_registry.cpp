/*
 * Keeps two tables in step: component types by name, and names by C++ type. AddType fills both or
 * aborts, so TypeOf can go from a component's dynamic type to its name and on through Find to the
 * full entry. AddTo and DescribeFields also start at Find and make an instance with the entry's
 * create function. Pointers handed out lead into the name table itself, whose map nodes stay put
 * as more types are added.
 */
#include "engine/core/component_registry.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Global() {
  // Never destroyed: components torn down at exit may still ask for their type.
  static ComponentRegistry* registry = new ComponentRegistry();
  return *registry;
}

void ComponentRegistry::AddType(ComponentType type) {
  if (type.name.empty()) {
    Log::Error("Component registered without a name");
    std::abort();
  }
  if (byName_.find(type.name) != byName_.end()) {
    Log::Error("Component name \"" + type.name + "\" is registered twice");
    std::abort();
  }
  if (auto it = byType_.find(type.type); it != byType_.end()) {
    Log::Error("Component type of \"" + type.name + "\" is already registered as \"" + it->second + "\"");
    std::abort();
  }
  byType_[type.type] = type.name;
  // The key needs its own copy, because the same emplace call moves type, and type.name with it.
  std::string name = type.name;
  byName_.emplace(std::move(name), std::move(type));
}

bool ComponentRegistry::BeginLibrary(std::string_view library) {
  if (std::find(libraries_.begin(), libraries_.end(), library) != libraries_.end()) return false;
  libraries_.emplace_back(library);
  return true;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &it->second;
}

const ComponentType* ComponentRegistry::TypeOf(const Component* c) const {
  // typeid on a dereferenced null pointer throws std::bad_typeid, so null has to leave here.
  if (c == nullptr) return nullptr;
  auto it = byType_.find(std::type_index(typeid(*c)));
  return it == byType_.end() ? nullptr : Find(it->second);
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  out.reserve(byName_.size());
  for (const auto& [name, type] : byName_) out.push_back(name);
  return out;
}

std::vector<FieldInfo> ComponentRegistry::DescribeFields(std::string_view name) const {
  const ComponentType* t = Find(name);
  if (t == nullptr) return {};
  // A loose instance, never attached: constructors of components do no engine work.
  std::unique_ptr<Component> sample = t->create();
  std::vector<FieldInfo> out;
  Fields f = Fields::ForList(out);
  sample->describe(f);
  // describe() ran on sample, which dies on return, so no address may leave with the result.
  for (auto& info : out) info.address = nullptr;
  return out;
}

Component* ComponentRegistry::AddTo(GameObject* object, std::string_view name) const {
  const ComponentType* t = Find(name);
  if (t == nullptr || object == nullptr) return nullptr;
  return object->AddComponentInstance(t->create());
}

// Cuts after the last "::" and trims spaces on both sides: "a::b:: C" gives "C".
std::string ComponentRegistry::UnqualifiedName(std::string_view name) {
  const size_t pos = name.rfind("::");
  std::string_view s = pos == std::string_view::npos ? name : name.substr(pos + 2);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace engine

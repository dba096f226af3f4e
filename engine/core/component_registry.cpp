#include "engine/core/component_registry.h"

#include <map>

#include "engine/core/log.h"

namespace engine {

namespace {
struct Registry {
  std::map<std::string, ComponentType, std::less<>> byName;
  std::map<std::type_index, std::string> byType;
};

Registry& Reg() {
  // Built on first use: registrations run during static initialisation of other files.
  static Registry* r = new Registry();
  return *r;
}
}  // namespace

bool ComponentRegistry::Add(ComponentType type) {
  Registry& r = Reg();
  auto it = r.byName.find(type.name);
  if (it != r.byName.end()) {
    if (it->second.type != type.type) {
      Log::Error("#### Component name \"" + type.name + "\" is registered for two different types");
      return false;
    }
    return true;
  }
  r.byType[type.type] = type.name;
  std::string name = type.name;
  r.byName.emplace(std::move(name), std::move(type));
  return true;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  Registry& r = Reg();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : &it->second;
}

const ComponentType* ComponentRegistry::TypeOf(const Component* c) {
  if (c == nullptr) return nullptr;
  Registry& r = Reg();
  auto it = r.byType.find(std::type_index(typeid(*c)));
  return it == r.byType.end() ? nullptr : Find(it->second);
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (const auto& [name, type] : Reg().byName) out.push_back(name);
  return out;
}

std::vector<FieldInfo> ComponentRegistry::DescribeFields(std::string_view name) {
  const ComponentType* t = Find(name);
  if (t == nullptr) return {};
  // A loose instance, never attached: constructors of components do no engine work.
  std::unique_ptr<Component> sample = t->create();
  std::vector<FieldInfo> out;
  Fields f = Fields::ForList(out);
  sample->describe(f);
  for (auto& info : out) info.address = nullptr;
  return out;
}

Component* ComponentRegistry::AddTo(GameObject* object, std::string_view name) {
  const ComponentType* t = Find(name);
  if (t == nullptr || object == nullptr) return nullptr;
  return object->AddComponentInstance(t->create());
}

std::string ComponentRegistry::UnqualifiedName(std::string_view name) {
  const size_t pos = name.rfind("::");
  std::string_view s = pos == std::string_view::npos ? name : name.substr(pos + 2);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace engine

/*
 * Connects objects and components to the world, which does the real work of creation, activation,
 * attachment, routines and destruction. Functions here mostly guard their arguments and forward.
 * Lookups that can be answered without a world ask for the current one and return an empty result
 * if there is none. Objects are searched by walking scene roots and then down their transforms.
 */
#include "engine/core/object.h"

#include <typeindex>
#include <unordered_map>

#include "engine/core/detail/world.h"
#include "engine/core/log.h"

namespace engine {

// ---- GameObject ----------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  detail::World& w = detail::W();
  return w.NewObject(std::move(name), parent, w.activeScene, false);
}

void GameObject::SetActive(bool active) {
  // Only the finished state blocks the call: an object whose destruction is merely pending still
  // passes.
  if (destroyed_) return;
  detail::W().SetActive(this, active);
}

Scene GameObject::scene() const {
  detail::World* w = detail::CurrentWorld();
  return w ? Scene(w->SceneOf(this)) : Scene();
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  // Taken before the move, which leaves `component` empty.
  Component* raw = component.get();
  Attach(std::move(component));
  return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  if (destroyed_) Log::Error("AddComponent on a destroyed object \"" + name_ + "\"");
  detail::W().Attach(this, std::move(component));
}

std::vector<Component*> GameObject::components() const {
  std::vector<Component*> out;
  for (const auto& c : components_) {
    // Destroyed components can still sit in the list, so they are filtered here just as
    // GetComponent does.
    if (!c->destroyed_) out.push_back(c.get());
  }
  return out;
}

const std::vector<Transform*>& GameObject::ChildrenOf() const { return transform_->children(); }

GameObject* GameObject::ObjectOf(const Transform* t) { return t->gameObject(); }

// Null at a root, which is what ends the upward loop of GetComponentInParent.
const GameObject* GameObject::ParentObject() const {
  Transform* p = transform_->parent();
  return p ? p->gameObject() : nullptr;
}

// A text without a slash is compared with object names at any depth; one with a slash is a path
// that must start at a root. "A/B/C" splits into root "A" and rest "B/C", while "A/" leaves an
// empty rest and means the root itself.
GameObject* GameObject::Find(std::string_view nameOrPath) {
  detail::World* w = detail::CurrentWorld();
  if (w == nullptr || nameOrPath.empty()) return nullptr;
  GameObject* found = nullptr;
  const size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    w->VisitLoaded(
        [&](GameObject* go) {
          if (go->name() != nameOrPath) return false;
          found = go;
          return true;
        },
        false);
    return found;
  }
  const std::string_view rootName = nameOrPath.substr(0, slash);
  const std::string_view rest = nameOrPath.substr(slash + 1);
  for (detail::SceneRecord* s : w->LoadedScenes()) {
    for (GameObject* r : s->roots()) {
      if (r->name() != rootName) continue;
      Transform* t = rest.empty() ? r->transform() : r->transform()->Find(rest);
      // A missing or inactive match does not end the search: several roots may share a name, and a
      // later one can still hold an active object at this path.
      if (t != nullptr && t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
  }
  // Searched after the loaded scenes, so an active match in one of those wins.
  if (detail::SceneRecord* d = w->FindScene(w->dontDestroyScene)) {
    for (GameObject* r : d->roots()) {
      if (r->name() != rootName) continue;
      Transform* t = rest.empty() ? r->transform() : r->transform()->Find(rest);
      if (t != nullptr && t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
  }
  return nullptr;
}

// ---- Component -------------------------------------------------------------------

namespace detail {

int ComponentCasts::SlotOf(const std::type_info& type) {
  static std::unordered_map<std::type_index, int> slots;
  // The current row count is offered as the slot and kept only if the type is new. With three
  // rows, a new type gets slot 3 and the fourth row is added for it; asking again returns 3 and
  // adds nothing. Insertion and row must stay paired, or a slot would index past the table.
  auto [it, added] = slots.emplace(std::type_index(type), static_cast<int>(rows_.size()));
  if (added) rows_.emplace_back();
  return it->second;
}

}  // namespace detail

const std::string& Component::name() const {
  // The function returns a reference, so an unattached component needs an empty string that
  // outlives the call.
  static const std::string kEmpty;
  return gameObject_ ? gameObject_->name() : kEmpty;
}

void Component::SetEnabled(bool enabled) {
  // Before attachment there is no object to act through, so only the flag is stored; afterwards
  // the world handles the change.
  if (gameObject_ == nullptr) {
    enabled_ = enabled;
    return;
  }
  detail::W().SetEnabled(this, enabled);
}

void Component::describe(Fields&) {}

// The component is passed along as the owner, the same key StopAllRoutines stops by.
RoutineHandle Component::StartRoutine(Routine routine) { return detail::W().StartRoutine(std::move(routine), this); }

void Component::StopRoutine(RoutineHandle handle) {
  if (handle) detail::W().StopRoutine(handle.id());
}

void Component::StopAllRoutines() { detail::W().StopRoutinesOf(this); }

// ---- destruction ---------------------------------------------------------------------

void Destroy(GameObject* object) {
  // All five destroy functions ignore null, so callers need not test first.
  if (object != nullptr) detail::W().Destroy(object);
}
void Destroy(Component* component) {
  if (component != nullptr) detail::W().Destroy(component);
}
void Destroy(GameObject* object, float delaySeconds) {
  if (object != nullptr) detail::W().Destroy(object, static_cast<double>(delaySeconds));
}
void DestroyImmediate(GameObject* object) {
  if (object != nullptr) detail::W().DestroyNow(object);
}
void DestroyImmediate(Component* component) {
  if (component != nullptr) detail::W().DestroyNow(component);
}

}  // namespace engine

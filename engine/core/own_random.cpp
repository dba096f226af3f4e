/*
 * Joins the object's path, or an empty string when the component has no object, to the component's
 * dynamic type name and seeds Random::ForId with it.
 */
#include "engine/core/own_random.h"

#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"

namespace engine {

std::string RandomIdOf(const Component& component) {
  const GameObject* go = component.gameObject();
  return (go != nullptr ? detail::ReferencePath(go) : std::string()) + "|" + typeid(component).name();
}

Random OwnRandom(const Component& component) { return Random::ForId(RandomIdOf(component)); }

}  // namespace engine

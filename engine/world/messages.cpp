/*
 * Offers a named message to an active object's enabled components and counts those that handle it,
 * stopping if a handler destroys the object.
 */
#include "engine/world/messages.h"

#include "engine/core/object.h"

namespace engine {

int SendMessage(GameObject* object, std::string_view name) {
  if (object == nullptr || !object->activeInHierarchy()) return 0;
  Ref<GameObject> ref(object);
  int handled = 0;
  for (Component* c : object->components()) {
    if (!ref.alive()) break;
    if (!c->isActiveAndEnabled()) continue;
    if (auto* r = c->As<IMessageReceiver>(); r != nullptr && r->OnMessage(name)) ++handled;
  }
  return handled;
}

}  // namespace engine

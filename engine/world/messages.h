#pragma once
// Named messages to every component of an object (animation events, scene wiring): a component
// that has an operation of that name implements IMessageReceiver and runs it when asked.

#include <string_view>

namespace engine {

class GameObject;

class IMessageReceiver {
 public:
  virtual ~IMessageReceiver() = default;
  // True when this component has an operation of that name (and ran it).
  virtual bool OnMessage(std::string_view name) = 0;
};

// Offers the message to the object's active and enabled components in order; returns how many ran it.
int SendMessage(GameObject* object, std::string_view name);

}  // namespace engine

// What a building's look needs of its production loop: the cycle start and end signals and
// whether a cycle is running. The tier-2 production controller implements it; the animation
// controllers find it on their own object, so they never depend on the production code itself.
#pragma once

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace korvel {

class IProductionState {
 public:
  virtual ~IProductionState() = default;
  // Raised when a cycle starts (idle to working).
  virtual engine::Event<>& ProductionStarted() = 0;
  // Raised when a cycle ends or a start check finds its inputs missing.
  virtual engine::Event<>& ProductionEnded() = 0;
  virtual bool IsWorking() const = 0;
};

// The first component of the object that implements IProductionState, or null.
inline IProductionState* FindProductionState(engine::GameObject* object) {
  if (object == nullptr) return nullptr;
  for (engine::Component* c : object->components()) {
    if (auto* state = dynamic_cast<IProductionState*>(c)) return state;
  }
  return nullptr;
}

}  // namespace korvel

/*
 * Adds the quest tracker to the component registry that the caller passes in.
 */
#include "core/registration.h"
#include "engine/core/component_registry.h"
#include "progress/quest_tracker.h"

namespace korvel {

void RegisterProgressTypes(engine::ComponentRegistry& r) {
  // Quests.
  ENGINE_REGISTER_COMPONENT(r, korvel::QuestTracker);
}

}  // namespace korvel

#include "core/registration.h"
#include "engine/core/component_registry.h"
#include "engine/ui/handlers.h"
#include "progress/quest_tracker.h"
#include "progress/tutorial_manager.h"
#include "ui/tutorial_display.h"

namespace korvel {

void RegisterProgressTypes(engine::ComponentRegistry& r) {
  ENGINE_REGISTER_COMPONENT(r, korvel::TutorialManager);
  ENGINE_REGISTER_COMPONENT(r, korvel::TutorialTarget);
  ENGINE_REGISTER_COMPONENT(r, korvel::TutorialDisplayManager);
  ENGINE_REGISTER_COMPONENT(r, korvel::TutorialHintController);
  ENGINE_REGISTER_HANDLER(r, korvel::TutorialHintController, OnOKButton);
  // Quests.
  ENGINE_REGISTER_COMPONENT(r, korvel::QuestTracker);
}

}  // namespace korvel

/*
 * Turns an image about its z axis in proportion to frame time, so the speed does not depend on the
 * frame rate: a 0.02 s frame adds 150 * 0.02 = 3 degrees.
 */
#include "ui/loading_spinner.h"

#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/json.h"

namespace korvel {

void LoadingSpinnerController::describe(engine::Fields& f) { f("Spinner", Spinner); }

void LoadingSpinnerController::Update() {
  engine::Image* spinner = Spinner.get();
  if (spinner == nullptr) return;
  engine::Transform* t = spinner->transform();
  t->SetLocalRotation(t->localRotation() * glm::angleAxis(glm::radians(kDegreesPerSecond * engine::Time::deltaTime()),
                                                          glm::vec3(0.0f, 0.0f, 1.0f)));
}

}  // namespace korvel

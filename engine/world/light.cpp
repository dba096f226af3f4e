/*
 * Passes a light's type, intensity and shadow flag to Fields by name.
 */
#include "engine/world/light.h"

#include "engine/data/fields.h"

namespace engine {

void Light::describe(Fields& f) { f("type", type)("intensity", intensity)("shadows", shadows); }

}  // namespace engine

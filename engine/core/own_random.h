// A component's own random generator, seeded from the run seed and the component's identity (its
// object's scene path and its type) while a run seed is set, so a seeded run repeats exactly and a
// new component elsewhere does not shift the draws of the others; from a new GUID otherwise.
// Call it once the object is in its place (Awake or later), not in a constructor.
#pragma once

#include <string>

#include "engine/data/random.h"

namespace engine {

class Component;

// "Path/To/Object|Type": the id the generator is seeded from.
std::string RandomIdOf(const Component& component);
Random OwnRandom(const Component& component);

}  // namespace engine

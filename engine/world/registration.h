// The component types of engine_world (and of the engine libraries it builds on).
#pragma once

#include "engine/core/component_registry.h"

namespace engine {

void RegisterWorldTypes(ComponentRegistry& r);

}  // namespace engine

// The component types of engine_ui (and of the engine libraries it builds on).
#pragma once

#include "engine/core/component_registry.h"

namespace engine {

void RegisterUiTypes(ComponentRegistry& r);

}  // namespace engine

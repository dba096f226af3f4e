// The component types of engine_core. Every program registers its types once at start, through
// the registration function of the highest library it links (each one registers the libraries it
// builds on first; a second call adds nothing).
#pragma once

#include "engine/core/component_registry.h"

namespace engine {

void RegisterCoreTypes(ComponentRegistry& r);

}  // namespace engine

#include "engine/core/registration.h"

namespace engine {

void RegisterCoreTypes(ComponentRegistry& r) {
  if (!r.BeginLibrary("engine_core")) return;
  // Transform is built into every object and never added by name.
}

}  // namespace engine

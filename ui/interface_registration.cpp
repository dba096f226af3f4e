/*
 * Registers three groups of component types, and only when the registry agrees to begin the
 * library.
 */
#include "core/registration.h"

namespace korvel {

void RegisterInterfaceTypes(engine::ComponentRegistry& r) {
  if (!r.BeginLibrary("korvel_interface")) return;
  RegisterGameTypes(r);
  RegisterUiFolderTypes(r);
  RegisterProgressTypes(r);
}

void RegisterAllTypes() { RegisterInterfaceTypes(engine::ComponentRegistry::Global()); }

}  // namespace korvel

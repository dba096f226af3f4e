/*
 * Makes NetworkManager known to the component registry under its own name.
 */
#include "core/registration.h"

#include "backend/network_manager.h"

namespace korvel {

void RegisterBackendTypes(engine::ComponentRegistry& r) { r.Add<NetworkManager>("NetworkManager"); }

}  // namespace korvel

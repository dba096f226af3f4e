#include "core/registration.h"

#include "logistics/spacecraft.h"

namespace korvel {

void RegisterLogisticsTypes(engine::ComponentRegistry& r) { r.Add<SpacecraftController>("SpacecraftController"); }

}  // namespace korvel

#include "core/registration.h"

namespace korvel {

void RegisterBuildingsTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

#include "core/registration.h"

namespace korvel {

void RegisterServicesTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

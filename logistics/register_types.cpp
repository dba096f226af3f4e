#include "core/registration.h"

namespace korvel {

void RegisterLogisticsTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

#include "core/registration.h"

namespace korvel {

void RegisterBootTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

#include "core/registration.h"

namespace korvel {

void RegisterProgressTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

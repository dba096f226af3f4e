#include "core/registration.h"

namespace korvel {

void RegisterBasesTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

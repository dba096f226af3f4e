#include "core/registration.h"

namespace korvel {

void RegisterEventsTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

#include "core/registration.h"

namespace korvel {

void RegisterShopTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

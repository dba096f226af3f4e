#include "core/registration.h"

namespace korvel {

void RegisterUiFolderTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

/*
 * Defines the save area's registration hook, which registers no component types.
 */
#include "core/registration.h"

namespace korvel {

void RegisterSaveTypes([[maybe_unused]] engine::ComponentRegistry& r) {}

}  // namespace korvel

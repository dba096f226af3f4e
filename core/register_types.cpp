#include "core/registration.h"

#include "core/delayed_event_handler.h"

namespace korvel {

void RegisterCoreFolderTypes(engine::ComponentRegistry& r) { r.Add<DelayedEventHandler>("DelayedEventHandler"); }

}  // namespace korvel

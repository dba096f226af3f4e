/*
 * Registers the engine's UI types and then each simulation folder's types in one registry.
 */
#include "core/registration.h"

#include "engine/ui/registration.h"

namespace korvel {

void RegisterGameTypes(engine::ComponentRegistry& r) {
  // A false answer returns before anything is added, so the list is never registered in part.
  if (!r.BeginLibrary("korvel_game")) return;
  engine::RegisterUiTypes(r);
  RegisterCoreFolderTypes(r);
  RegisterContentTypes(r);
  RegisterSaveTypes(r);
  RegisterBootTypes(r);
  RegisterBackendTypes(r);
  RegisterServicesTypes(r);
  RegisterBasesTypes(r);
  RegisterBuildingsTypes(r);
  RegisterLogisticsTypes(r);
  RegisterEventsTypes(r);
  RegisterShopTypes(r);
}

}  // namespace korvel

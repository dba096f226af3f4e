/*
 * Registers the boot scene's loading component by name with the component registry, followed by
 * the four of its methods that are exposed as UI handlers.
 */
#include "core/registration.h"

#include "boot/loading_scene_system.h"
#include "engine/ui/handlers.h"

namespace korvel {

void RegisterBootTypes(engine::ComponentRegistry& r) {
  r.Add<LoadingSceneSystem>("LoadingSceneSystem");
  ENGINE_REGISTER_HANDLER(r, LoadingSceneSystem, ConnectAndLoadScene);
  ENGINE_REGISTER_HANDLER(r, LoadingSceneSystem, OnAcceptButton);
  ENGINE_REGISTER_HANDLER(r, LoadingSceneSystem, OnShowPrivacyButton);
  ENGINE_REGISTER_HANDLER(r, LoadingSceneSystem, OnNotLoadedQuitButton);
}

}  // namespace korvel

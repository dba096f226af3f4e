/*
 * Registers this folder's components under the names scenes use, so a renamed class must keep its
 * string here.
 */
#include "core/registration.h"

#include "engine/ui/handlers.h"

#include "core/area_progress_manager.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"
#include "core/planet_scene_system.h"

namespace korvel {

void RegisterCoreFolderTypes(engine::ComponentRegistry& r) {
  r.Add<DelayedEventHandler>("DelayedEventHandler");
  r.Add<KorvelSystem>("KorvelSystem");
  // Handlers are registered apart from their component; adding the type alone does not list
  // PauseUnpause.
  ENGINE_REGISTER_HANDLER(r, korvel::KorvelSystem, PauseUnpause);
  r.Add<PlanetSceneSystem>("PlanetSceneSystem");
  r.Add<ObjectStripper>("ObjectStripper");
  r.Add<PanZoomCamera>("PanZoomCamera");
  r.Add<AreaProgressManager>("AreaProgressManager");
  r.Add<ActiveBaseChecker>("ActiveBaseChecker");
}

}  // namespace korvel

/*
 * Maps the planet record and the strip list to named fields and hides the planet's background at
 * start.
 */
#include "core/planet_scene_system.h"

#include "bases/base_controller.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/component_registry.h"
#include "engine/core/glm_json.h"
#include "engine/core/object_refs.h"
#include "events/bug_manager.h"

namespace korvel {

// The strings are the field names as scene data spells them, so an odd spelling has to stay in
// step with that data.
void PlanetSceneSystem::describe(engine::Fields& f) {
  f("PlanetID", PlanetID)("StartBase", StartBase)("Bases", Bases)("ShadowCastingLight", ShadowCastingLight)(
      "Wreck", Wreck)("Background", Background)("CameraStartPosition", CameraStartPosition)("EnergyUsage", EnergyUsage)(
      "CamZoomMax", CamZoomMax)("CamTransformMapOffsetY", CamTransformMapOffsetY)(
      "MininmapTerrainSize", MininmapTerrainSize)("MinimapTerrainOffset", MinimapTerrainOffset)(
      "InitResources", InitResources)("InitResourceValues", InitResourceValues)("BugSpawner", BugSpawner)(
      "AdBoostPossible", AdBoostPossible);
}

void PlanetSceneSystem::Start() {
  // The background stays hidden until PlanetBinding::ShowBackground switches it on.
  if (engine::GameObject* background = Background.get()) background->SetActive(false);
}

void ObjectStripper::describe(engine::Fields& f) { f("ObjectsToStrip", ObjectsToStrip); }

}  // namespace korvel

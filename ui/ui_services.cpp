#include "ui/ui_services.h"

#include <string>

#include "content/content_manager.h"
#include "engine/core/object.h"
#include "engine/ui/sprites.h"
#include "engine/core/scene_manager.h"

namespace korvel::ui {

ColorManager* FindColors() { return engine::FindObjectOfType<ColorManager>(true); }

engine::AudioSource* FindHudAudio() {
  HUDAudioSource* marker = engine::FindObjectOfType<HUDAudioSource>(true);
  return marker != nullptr ? marker->GetComponent<engine::AudioSource>() : nullptr;
}

void BindIconLookup() {
  ContentManager::services.packedImageExists = [](const std::string& path) {
    // While the library draws placeholders it answers every path; a planet's own icon then stands
    // back so the shared one shows, labelled by the building's name rather than the planet's.
    if (engine::Sprites::placeholdersEnabled() && path.find("Planet_") != std::string::npos) return false;
    return engine::Sprites::Exists(path);
  };
}

}  // namespace korvel::ui

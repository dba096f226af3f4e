#include "ui/ui_services.h"

#include "engine/core/object.h"
#include "engine/core/scene_manager.h"

namespace korvel::ui {

ColorManager* FindColors() { return engine::FindObjectOfType<ColorManager>(true); }

engine::AudioSource* FindHudAudio() {
  HUDAudioSource* marker = engine::FindObjectOfType<HUDAudioSource>(true);
  return marker != nullptr ? marker->GetComponent<engine::AudioSource>() : nullptr;
}

}  // namespace korvel::ui

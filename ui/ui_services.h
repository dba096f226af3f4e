// Lookups of the shared interface services a widget needs once: the named colours and the HUD's
// audio source. Widgets cache what they find; a missing service leaves the widget working without
// it (no colouring, no sound).
#pragma once

#include "content/mappers.h"
#include "engine/core/component.h"
#include "engine/world/audio.h"

namespace korvel {

// Marks the HUD's shared audio source in the scene; no state, no behaviour.
class HUDAudioSource : public engine::Component {};

namespace ui {

// The central object's ColorManager, or null.
ColorManager* FindColors();
// The audio source every interface sound plays on (`HUDController::HudAudioSource`), or null.
engine::AudioSource* FindHudAudio();
// Binds the content store's building-icon lookup to the sprite library, so building icons resolve
// instead of falling back to "BuildingIcons/NotFound". Called once at start.
void BindIconLookup();

}  // namespace ui
}  // namespace korvel

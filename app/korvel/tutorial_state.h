// What the korvel executable reads of the tutorial: the --state members `tutorialStep` and
// `tutorial`, and the object a script's "@hint" target stands for.
#pragma once

#include "engine/data/json.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace korvel::app {

// Adds `tutorialStep` (the showing step id or null) and `tutorial` {planet, step, state,
// hintTarget, finished} to the state object.
void AddTutorialState(engine::Json& state);

// The object the showing hint points at, or its OK button while the panel waits for it; null when
// no hint shows.
engine::GameObject* HintTapTarget();

}  // namespace korvel::app

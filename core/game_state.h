// The game state that `korvel --state` prints at exit: the members the simulation can answer
// (planet, loaded, bases with their buildings and slots, wallet, energy, frames, gameSeconds).
// Members whose subsystem is not built are absent.
#pragma once

#include "engine/data/json_core.h"

namespace korvel {

engine::Json DumpGameState();

}  // namespace korvel

// How the desktop view draws the factory: every building by its type (its own footprint, height
// and colour) with its icon and display name on the roof, empty plots with the name of the
// building they hold, items with their resource's icon. Drawing only: no game state changes.
#pragma once

namespace korvel::ui {

// Adds the view's style rules (once; later calls do nothing).
void InstallWorldLook();

}  // namespace korvel::ui

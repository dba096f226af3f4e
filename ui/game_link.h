// The managers and screens that read the central system, the bases and the buildings are built
// when those are part of the game library; until then this folder holds only the widgets that
// need none of them.
#pragma once

#if __has_include("bases/base_controller.h") && __has_include("core/interface_seams.h")
#define KORVEL_UI_HAS_GAME 1
#else
#define KORVEL_UI_HAS_GAME 0
#endif

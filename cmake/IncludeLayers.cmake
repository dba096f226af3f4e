# The layers of korvel_game, bottom up, as cmake/CheckIncludeDirection.cmake enforces them: a file
# may include headers of its own layer and of the layers below it, never of a layer above. Each
# layer lists its files as globs relative to the source root (`*` stays inside one folder, `**`
# crosses folders); a file belongs to the first layer, from the bottom, that names it. core/ holds
# files of three layers, so its files are named one by one; a core/ file named by no layer fails
# the check until it is placed here.
#
# What a lower layer needs of a higher one (the game clock, the anomaly, analytics, the central
# system) it reaches through the game context (core/game_context.h), which the higher layer binds.

set(KORVEL_LAYERS content_save core_context factory events_shop services central)

# The content store and the savegame; registration.h declares every folder's registration
# function, so every layer may include it.
set(KORVEL_LAYER_content_save_TITLE "content and save")
set(KORVEL_LAYER_content_save
  "content/**"
  "save/**"
  "core/registration.*")

# What the lower layers read of the running game: the context and its interfaces, the interface
# seams, the real-time queue, the planet scene's record and the touch camera.
set(KORVEL_LAYER_core_context_TITLE "the core context")
set(KORVEL_LAYER_core_context
  "core/game_context.*"
  "core/interface_seams.h"
  "core/seam_ref.h"
  "core/delayed_event_handler.*"
  "core/planet_scene_system.h"
  "core/pan_zoom_camera.*")

set(KORVEL_LAYER_factory_TITLE "the factory (bases, buildings, logistics)")
set(KORVEL_LAYER_factory
  "bases/**"
  "buildings/**"
  "logistics/**")

set(KORVEL_LAYER_events_shop_TITLE "events and shop")
set(KORVEL_LAYER_events_shop
  "events/**"
  "shop/**")

set(KORVEL_LAYER_services_TITLE "backend, services and boot")
set(KORVEL_LAYER_services
  "backend/**"
  "services/**"
  "boot/**")

# The central system, its role classes and the core files that bind a planet, plus the test
# support that builds the whole game.
set(KORVEL_LAYER_central_TITLE "the central system")
set(KORVEL_LAYER_central
  "core/korvel_system*"
  "core/planet_binding.*"
  "core/base_totals.*"
  "core/save_loop.*"
  "core/offline_trigger.*"
  "core/ad_boost.*"
  "core/quality_levels.*"
  "core/planet_change.*"
  "core/area_progress_manager.*"
  "core/planet_scene_system.cpp"
  "core/game_state.*"
  "core/register_types.cpp"
  "core/testing/**")

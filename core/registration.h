// Registration of the game's component types and named handlers, one function per folder.
// A folder lists its components (r.Add<HUDController>("HUDController")) and handlers
// (ENGINE_REGISTER_HANDLER(r, HUDController, OnShopButton)) in its register_types.cpp; registered
// names are the unqualified component names the scenes use.
#pragma once

#include "engine/core/component_registry.h"

namespace korvel {

// korvel_game: the engine's types, then every simulation folder.
void RegisterGameTypes(engine::ComponentRegistry& r);
// korvel_interface: the game's types, then the interface folders.
void RegisterInterfaceTypes(engine::ComponentRegistry& r);
// Everything into the global registry; the game executable and benchmarks call it once at start.
void RegisterAllTypes();

// The folders of korvel_game.
void RegisterCoreFolderTypes(engine::ComponentRegistry& r);  // core/register_types.cpp
void RegisterContentTypes(engine::ComponentRegistry& r);     // content/register_types.cpp
void RegisterSaveTypes(engine::ComponentRegistry& r);        // save/register_types.cpp
void RegisterBootTypes(engine::ComponentRegistry& r);        // boot/register_types.cpp
void RegisterBackendTypes(engine::ComponentRegistry& r);     // backend/register_types.cpp
void RegisterServicesTypes(engine::ComponentRegistry& r);    // services/register_types.cpp
void RegisterBasesTypes(engine::ComponentRegistry& r);       // bases/register_types.cpp
void RegisterBuildingsTypes(engine::ComponentRegistry& r);   // buildings/register_types.cpp
void RegisterLogisticsTypes(engine::ComponentRegistry& r);   // logistics/register_types.cpp
void RegisterEventsTypes(engine::ComponentRegistry& r);      // events/register_types.cpp
void RegisterShopTypes(engine::ComponentRegistry& r);        // shop/register_types.cpp

// The folders of korvel_interface.
void RegisterUiFolderTypes(engine::ComponentRegistry& r);  // ui/register_types.cpp
void RegisterProgressTypes(engine::ComponentRegistry& r);  // progress/register_types.cpp

}  // namespace korvel

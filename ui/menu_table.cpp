/*
 * Turns pointers to the menu controller's fields into rows of plain function pointers, so menus of
 * different classes can be handled through one row type. Row instantiates the read, make and
 * describe functions for one field and its builder, and MenuRowFor searches the finished rows by
 * building type. The table is a constant, so row pointers handed out stay valid for the whole run.
 */
#include "ui/menu_table.h"

#include "engine/core/object.h"
#include "engine/data/json.h"
#include "ui/menu_controller.h"

namespace korvel {

namespace {

// Left undefined on purpose: a field that is not an engine::Ref member of MenuController matches
// no specialisation and fails to compile.
template <class Member>
struct RefTarget;
template <class C>
struct RefTarget<engine::Ref<C> MenuController::*> {
  using type = C;
};
template <auto Field>
using MenuOf = typename RefTarget<decltype(Field)>::type;

template <auto Field>
BuildingMenu* Read(const MenuController& controller) {
  return (controller.*Field).get();
}

template <auto Field, auto Build>
void Make(engine::GameObject* object, MenuController& controller) {
  auto* menu = object->AddComponent<MenuOf<Field>>();
  // The field is set before the builder runs, so code reached from Build already finds the menu
  // through the controller.
  controller.*Field = menu;
  Build(*menu);
}

template <auto Field>
void Describe(engine::Fields& f, MenuController& controller, std::string_view name) {
  f(name, controller.*Field);
}

// One layout per production kind.
template <BuildingType Kind>
void Production(ProductionBuildingMenu& menu) {
  BuildProductionMenu(menu, Kind);
}

template <auto Field, auto Build>
constexpr MenuRow Row(MenuType type, const char* name, std::optional<BuildingType> opensFor, bool speedButton = false) {
  return {type, name, &Read<Field>, &Make<Field, Build>, &Describe<Field>, opensFor, speedButton};
}

using M = MenuController;
using B = BuildingType;
constexpr bool kSpeedButton = true;

// The field given to Row also decides which component class is created, so field and builder must
// agree on the menu type or the row does not compile.
constexpr MenuRow kRows[] = {
    Row<&M::BuildingHudMenuT1, Production<B::ProductionTier1>>(MenuType::BuildingT1Menu, "BuildingHudMenuT1",
                                                               B::ProductionTier1, kSpeedButton),
    Row<&M::BuildingHudMenuT2, Production<B::ProductionTier2>>(MenuType::BuildingT2Menu, "BuildingHudMenuT2",
                                                               B::ProductionTier2, kSpeedButton),
    Row<&M::HarvesterStationMenu, Production<B::ProductionHarvester>>(
        MenuType::HarvesterStationMenu, "HarvesterStationMenu", B::ProductionHarvester, kSpeedButton),
    Row<&M::BugFarmMenu, Production<B::ProductionBugFarm>>(MenuType::BugFarmMenu, "BugFarmMenu", B::ProductionBugFarm,
                                                           kSpeedButton),
    Row<&M::OilTankMenu, BuildOilTankMenu>(MenuType::OilTank, "OilTankMenu", B::OilTank),
    Row<&M::DroneHangarMenu, BuildDroneHangarMenu>(MenuType::DroneHangar, "DroneHangarMenu", B::DroneHangar),
    Row<&M::QuestMenu, BuildQuestMenu>(MenuType::QuestMenu, "QuestMenu", std::nullopt),
    Row<&M::ConnectorRobotMenu, BuildConnectorRobotMenu>(MenuType::ConnectorRobot, "ConnectorRobotMenu",
                                                         B::ConnectorRobot),
    Row<&M::DomeMenu, BuildDomeMenu>(MenuType::Dome, "DomeMenu", B::Dome),
    Row<&M::SpacecraftMenu, BuildSpacecraftMenu>(MenuType::Spacecraft, "SpacecraftMenu", B::SpaceCraft),
    Row<&M::WarehouseMenu, BuildWarehouseMenu>(MenuType::Storage, "WarehouseMenu", B::Storage),
    Row<&M::PowerPlantMenu, BuildPowerPlantMenu>(MenuType::PowerPlant, "PowerPlantMenu", B::Energy),
};

}  // namespace

std::span<const MenuRow> MenuTable() { return kRows; }

const MenuRow* MenuRowFor(BuildingType type) {
  for (const MenuRow& row : kRows) {
    // A row without a building type never equals one, so the quest menu cannot be returned here.
    // The first match wins, so give each building type to one row only.
    if (row.opensFor == type) return &row;
  }
  return nullptr;
}

}  // namespace korvel

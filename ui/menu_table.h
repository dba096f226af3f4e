// The menu layer as one table: one row per sliding menu the menu controller holds, in the order
// of its fields. A row names the menu's type, its MenuController field (read and written through
// the row), the name that is both that field's scene name and the menu object's name, the builder
// of its screen (ui/<menu>.h), the building type it opens for (none for the quest menu, which
// OpenQuestMenu opens) and whether the speed button slides in with it. The controller opens,
// hides, rests and lists its menus by walking the rows, and the menu layer's builder makes every
// menu the scene leaves empty, so a new menu is one row here and one file pair.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "content/enums.h"

namespace engine {
class Fields;
class GameObject;
}  // namespace engine

namespace korvel {

class BuildingMenu;
class MenuController;

struct MenuRow {
  MenuType type = MenuType::None;
  const char* name = "";
  // The controller's field, or null while it is empty or its menu is gone.
  BuildingMenu* (*menu)(const MenuController& controller) = nullptr;
  // Adds the field's controller to a fresh (inactive) menu object, builds its screen and sets the
  // field.
  void (*make)(engine::GameObject* object, MenuController& controller) = nullptr;
  // Lists the field under `name` for the scene reader and writer.
  void (*describe)(engine::Fields& f, MenuController& controller, std::string_view name) = nullptr;
  std::optional<BuildingType> opensFor;
  bool speedButton = false;
};

std::span<const MenuRow> MenuTable();
// The row of the menu a building of that type opens, or null (no menu: the tap only focuses).
const MenuRow* MenuRowFor(BuildingType type);

}  // namespace korvel

// The popup layer as one table: one row per popup the popup manager holds, in PopupType order.
// A row names the popup's type, its PopupManager field (read and written through the row), the
// name that is both that field's scene name and the popup object's name, and the builder of its
// screen (ui/<popup>.h). The manager puts away, reports, lists and hides its popups by walking
// the rows, and the popup layer's builder makes every popup the scene leaves empty, so a new popup
// is one row here and one file pair.
#pragma once

#include <span>
#include <string_view>

#include "content/enums.h"

namespace engine {
class Fields;
class GameObject;
}  // namespace engine

namespace korvel {

class PopupController;
class PopupManager;

struct PopupRow {
  PopupType type = PopupType::None;
  const char* name = "";
  // The manager's field, or null while it is empty or its popup is gone.
  PopupController* (*popup)(const PopupManager& manager) = nullptr;
  // Adds the field's controller to a fresh popup object, builds its screen, puts the object away
  // and sets the field.
  void (*make)(engine::GameObject* object, PopupManager& manager) = nullptr;
  // Lists the field under `name` for the scene reader and writer.
  void (*describe)(engine::Fields& f, PopupManager& manager, std::string_view name) = nullptr;
  // Opened and closed on its own (the account restore): no backdrop, not counted as showing,
  // left open by CloseAll; it is the current popup only while no other is.
  bool standsApart = false;
};

std::span<const PopupRow> PopupTable();

}  // namespace korvel

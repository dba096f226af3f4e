#include "ui/screen_parts.h"

#include "ui/resource_displays.h"

namespace korvel::screen {

ResourceDisplayController* CostRow(const std::string& name, Transform* parent, glm::vec2 size) {
  GameObject* go = Node(name, parent, {0, 0.5f}, {0, 0.5f}, {0, 0}, size);
  AddImage(go, Color{1, 1, 1, 0.06f}, nullptr, false);
  auto* row = go->AddComponent<ResourceDisplayController>();
  row->Icon = IconAt("Icon", go->transform(), {0, 0.5f}, {0, 0.5f}, {4, 0}, size.y - 8);
  row->AmountText = TextAt("Amount", go->transform(), {1, 0.5f}, {1, 0.5f}, {-8, 0}, {size.x - size.y - 8, size.y}, "0",
                           kSmallFont, Color::White(), engine::TextAnchor::MiddleRight);
  return row;
}

}  // namespace korvel::screen

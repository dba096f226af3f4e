/*
 * Builds two ready-wired pieces of screens: a vertically scrolling list, whose content object is
 * returned for the caller to fill, and a cost row with icon and amount.
 */
#include "ui/screen_parts.h"

#include "engine/ui/layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/scroll_rect.h"
#include "ui/resource_displays.h"

namespace korvel::screen {

GameObject* VerticalScrollContent(GameObject* view, const std::string& contentName, glm::vec2 contentSize,
                                  float spacing, engine::ScrollRect** scroll) {
  view->AddComponent<engine::RectMask2D>();
  auto* rect = view->AddComponent<engine::ScrollRect>();
  rect->SetHorizontal(false);
  rect->SetVertical(true);
  rect->SetMovementType(engine::ScrollMovement::Clamped);
  // The view is both the mask and the viewport, so rows are clipped at the same edges that limit
  // the scrolling.
  rect->SetViewport(engine::GetRectTransform(view));
  GameObject* content = Node(contentName, view->transform(), {0, 1}, {0, 1}, {0, 0}, contentSize);
  content->AddComponent<engine::VerticalLayoutGroup>()->SetSpacing(spacing);
  // The content's height follows its rows, so the scroll range grows as rows are added.
  content->AddComponent<engine::ContentSizeFitter>()->SetVerticalFit(engine::FitMode::PreferredSize);
  rect->SetContent(engine::GetRectTransform(content));
  if (scroll != nullptr) *scroll = rect;
  return content;
}

ResourceDisplayController* CostRow(const std::string& name, Transform* parent, glm::vec2 size) {
  GameObject* go = Node(name, parent, {0, 0.5f}, {0, 0.5f}, {0, 0}, size);
  AddImage(go, Color{1, 1, 1, 0.06f}, nullptr, false);
  auto* row = go->AddComponent<ResourceDisplayController>();
  row->Icon = IconAt("Icon", go->transform(), {0, 0.5f}, {0, 0.5f}, {4, 0}, size.y - 8);
  // In a row of 200 by 40 the icon is 32 wide and the amount gets 200 - 40 - 8 = 152, which leaves
  // room for both.
  row->AmountText = TextAt("Amount", go->transform(), {1, 0.5f}, {1, 0.5f}, {-8, 0}, {size.x - size.y - 8, size.y}, "0",
                           kSmallFont, Color::White(), engine::TextAnchor::MiddleRight);
  return row;
}

}  // namespace korvel::screen

// Pieces the interface's screen builders share: positioned nodes, images, texts, standard
// buttons, cost rows and the parts every popup and menu starts from, with placeholder art, in the
// overlay canvas's units.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/korvel_standard_button.h"

namespace engine {
class ScrollRect;
}  // namespace engine

namespace korvel {
class ResourceDisplayController;
}  // namespace korvel

namespace korvel::screen {

using engine::Color;
using engine::GameObject;
using engine::Transform;

inline constexpr Color kPanel{0.043f, 0.09f, 0.141f, 1.0f};   // KorvelBackground: panels hide the world behind
inline constexpr Color kButton{0.114f, 0.361f, 0.62f, 1.0f};  // KorvelBlueDark
inline constexpr Color kBadge{1.0f, 0.294f, 0.294f, 1.0f};    // WarningRed
inline constexpr Color kGold{1.0f, 0.788f, 0.251f, 1.0f};     // UIGold
inline constexpr Color kTrack{1, 1, 1, 0.12f};                // behind bars and fills
inline constexpr Color kDim{0.75f, 0.8f, 0.88f, 1.0f};        // labels beside values
inline constexpr int kFont = 30;
inline constexpr int kSmallFont = 24;
inline constexpr int kTinyFont = 20;

inline GameObject* Node(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                        glm::vec2 size) {
  GameObject* go = engine::CreateUiObject(name, parent);
  engine::RectTransform* rt = go->GetComponent<engine::RectTransform>();
  rt->SetAnchors(anchor, anchor);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return go;
}

// Makes `view` a vertical scroll view clipped to its rectangle and returns its content: a column
// `contentName` (starting at `contentSize`) whose rows stand `spacing` apart and which grows with
// them from the top. The scroll rect goes to `scroll` when given.
GameObject* VerticalScrollContent(GameObject* view, const std::string& contentName, glm::vec2 contentSize,
                                  float spacing, engine::ScrollRect** scroll = nullptr);

// A child filling its parent.
inline GameObject* Fill(const std::string& name, Transform* parent) {
  GameObject* go = engine::CreateUiObject(name, parent);
  go->GetComponent<engine::RectTransform>()->StretchToParent();
  return go;
}

inline engine::Image* AddImage(GameObject* go, Color color, const char* sprite = nullptr, bool hits = true) {
  auto* img = go->AddComponent<engine::Image>();
  img->SetColor(color);
  if (sprite != nullptr) img->SetSprite(std::string_view(sprite));
  img->SetRaycastTarget(hits);
  return img;
}

inline engine::Text* AddText(GameObject* go, const std::string& text, int size, Color color = Color::White(),
                             engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
  auto* t = go->AddComponent<engine::Text>();
  t->SetText(text);
  t->SetFontSize(size);
  t->SetColor(color);
  t->SetAlignment(align);
  t->SetRaycastTarget(false);
  return t;
}

inline engine::Text* Label(const std::string& name, Transform* parent, const std::string& text, int size,
                           Color color = Color::White()) {
  return AddText(Fill(name, parent), text, size, color);
}

// A standard button with a panel, an optional icon and a label, bound to a handler.
inline KorvelStandardButton* StandardButton(const std::string& name, Transform* parent, glm::vec2 anchor,
                                            glm::vec2 pivot, glm::vec2 pos, glm::vec2 size, const std::string& label,
                                            engine::Component* target, const char* handler,
                                            const char* icon = nullptr) {
  GameObject* go = Node(name, parent, anchor, pivot, pos, size);
  engine::Image* panel = AddImage(go, kButton);
  auto* button = go->AddComponent<engine::Button>();
  button->SetTargetGraphic(panel);
  if (target != nullptr && handler != nullptr) engine::BindClick(button, target, handler);
  auto* std = go->AddComponent<KorvelStandardButton>();
  std->BackgroundPanel = panel;
  std->EventID = name;
  std->colorScheme = ColorScheme::Light;
  if (icon != nullptr) {
    GameObject* i = Node("Icon", go->transform(), {0.0f, 0.5f}, {0.0f, 0.5f}, {10, 0}, {size.y - 20, size.y - 20});
    std->Icon = AddImage(i, Color::White(), icon, false);
  }
  engine::Text* text = Label("Label", go->transform(), label, kFont, kGold);
  std->Label = text;
  return std;
}

// A red counter badge at the top-right corner of its parent.
inline GameObject* Badge(const std::string& name, Transform* parent, engine::Ref<engine::Text>* amount,
                         const std::string& text = "0") {
  GameObject* go = Node(name, parent, {1, 1}, {0.5f, 0.5f}, {-6, -6}, {44, 44});
  AddImage(go, kBadge, "UI/Badge", false);
  engine::Text* t = Label(name + "Text", go->transform(), text, kSmallFont);
  if (amount != nullptr) *amount = t;
  go->SetActive(false);
  return go;
}

inline engine::Text* TextAt(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot,
                            glm::vec2 pos, glm::vec2 size, const std::string& text, int font,
                            Color color = Color::White(), engine::TextAnchor align = engine::TextAnchor::MiddleLeft) {
  return AddText(Node(name, parent, anchor, pivot, pos, size), text, font, color, align);
}

inline engine::Image* IconAt(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot,
                             glm::vec2 pos, float size, const char* sprite = nullptr) {
  return AddImage(Node(name, parent, anchor, pivot, pos, {size, size}), Color::White(), sprite, false);
}

// A standard button with the small font, shown.
inline KorvelStandardButton* SmallButton(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot,
                                         glm::vec2 pos, glm::vec2 size, const std::string& label,
                                         engine::Component* target, const char* handler) {
  KorvelStandardButton* b = StandardButton(name, parent, anchor, pivot, pos, size, label, target, handler);
  if (engine::Text* t = b->Label.get()) t->SetFontSize(kSmallFont);
  b->SetActive(true);
  return b;
}

// An icon-and-amount cost row.
ResourceDisplayController* CostRow(const std::string& name, Transform* parent, glm::vec2 size);

// ---- popups and menus -------------------------------------------------------------------------

// A popup's title along its top edge.
inline engine::Text* PopupTitle(Transform* popup, const std::string& title) {
  return AddText(Node("Title", popup, {0.5f, 1}, {0.5f, 1}, {0, -20}, {900, 80}), title, 44, kGold);
}

// A popup's close button along its bottom edge, shown and not yet bound.
inline KorvelStandardButton* PopupCloseButton(Transform* popup) {
  KorvelStandardButton* close =
      StandardButton("CloseButton", popup, {0.5f, 0}, {0.5f, 0}, {0, 30}, {320, 100}, "OK", nullptr, nullptr);
  close->SetActive(true);
  return close;
}

// A menu's title along its top edge.
inline engine::Text* MenuTitle(Transform* menu, const std::string& title) {
  return AddText(Node("Title", menu, {0.5f, 1}, {0.5f, 1}, {0, -20}, {560, 70}), title, 40, kGold);
}

}  // namespace korvel::screen

// Builder pieces the smaller building menus share (drone hangar, power plant, warehouse, oil tank,
// connector robot, research): the panel's size, a bar with a time text, the embedded upgrade
// section and the two cycle arrows, all in the overlay canvas's units.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/world/color.h"

namespace korvel {

class KorvelStandardButton;
class ProgressBarController;
class UpgradePanelUpdater;

namespace screen {

inline constexpr float kMenuWidth = 620;
inline constexpr float kMenuInner = kMenuWidth - 32;
// Menus fit between the HUD's resource line and its bottom buttons on a 1080-unit tall canvas
// (a 1280 x 720 window).
inline constexpr float kMenuMaxHeight = 820;
inline constexpr engine::Color kMenuFill{0.35f, 0.8f, 0.45f, 1.0f};

// Sizes the menu's panel, makes it opaque and hides the layer's placeholder title.
void PrepareMenuPanel(engine::GameObject* panel, float height);

// A dim track with a filled image over it and, optionally, a time text on top.
ProgressBarController* MenuBar(const std::string& name, engine::Transform* parent, glm::vec2 anchor, glm::vec2 pivot,
                               glm::vec2 pos, glm::vec2 size, bool timeText, engine::Color fill = kMenuFill);

// The upgrade section (costs, level, next milestone or energy gain, button bound to the panel's
// BuyUpgrade), 200 units tall, placed at `pos` under its top-left corner.
UpgradePanelUpdater* UpgradeSection(engine::Transform* parent, glm::vec2 pos, float width);

// The two cycle arrows in the menu's top-right corner, bound to OnCyclePrevious / OnCycleNext of
// `target`; returns the group, hidden.
engine::GameObject* CycleArrows(engine::Transform* menu, engine::Component* target, KorvelStandardButton** previous,
                                KorvelStandardButton** next);

}  // namespace screen

namespace ui {

// The place the cycle arrows go to from `index` in a list of `count`: the next (after the last
// the first) or the previous (before the first the last). A shown building missing from the list
// (index -1 or outside it) goes to the first going forward and to the last going back; an empty
// list gives -1.
int CycleTarget(int index, size_t count, bool forward);

}  // namespace ui
}  // namespace korvel

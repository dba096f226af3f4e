#pragma once
// How the desktop view draws scene objects.
//
// The view looks at the world through the main camera (straight down from above the origin when
// there is none) and draws, far to near: a ground grid, each active object with a Renderer or a
// collider as the top face of its world bounds (spheres as discs) filled with its kind's colour
// and labelled with its name when it is large enough on screen, objects under 1.2 units as small
// squares (items on belts), and splines and line renderers as lines. The kind's colour comes from
// the object's name without trailing numbers ("Drill (2)" and "Drill (3)" share one).
//
// Game code refines this with style rules: the first rule that returns true decides, e.g. items
// coloured by their resource, buildings by their type.

#include <functional>
#include <string>

#include "engine/world/color.h"

namespace engine {
class GameObject;
}

namespace engine::render {

struct ShapeStyle {
  enum class Shape { Box, Disc, Square, Hidden };
  Shape shape = Shape::Box;
  Color color{0.6f, 0.6f, 0.6f, 1.0f};
  std::string label;       // "" = no label
  float squarePixels = 6;  // for Square
};

using StyleRule = std::function<bool(const GameObject& object, ShapeStyle& style)>;

// Rules run in the order added; returns an id for RemoveStyleRule.
int AddStyleRule(StyleRule rule);
void RemoveStyleRule(int id);
void ClearStyleRules();

// The style the view uses for an object (rules first, then the defaults above). `small` says
// whether its bounds are under the item size.
ShapeStyle StyleFor(const GameObject& object, bool small);
// Colour of a kind name (stable, from the name).
Color KindColor(const std::string& kind);
// "Drill (2)" -> "Drill", "Gem_12" -> "Gem".
std::string KindOf(const std::string& objectName);

}  // namespace engine::render

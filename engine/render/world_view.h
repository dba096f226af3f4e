#pragma once
// How the desktop view draws scene objects.
//
// The view looks at the world through the main camera (straight down from above the origin when
// there is none) and draws, far to near, each active object with a Renderer or a collider: the
// ground as its own area with a grid, solid objects as extruded footprints (the bounds' rectangle
// or a regular polygon inside it) with their icon and label on top, objects under 1.2 units as
// small icons or squares (items on belts), splines as belt tracks with moving chevrons, and line
// renderers as lines. Only what reaches the screen is drawn, and every shape is clipped to the
// screen before it is filled. A labelled building's parts beside its body (its siblings) that
// have left the pose they were first drawn in show as turning or sliding crosses on its roof, and
// its playing particle effects as rising puffs: working buildings move, idle ones stay still.
//
// Looks come first from the renderer's material name: "Ground/..." is the ground, "Backgrounds/..."
// is not drawn, "Parts/..." (a building's moving part) shows only as its building's moving mark,
// "Effects/..." a translucent veil, "Buildings/K" a footprint with the packed image
// "BuildingIcons/K" in that image's colour, "Items/R" and "Sites/R" the image "ResIcons/R", "Slots/..."
// an empty plot. Without a material the kind's colour comes from the object's name without
// trailing numbers ("Drill (2)" and "Drill (3)" share one).
//
// Game code refines this with style rules: the first rule that returns true decides, e.g.
// buildings drawn by their type and labelled with their display name.

#include <functional>
#include <string>

#include "engine/world/color.h"

namespace engine {
class GameObject;
}

namespace engine::render {

struct ShapeStyle {
  enum class Shape {
    Box,     // extruded footprint
    Disc,    // round footprint
    Square,  // a small screen-sized mark (items): the icon when set, else a square
    Hidden,
    Ground,  // the planet's area: filled, with a grid
    Plot,    // an empty building plot: a dashed outline on a faint fill
    Veil,    // translucent cover (fog)
  };
  Shape shape = Shape::Box;
  Color color{0.6f, 0.6f, 0.6f, 1.0f};
  std::string label;       // "" = no label
  float squarePixels = 6;  // for Square: the least size on screen
  float worldSize = 0;     // for Square: its size in world units (grows with the zoom), 0 = pixels only
  std::string icon;        // packed image drawn on the top face ("" = none)
  int sides = 0;           // Box: 0 = the bounds' rectangle, 3 or more = a regular polygon
  float angleDegrees = 0;  // the polygon's turn about the up axis
  float footprint = 1.0f;  // scale of the footprint inside the bounds
  float height = -1.0f;    // Box and Disc: top above the bounds' bottom (< 0: the bounds' height)
  std::string tag;         // a short second label under the first (a price, a level)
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
// The look a material name gives (the defaults above); false when it names no known folder.
bool StyleFromMaterial(const std::string& material, bool small, ShapeStyle& style);

}  // namespace engine::render

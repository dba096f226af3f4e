#pragma once
// Packed images by path ("ResIcons/IronOre", "MapBackgroundImages/Planet_02").
//
// The game ships no art. A path resolves, in this order, to an image added with Add, a picture the
// texture library loads, or a placeholder drawn at first use from the path: a coloured shape
// (colour from the path, shape from its folder) with a short label made of the name's capitals
// and digits ("IO" for IronOre). Results are cached per path. A path that resolves to nothing
// gives a null sprite: screens show no picture then, nothing fails.
//
// Which paths exist: any well-formed one ("Folder/Name", no empty parts, no "." or ".." parts)
// while placeholders are on (the default); with a list of known paths installed, only those and
// the added ones.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/world/texture.h"

namespace engine {

class Sprites {
 public:
  static std::shared_ptr<Sprite> Load(std::string_view path);
  static bool Exists(std::string_view path);
  static void Add(std::string path, std::shared_ptr<Sprite> sprite);
  static void SetPlaceholdersEnabled(bool enabled);
  static bool placeholdersEnabled();
  // Empty = every well-formed path.
  static void SetKnownPaths(std::vector<std::string> paths);
  // Forgets added images, the cache and the known paths; placeholders back on.
  static void Clear();
};

bool IsWellFormedImagePath(std::string_view path);
// A colour that stays the same for a name: its hash picks the hue (placeholders, the desktop
// view's object kinds).
Color ColorFromName(std::string_view name, float saturation, float value);
// The label a placeholder shows: capitals and digits of the last part, at most three ("IO").
std::string PlaceholderLabel(std::string_view path);
// The placeholder picture of a path. Icons are 64 x 64; map backgrounds and fog 256 x 256, opaque.
std::shared_ptr<Texture2D> MakePlaceholderTexture(std::string_view path);
// Lets the texture library answer every well-formed path with its placeholder (fog, minimap).
void InstallPlaceholderTextureLoader();

}  // namespace engine

#pragma once
// Packed images from a folder of PNG files (data/images, written by tools/icons/make_icons.py).
//
// The folder's manifest.json lists every image path ("ResIcons/IronOre") with its file, size and
// colour; several paths may share one file (every tutorial step shows the generic hint picture).
// Installing the folder makes the texture library answer the listed paths: decoded by the given
// decoder (the window's PNG reader), or, without one (builds without the window libraries), as a
// texture of the listed size filled with the listed colour, so headless screens still know each
// picture's size. Paths the manifest does not list keep their drawn placeholder.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/world/color.h"

namespace engine {

class Texture2D;

struct PackedImageInfo {
  std::string file;  // relative to the folder
  int width = 0;
  int height = 0;
  Color color;  // the picture's main colour (its badge)
};

using PngDecoder = std::function<std::shared_ptr<Texture2D>(const std::string& file)>;

// Reads `folder`/manifest.json and installs the texture loader; returns how many paths it lists
// (0 and one error line when the manifest is missing or malformed; the placeholders stay).
int InstallImageFolder(const std::string& folder, PngDecoder decode);
// The listed entry of a path, or null (nothing installed, or not listed).
const PackedImageInfo* FindPackedImage(std::string_view path);
// Forgets the installed folder (tests).
void ClearImageFolder();

}  // namespace engine

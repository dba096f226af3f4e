/*
 * Reads a folder's manifest into one shared table and answers texture requests from it.
 * InstallImageFolder replaces that table and hands LoadListed to the texture library, which then
 * decodes a listed file, fills a plain texture, or falls back to a placeholder.
 */
#include "engine/ui/image_folder.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/log.h"
#include "engine/data/json_core.h"
#include "engine/ui/sprites.h"
#include "engine/world/texture.h"

namespace engine {

namespace {

struct Folder {
  std::string root;
  PngDecoder decode;
  // std::less<> lets find take a string_view without building a string.
  std::map<std::string, PackedImageInfo, std::less<>> images;
};

Folder& F() {
  static Folder f;
  return f;
}

std::shared_ptr<Texture2D> Solid(const PackedImageInfo& info, std::string_view path) {
  auto t = std::make_shared<Texture2D>(info.width, info.height, TextureFormat::RGBA32);
  t->SetName(std::string(path));
  // Both sides are widened before multiplying, so large sizes do not overflow int.
  std::vector<Color32> px(static_cast<size_t>(info.width) * static_cast<size_t>(info.height),
                          Color32::FromColor(info.color));
  t->SetPixels32(px);
  t->Apply();
  return t;
}

std::shared_ptr<Texture2D> LoadListed(std::string_view path) {
  Folder& f = F();
  auto it = f.images.find(path);
  if (it == f.images.end()) {
    // An unlisted path gives null when placeholders are off or the path is malformed.
    if (!Sprites::placeholdersEnabled() || !IsWellFormedImagePath(path)) return nullptr;
    return MakePlaceholderTexture(path);
  }
  const PackedImageInfo& info = it->second;
  if (f.decode) {
    if (std::shared_ptr<Texture2D> t = f.decode(f.root + "/" + info.file)) {
      t->SetName(std::string(path));
      return t;
    }
    // A failed decode is logged and then treated like a missing decoder: the caller still gets a
    // texture of the listed size.
    Log::Error("packed image not readable: " + f.root + "/" + info.file);
  }
  return Solid(info, path);
}

}  // namespace

int InstallImageFolder(const std::string& folder, PngDecoder decode) {
  std::ifstream in(folder + "/manifest.json");
  if (!in) {
    Log::Error("packed images: no manifest in " + folder);
    return 0;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The false argument turns parse exceptions off; bad text yields a discarded value, tested next.
  Json manifest = Json::parse(text.str(), nullptr, false);
  if (manifest.is_discarded() || !manifest.contains("images") || !manifest["images"].is_object()) {
    Log::Error("packed images: malformed manifest in " + folder);
    return 0;
  }
  // Filled apart from the shared table, so the early returns above leave an earlier installation
  // in place.
  Folder f;
  f.root = folder;
  f.decode = std::move(decode);
  for (const auto& [path, entry] : manifest["images"].items()) {
    if (!entry.is_object()) continue;
    PackedImageInfo info;
    info.file = entry.value("file", std::string());
    info.width = entry.value("width", 0);
    info.height = entry.value("height", 0);
    if (!ParseHexColor(entry.value("color", std::string()), info.color)) info.color = Color::White();
    // Absent fields took defaults that fail here, so an entry without a width is skipped. A bad
    // colour only becomes white.
    if (info.file.empty() || info.width <= 0 || info.height <= 0 || !IsWellFormedImagePath(path)) continue;
    f.images.emplace(path, std::move(info));
  }
  F() = std::move(f);
  TextureLibrary::Clear();
  TextureLibrary::SetLoader(LoadListed);
  return static_cast<int>(F().images.size());
}

// The pointer is good until the next install or clear, which destroys the map's entries.
const PackedImageInfo* FindPackedImage(std::string_view path) {
  const auto& images = F().images;
  auto it = images.find(path);
  return it == images.end() ? nullptr : &it->second;
}

void ClearImageFolder() { F() = Folder{}; }

}  // namespace engine

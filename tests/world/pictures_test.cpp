// Checks of the packed images (data/images, written by tools/icons/make_icons.py): they are not
// stale against their mapping, every resource and building kind has a picture of its own icon and
// colour, and the image folder hands them to the sprite library (sized and coloured even where no
// PNG decoder is installed).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "content/enums.h"
#include "engine/data/enum_traits.h"
#include "engine/ui/image_folder.h"
#include "engine/ui/sprites.h"
#include "engine/world/texture.h"

namespace korvel {
namespace {

const std::string kImages = std::string(KORVEL_SOURCE_DIR) + "/data/images";

nlohmann::json Manifest() {
  std::ifstream in(kImages + "/manifest.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str(), nullptr, false);
}

// Compares recorded hashes only, so it needs neither npm nor rsvg-convert.
TEST(PicturesTest, ImagesAreNotStaleAgainstTheirMapping) {
  const std::string command = "python3 '" + std::string(KORVEL_SOURCE_DIR) + "/tools/icons/make_icons.py' --check 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

template <typename E>
void ExpectOwnPictures(const nlohmann::json& images, const std::string& folder) {
  std::map<std::string, std::string> iconOwner, colourOwner;
  for (const auto& [value, valueName] : engine::EnumTraits<E>::entries) {
    const std::string name(valueName);
    if (name == "None") continue;
    const std::string path = folder + "/" + name;
    ASSERT_TRUE(images.contains(path)) << path << " has no picture";
    const auto& e = images[path];
    EXPECT_TRUE(std::ifstream(kImages + "/" + e["file"].get<std::string>()).good()) << path;
    const std::string icon = e["icon"], colour = e["color"];
    EXPECT_TRUE(iconOwner.emplace(icon, name).second) << name << " shares " << icon << " with " << iconOwner[icon];
    EXPECT_TRUE(colourOwner.emplace(colour, name).second)
        << name << " shares " << colour << " with " << colourOwner[colour];
  }
}

TEST(PicturesTest, EveryResourceAndBuildingKindHasItsOwnIconAndColour) {
  const nlohmann::json manifest = Manifest();
  ASSERT_FALSE(manifest.is_discarded());
  const auto& images = manifest["images"];
  ExpectOwnPictures<ResourceType>(images, "ResIcons");
  ExpectOwnPictures<BuildingId>(images, "BuildingIcons");
  for (const char* path : {"BuildingIcons/NotFound", "FOW/fullclouds", "MapBackgroundImages/Planet_01",
                           "MapBackgroundImages/Planet_02", "MapBackgroundImages/Planet_03",
                           "TutorialHints/T01_OreDriller", "DroneDestinations/P1_First", "DroneDestinations/0"}) {
    EXPECT_TRUE(images.contains(path)) << path;
  }
}

TEST(PicturesTest, TheFolderGivesListedPathsTheirSizeAndColourWithoutADecoder) {
  engine::Sprites::Clear();
  ASSERT_GT(engine::InstallImageFolder(kImages, nullptr), 100);
  const engine::PackedImageInfo* info = engine::FindPackedImage("ResIcons/IronOre");
  ASSERT_NE(info, nullptr);
  std::shared_ptr<engine::Sprite> icon = engine::Sprites::Load("ResIcons/IronOre");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->texture()->width(), info->width);
  EXPECT_EQ(icon->texture()->height(), info->height);
  const engine::Color c = icon->texture()->GetPixel(info->width / 2, info->height / 2);
  EXPECT_NEAR(c.r, info->color.r, 0.01f);
  // An unlisted path keeps its drawn placeholder; a malformed one stays empty.
  EXPECT_EQ(engine::FindPackedImage("UI/NeverPacked"), nullptr);
  EXPECT_NE(engine::Sprites::Load("UI/NeverPacked"), nullptr);
  EXPECT_EQ(engine::Sprites::Load("../ResIcons/IronOre"), nullptr);
  // A missing folder installs nothing.
  EXPECT_EQ(engine::InstallImageFolder(kImages + "/missing", nullptr), 0);
  engine::ClearImageFolder();
  engine::TextureLibrary::SetLoader(nullptr);
  engine::TextureLibrary::Clear();
  engine::Sprites::Clear();
}

}  // namespace
}  // namespace korvel

// Packed images by path: placeholders, missing images and the known-path list.
#include <gtest/gtest.h>

#include "engine/ui/graphic.h"
#include "engine/ui/sprites.h"
#include "engine/world/texture.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Sprites;

// The sprite and texture stores are static, so whatever a test loads or installs would still be
// there for the next one. The clean-up sits in the destructor because it has to happen even when
// an ASSERT ends a test early.
class SpritesTest : public engine::testing::UiFixture {
 protected:
  ~SpritesTest() override {
    engine::TextureLibrary::SetLoader(nullptr);
    engine::TextureLibrary::Clear();
    Sprites::Clear();
  }
};

TEST_F(SpritesTest, PathsAreCheckedBeforeAnythingIsDrawn) {
  const struct {
    const char* path;
    bool ok;
  } cases[] = {{"ResIcons/IronOre", true},
               {"MapBackgroundImages/Planet_02", true},
               {"A/B/C", true},
               {"", false},
               {"IronOre", false},
               {"ResIcons/", false},
               {"/ResIcons/IronOre", false},
               {"ResIcons//IronOre", false},
               {"../secret/key", false},
               {"ResIcons/../x", false},
               {"ResIcons\\IronOre", false}};
  // No known-path list is set here, so Exists gives the same answer as the format check. The
  // accepted cases have at least two non-empty parts joined by forward slashes.
  for (const auto& c : cases) {
    EXPECT_EQ(engine::IsWellFormedImagePath(c.path), c.ok) << c.path;
    EXPECT_EQ(Sprites::Exists(c.path), c.ok) << c.path;
  }
}

TEST_F(SpritesTest, PlaceholdersShowAShortLabelAndAShapeByFolder) {
  const struct {
    const char* path;
    const char* label;
  } labels[] = {{"ResIcons/IronOre", "IO"},
                {"MapBackgroundImages/Planet_02", "P02"},
                {"FOW/fullclouds", "F"},
                {"DroneDestinations/P1_First", "P1F"}};
  // The label comes from the last part of the path alone: capitals and digits are kept, as in
  // Planet_02 to P02, and an all-lowercase name gives its first letter as a capital.
  for (const auto& l : labels) EXPECT_EQ(engine::PlaceholderLabel(l.path), l.label);

  auto icon = Sprites::Load("ResIcons/IronOre");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(Sprites::Load("ResIcons/IronOre"), icon) << "one sprite per path";
  EXPECT_EQ(icon->texture()->width(), 64);
  EXPECT_EQ(icon->texture()->GetPixel32(0, 0).a, 0) << "a resource icon is a disc on a clear ground";
  // This pixel is 8 in from the left edge at half height, inside the disc. The Copper check below
  // reads the same spot, so only the colour can differ.
  EXPECT_EQ(icon->texture()->GetPixel32(8, 32).a, 255);
  EXPECT_NE(Sprites::Load("ResIcons/Copper")->texture()->GetPixel32(8, 32), icon->texture()->GetPixel32(8, 32))
      << "each path gets its own colour";

  auto fog = Sprites::Load("FOW/fullclouds");
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->texture()->width(), 256);
  // Two opposite corners and the middle are opaque: fog fills its whole square, unlike the disc.
  for (auto [x, y] : {std::pair{0, 0}, {255, 255}, {128, 128}}) EXPECT_EQ(fog->texture()->GetPixel32(x, y).a, 255);
}

TEST_F(SpritesTest, AMissingImageIsANullSpriteNeverAFailure) {
  engine::Image* image = Panel("Icon", {32, 32});
  EXPECT_FALSE(image->SetSprite("not a path"));
  EXPECT_EQ(image->sprite(), nullptr);

  // The list narrows what exists: Unobtainium is well formed but not listed, so it is refused.
  Sprites::SetKnownPaths({"ResIcons/IronOre"});
  EXPECT_TRUE(Sprites::Exists("ResIcons/IronOre"));
  EXPECT_FALSE(Sprites::Exists("ResIcons/Unobtainium"));
  Sprites::SetKnownPaths({});

  // With placeholders off, a well-formed path that has no image fails as well.
  Sprites::SetPlaceholdersEnabled(false);
  EXPECT_FALSE(image->SetSprite("ResIcons/IronOre"));
  auto own = engine::Sprite::Create(std::make_shared<engine::Texture2D>(8, 8), engine::Rect{0, 0, 8, 8});
  // The same path failed just above, so an earlier miss must not stop an image added later from
  // being found.
  Sprites::Add("ResIcons/IronOre", own);
  EXPECT_TRUE(image->SetSprite("ResIcons/IronOre"));
  EXPECT_EQ(image->sprite(), own) << "an added image wins";
  EXPECT_EQ(image->spritePath(), "ResIcons/IronOre");
  image->SetSprite(nullptr);
  EXPECT_EQ(image->sprite(), nullptr);
  EXPECT_EQ(image->spritePath(), "");
}

TEST_F(SpritesTest, TheTextureLibraryCanAnswerWithPlaceholders) {
  // With no loader the answer is null, and that miss must not stick, because the same path has to
  // load once the loader is installed.
  EXPECT_EQ(engine::TextureLibrary::Load("FOW/fullclouds"), nullptr);
  engine::InstallPlaceholderTextureLoader();
  auto fog = engine::TextureLibrary::Load("FOW/fullclouds");
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->width(), 256);
  EXPECT_EQ(engine::TextureLibrary::Load("../etc/passwd"), nullptr);
}

}  // namespace

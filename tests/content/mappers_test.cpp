/*
 * Checks the components that turn scene data into lookups: named colours, colours by rarity, icons
 * by artifact and item templates by resource. Most tests fill a mapper from JSON text through the
 * engine's reader and then query it; the resource test assigns the lists directly. The lists are
 * parallel, so a key's position selects its value, and the tests cover lists of unequal length and
 * repeated keys.
 */
#include "content/mappers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/json.h"

namespace korvel {
namespace {

TEST(MappersTest, ColoursReadFromSceneFields) {
  ColorManager colors;
  std::string error;
  ASSERT_TRUE(engine::ReadJsonText(R"({
        "Action": "#FF8000",
        "WarningRed": "#ff000080",
        "GoodGreen": [0, 0.5, 0],
        "GemPink": {"r": 1, "b": 0.5, "g": 0.25, "a": 0.75}
    })",
                                   colors, &error))
      << error;
  // The hex digits are red, green, blue and an optional alpha: 80 is 128, so the channel is 128 /
  // 255, and a missing alpha gives 1.
  EXPECT_EQ(colors.Action, engine::Color(1, 128 / 255.0f, 0, 1));
  EXPECT_EQ(colors.WarningRed, engine::Color(1, 0, 0, 128 / 255.0f));
  EXPECT_EQ(colors.GoodGreen, engine::Color(0, 0.5f, 0, 1));
  // The object form goes by key and not by order: b stands before g in the text, yet 0.25 lands in
  // green.
  EXPECT_EQ(colors.GemPink, engine::Color(1, 0.25f, 0.5f, 0.75f));
  EXPECT_EQ(colors.NormalText, engine::Color::White());  // absent keeps the default

  // Written back as objects, and read again to the same colours.
  ColorManager again;
  ASSERT_TRUE(engine::ReadJson(engine::WriteJson(colors), again));
  EXPECT_EQ(again.Action, colors.Action);
  EXPECT_EQ(again.GemPink, colors.GemPink);
}

TEST(MappersTest, BadColoursFailNamingTheField) {
  // One bad value of each kind: five hex digits, non-hex digits, an array of two numbers, and a
  // boolean.
  for (const char* text :
       {R"({"UIGold": "#12345"})", R"({"UIGold": "#GG0000"})", R"({"UIGold": [1, 2]})", R"({"UIGold": true})"}) {
    ColorManager colors;
    std::string error;
    EXPECT_FALSE(engine::ReadJsonText(text, colors, &error)) << text;
    EXPECT_NE(error.find("UIGold"), std::string::npos) << error;
  }
}

TEST(MappersTest, RarityColoursIndexedByRarityNumber) {
  ArtifactColorRarityMapper mapper;
  ASSERT_TRUE(engine::ReadJsonText(R"({"ArtifactColors": ["#000000", "#FF0000", "#00FF00"]})", mapper));
  // The rarity's number is the list index. Special reads the third entry, and Legendary lies past
  // the three entries, so it gets white.
  EXPECT_EQ(mapper.GetColor(ArtifactRarity::Common), engine::Color(0, 0, 0, 1));
  EXPECT_EQ(mapper.GetColor(ArtifactRarity::Special), engine::Color(0, 1, 0, 1));
  EXPECT_EQ(mapper.GetColor(ArtifactRarity::Legendary), engine::Color::White());
}

TEST(MappersTest, ArtifactIconsMappedWhenTheComponentStarts) {
  engine::Runtime runtime;
  auto* mapper = engine::GameObject::Create("Central")->AddComponent<ArtifactImageMapper>();
  ASSERT_TRUE(engine::ReadJsonText(R"({
        "ArtifactMappingID": ["FactoryValue", "OilJackEfficiency", "FactoryValue", "P3BugValue"],
        "ArtifactMappingImage": ["Icons/factory", "Icons/oil", "Icons/other"]
    })",
                                   *mapper));
  // Reading the fields does not build the map. It is still empty here and is filled by the first
  // step of the runtime.
  EXPECT_TRUE(mapper->GetAllArtifactImages().empty());
  runtime.Step(0.016f);
  // FactoryValue is listed at positions 0 and 2; the first one wins, so "Icons/other" is not used.
  EXPECT_EQ(mapper->GetArtifactImage(ArtifactId::FactoryValue), "Icons/factory");
  EXPECT_EQ(mapper->GetArtifactImage(ArtifactId::OilJackEfficiency), "Icons/oil");
  EXPECT_EQ(mapper->GetArtifactImage(ArtifactId::P3BugValue), "");  // no icon entry
  EXPECT_EQ(mapper->GetAllArtifactImages().size(), 2u);
}

TEST(MappersTest, ResourceItemsByFirstMappedPosition) {
  const engine::Template ore = engine::Template::FromJson(engine::Json::parse(R"({"name":"Ore"})"), "Ore");
  const engine::Template oreBoosted =
      engine::Template::FromJson(engine::Json::parse(R"({"name":"OreBoosted"})"), "OreBoosted");
  const engine::Template gem = engine::Template::FromJson(engine::Json::parse(R"({"name":"Gem"})"), "Gem");
  const engine::Template other = engine::Template::FromJson(engine::Json::parse(R"({"name":"Other"})"), "Other");
  ResourcePrefabMapper mapper;
  // IronOre stands at positions 0 and 2 and resolves to position 0, so the result is ore and not
  // other. Premium is at position 1, past the end of the one-entry boosted list, which gives null.
  mapper.MappedResources = {ResourceType::IronOre, ResourceType::Premium, ResourceType::IronOre};
  mapper.ResourcePrefabs = {ore, gem, other};
  mapper.BoostedResourcePrefabs = {oreBoosted};

  ASSERT_NE(mapper.GetResourcePrefab(ResourceType::IronOre), nullptr);
  EXPECT_EQ(*mapper.GetResourcePrefab(ResourceType::IronOre), ore);
  EXPECT_EQ(*mapper.GetBoostedResourcePrefab(ResourceType::IronOre), oreBoosted);
  ASSERT_NE(mapper.GetResourcePrefab(ResourceType::Premium), nullptr);
  EXPECT_EQ(*mapper.GetResourcePrefab(ResourceType::Premium), gem);
  EXPECT_EQ(mapper.GetBoostedResourcePrefab(ResourceType::Premium), nullptr);  // normal item only
  EXPECT_EQ(mapper.GetResourcePrefab(ResourceType::Copper), nullptr);
}

}  // namespace
}  // namespace korvel

/*
 * Checks the display texts looked up for enum values and planet ids, including what comes back
 * when there is no entry. The lookups are static and the tests share no state, so they can run in
 * any order.
 */
#include "content/loca.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(LocaTest, DisplayNames) {
  EXPECT_EQ(Loca::GetResourceName(ResourceType::IronOre), "Iron Ore");
  EXPECT_EQ(Loca::GetResourceName(ResourceType::ANCP), "ANCP Solid Fuel");
  EXPECT_EQ(Loca::GetResourceName(ResourceType::PurpleCrystal), "Crystals");
  EXPECT_EQ(Loca::GetResourceName(ResourceType::Premium), "Gems");
  EXPECT_EQ(Loca::GetResearchEffectTypeName(ResearchEffectType::GemChanceFromDrones),
            "Chance for drones for finding gems");
  EXPECT_EQ(Loca::GetArtifactRarity(ArtifactRarity::Legendary), "Legendary");
}

TEST(LocaTest, TypesWithoutEntryFallBackToTheirValueName) {
  // A missing enum entry gives the value's own name, not an empty text or an error.
  EXPECT_EQ(Loca::GetResourceName(ResourceType::GreenCrystal), "GreenCrystal");
  EXPECT_EQ(Loca::GetResourceName(ResourceType::None), "None");
  EXPECT_EQ(Loca::GetResearchEffectTypeName(ResearchEffectType::BugResourceValue), "BugResourceValue");
}

struct PlanetCase {
  const char* id;
  const char* shortName;
  const char* longName;
};

TEST(LocaTest, PlanetNames) {
  const PlanetCase cases[] = {
      {"Planet_01", "Zevuru 5", "Zevuru 5 (Planet 1)"},
      {"Planet_02", "Cauthea Moon #3", "Cauthea Moon #3 (Planet 2)"},
      {"Planet_03", "Sadus 8", "Sadus 8 (Planet 3)"},
      {"Planet_04", "unknown", "unknown"},
      {"", "unknown", "unknown"},
  };
  // Both lookups run for each id. Planet_04 and the empty id have no entry, so both forms are
  // plain "unknown", without a "(Planet n)" suffix.
  for (const auto& c : cases) {
    EXPECT_EQ(Loca::GetPlanetName(c.id), c.shortName) << c.id;
    EXPECT_EQ(Loca::GetPlanetNameLong(c.id), c.longName) << c.id;
  }
}

}  // namespace
}  // namespace korvel

/*
 * Turns enum values and planet ids into the English texts shown to the player. Each public method
 * hands its key to one of two searches over constant tables: enum values go through Lookup, which
 * falls back to the value's own name, and planet ids go through FindPlanet, whose miss becomes
 * "unknown". Nothing here is written at run time, so the calls need no set-up and no particular
 * order.
 */
#include "content/loca.h"

#include <array>
#include <utility>

#include "engine/data/enum_traits.h"

namespace korvel {

namespace {

// Scans the table from the front, so the first entry of a key wins. The result is a new string,
// independent of the table.
template <class E, size_t N>
std::string Lookup(const std::array<std::pair<E, std::string_view>, N>& table, E key) {
  for (const auto& [k, text] : table) {
    if (k == key) return std::string(text);
  }
  // A value missing from the table still gets a text: the name of the enum value.
  return std::string(engine::EnumName(key));
}

// The array size must equal the number of rows. More rows do not compile; fewer leave rows with
// key 0 and an empty text at the end, and looking up an unlisted value 0 would then give ""
// instead of its name. Both crystal kinds read "Crystals", so a text cannot be turned back into
// its type.
constexpr std::array<std::pair<ResourceType, std::string_view>, 26> kResourceNames{{
    {ResourceType::BlueCrystal, "Crystals"},
    {ResourceType::Premium, "Gems"},
    {ResourceType::IronOre, "Iron Ore"},
    {ResourceType::SteelBar, "Steel Bars"},
    {ResourceType::MachinePart, "Machine Parts"},
    {ResourceType::Sulfur, "Sulfur"},
    {ResourceType::Battery, "Batteries"},
    {ResourceType::Oil, "Oil"},
    {ResourceType::Kerosene, "Kerosene"},
    {ResourceType::Polymer, "Polymer"},
    {ResourceType::Aluminium, "Aluminium"},
    {ResourceType::Computer, "Computer"},
    {ResourceType::UraniumCell, "Uranium Cell"},
    {ResourceType::Ammonia, "Ammonia"},
    {ResourceType::Lithium, "Lithium"},
    {ResourceType::ANCP, "ANCP Solid Fuel"},
    {ResourceType::CO2Filter, "CO2 Filter"},
    {ResourceType::PurpleCrystal, "Crystals"},
    {ResourceType::Uranium, "Uranium"},
    {ResourceType::Copper, "Copper"},
    {ResourceType::Mercury, "Mercury"},
    {ResourceType::Exoskeleton, "Exoskeleton"},
    {ResourceType::Wire, "Wires"},
    {ResourceType::CPU, "CPU"},
    {ResourceType::EnergyPack, "Energy Pack"},
    {ResourceType::Bioplastic, "Bioplastic"},
}};

constexpr std::array<std::pair<ResearchEffectType, std::string_view>, 8> kResearchEffectTypeNames{{
    {ResearchEffectType::ProductionAcceleration, "Faster production"},
    {ResearchEffectType::StorageIncrease, "Storage size"},
    {ResearchEffectType::ConsumptionDecrease, "Consumed resources"},
    {ResearchEffectType::SpeedUpIncrease, "Speed up"},
    {ResearchEffectType::ResourceValue, "Resource value"},
    {ResearchEffectType::OverchargeValueBoost, "Overcharge value boost"},
    {ResearchEffectType::HarvesterSlots, "Harvester slot count"},
    {ResearchEffectType::GemChanceFromDrones, "Chance for drones for finding gems"},
}};

constexpr std::array<std::pair<ArtifactRarity, std::string_view>, 5> kArtifactRarities{{
    {ArtifactRarity::Common, "Common"},
    {ArtifactRarity::Improved, "Improved"},
    {ArtifactRarity::Special, "Special"},
    {ArtifactRarity::Epic, "Epic"},
    {ArtifactRarity::Legendary, "Legendary"},
}};

struct PlanetName {
  std::string_view id;
  std::string_view shortName;
  std::string_view longName;
};

constexpr std::array<PlanetName, 3> kPlanets{{
    {"Planet_01", "Zevuru 5", "Zevuru 5 (Planet 1)"},
    {"Planet_02", "Cauthea Moon #3", "Cauthea Moon #3 (Planet 2)"},
    {"Planet_03", "Sadus 8", "Sadus 8 (Planet 3)"},
}};

// Exact, case-sensitive match. The pointer leads into the constant table and stays valid for the
// whole run; null means an unlisted id, so callers must test it.
const PlanetName* FindPlanet(std::string_view planetId) {
  for (const auto& p : kPlanets) {
    if (p.id == planetId) return &p;
  }
  return nullptr;
}

}  // namespace

std::string Loca::GetResourceName(ResourceType resource) { return Lookup(kResourceNames, resource); }

std::string Loca::GetResearchEffectTypeName(ResearchEffectType resType) {
  return Lookup(kResearchEffectTypeNames, resType);
}

std::string Loca::GetArtifactRarity(ArtifactRarity rarity) { return Lookup(kArtifactRarities, rarity); }

std::string Loca::GetPlanetName(std::string_view planetId) {
  const PlanetName* p = FindPlanet(planetId);
  return p ? std::string(p->shortName) : std::string("unknown");
}

std::string Loca::GetPlanetNameLong(std::string_view planetId) {
  const PlanetName* p = FindPlanet(planetId);
  return p ? std::string(p->longName) : std::string("unknown");
}

}  // namespace korvel

// Scene-configured lookups on the central object: interface colours, the
// colour of each artifact rarity, artifact icons and resource item templates.
// Their lists are filled from the scene through describe(); none of them does
// anything per frame.
#pragma once

#include <string>
#include <vector>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/template.h"
#include "engine/data/fields.h"
#include "engine/data/ordered_map.h"
#include "engine/world/color.h"

namespace korvel {

// An engine::Color as a scene field. Scene files write it as "#RRGGBB",
// "#RRGGBBAA", [r, g, b] / [r, g, b, a] or {"r":..,"g":..,"b":..,"a":..}
// (channels 0 to 1, absent alpha = 1); it is written back as the object.
struct SceneColor : engine::Color {
  using engine::Color::Color;
  constexpr SceneColor() = default;
  constexpr SceneColor(const engine::Color& c) : engine::Color(c) {}  // NOLINT: implicit on purpose
};

class ColorManager : public engine::Component {
 public:
  SceneColor Action = engine::Color::White();
  SceneColor ActionInactive = engine::Color::White();
  SceneColor KorvelBlueLight = engine::Color::White();
  SceneColor KorvelBlueDark = engine::Color::White();
  SceneColor KorvelBlueSuperDark = engine::Color::White();
  SceneColor KorvelBackground = engine::Color::White();
  SceneColor OverchargeFuelBar = engine::Color::White();
  SceneColor NormalText = engine::Color::White();
  SceneColor DisabledButton = engine::Color::White();
  SceneColor DisabledButtonLabel = engine::Color::White();
  SceneColor WarningRed = engine::Color::White();
  SceneColor SemiWarningOrange = engine::Color::White();
  SceneColor OkayishYellow = engine::Color::White();
  SceneColor GoodGreen = engine::Color::White();
  SceneColor UIGold = engine::Color::White();
  SceneColor UIToggleSwitchGreen = engine::Color::White();
  SceneColor UIToggleSwitchWhite = engine::Color::White();
  SceneColor OutlineNormal = engine::Color::White();
  SceneColor OutlineOvercharging = engine::Color::White();
  SceneColor GemPink = engine::Color::White();

  void describe(engine::Fields& f) override;
};

class ArtifactColorRarityMapper : public engine::Component {
 public:
  // Indexed by the ArtifactRarity number.
  std::vector<SceneColor> ArtifactColors;

  // White for a rarity the list does not reach.
  engine::Color GetColor(ArtifactRarity rarity) const;

  void describe(engine::Fields& f) override;
};

class ArtifactImageMapper : public engine::Component {
 public:
  // Parallel lists: the icon (sprite path) of each listed artifact.
  std::vector<ArtifactId> ArtifactMappingID;
  std::vector<std::string> ArtifactMappingImage;
  // Built from the two lists when the component starts.
  engine::OrderedMap<ArtifactId, std::string> ArtifactToImage;

  // The artifact's icon; empty when it has none.
  const std::string& GetArtifactImage(ArtifactId id) const;
  const engine::OrderedMap<ArtifactId, std::string>& GetAllArtifactImages() const { return ArtifactToImage; }

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
};

class ResourcePrefabMapper : public engine::Component {
 public:
  // Parallel lists: the normal and the boosted-look item of each resource.
  std::vector<ResourceType> MappedResources;
  std::vector<engine::Template> ResourcePrefabs;
  std::vector<engine::Template> BoostedResourcePrefabs;

  // Null when the resource is not mapped or has no item of that look.
  const engine::Template* GetResourcePrefab(ResourceType resource) const;
  const engine::Template* GetBoostedResourcePrefab(ResourceType resource) const;

  void describe(engine::Fields& f) override;
};

}  // namespace korvel

namespace engine {

template <>
struct JsonCodec<korvel::SceneColor> {
  static std::string typeName() { return "color"; }
  static bool read(const Json& j, korvel::SceneColor& out, JsonReader& r);
  static void write(Json& j, const korvel::SceneColor& v, JsonWriter& w);
};

}  // namespace engine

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

// Colour fields read every form engine::JsonCodec<engine::Color> takes ("#RRGGBB", "#RRGGBBAA",
// channel lists or objects) and are written back as objects.
class ColorManager : public engine::Component {
 public:
  engine::Color Action = engine::Color::White();
  engine::Color ActionInactive = engine::Color::White();
  engine::Color KorvelBlueLight = engine::Color::White();
  engine::Color KorvelBlueDark = engine::Color::White();
  engine::Color KorvelBlueSuperDark = engine::Color::White();
  engine::Color KorvelBackground = engine::Color::White();
  engine::Color OverchargeFuelBar = engine::Color::White();
  engine::Color NormalText = engine::Color::White();
  engine::Color DisabledButton = engine::Color::White();
  engine::Color DisabledButtonLabel = engine::Color::White();
  engine::Color WarningRed = engine::Color::White();
  engine::Color SemiWarningOrange = engine::Color::White();
  engine::Color OkayishYellow = engine::Color::White();
  engine::Color GoodGreen = engine::Color::White();
  engine::Color UIGold = engine::Color::White();
  engine::Color UIToggleSwitchGreen = engine::Color::White();
  engine::Color UIToggleSwitchWhite = engine::Color::White();
  engine::Color OutlineNormal = engine::Color::White();
  engine::Color OutlineOvercharging = engine::Color::White();
  engine::Color GemPink = engine::Color::White();

  void describe(engine::Fields& f) override;
};

class ArtifactColorRarityMapper : public engine::Component {
 public:
  // Indexed by the ArtifactRarity number.
  std::vector<engine::Color> ArtifactColors;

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

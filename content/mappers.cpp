/*
 * Answers lookups that the scene configures: colours by rarity, icons by artifact and item
 * templates by resource. describe() ties each field to its scene key, and the lists must be filled
 * before a lookup can find anything. Artifact icons take one more step, since Start turns their
 * two lists into a map, while the other lookups read their lists directly. A miss gives a neutral
 * result (white, an empty string or null) rather than an error.
 */
#include "content/mappers.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/object_refs.h"
#include "engine/data/fields.h"

namespace korvel {

void ColorManager::describe(engine::Fields& f) {
  f("Action", Action)("ActionInactive", ActionInactive)("KorvelBlueLight", KorvelBlueLight)(
      "KorvelBlueDark", KorvelBlueDark)("KorvelBlueSuperDark", KorvelBlueSuperDark)(
      "KorvelBackground", KorvelBackground)("OverchargeFuelBar", OverchargeFuelBar)("NormalText", NormalText)(
      "DisabledButton", DisabledButton)("DisabledButtonLabel", DisabledButtonLabel)("WarningRed", WarningRed)(
      "SemiWarningOrange", SemiWarningOrange)("OkayishYellow", OkayishYellow)("GoodGreen", GoodGreen)("UIGold", UIGold)(
      "UIToggleSwitchGreen", UIToggleSwitchGreen)("UIToggleSwitchWhite", UIToggleSwitchWhite)(
      "OutlineNormal", OutlineNormal)("OutlineOvercharging", OutlineOvercharging)("GemPink", GemPink);
}

engine::Color ArtifactColorRarityMapper::GetColor(ArtifactRarity rarity) const {
  const int i = static_cast<int>(rarity);
  // With three colours listed, rarity numbers 0 to 2 pick a colour and 3 gives white.
  if (i < 0 || static_cast<size_t>(i) >= ArtifactColors.size()) return engine::Color::White();
  return ArtifactColors[static_cast<size_t>(i)];
}

void ArtifactColorRarityMapper::describe(engine::Fields& f) { f("ArtifactColors", ArtifactColors); }

void ArtifactImageMapper::Start() {
  // An id without an icon entry is left unmapped; a repeated id keeps its first icon.
  const size_t n = std::min(ArtifactMappingID.size(), ArtifactMappingImage.size());
  // Stops at the shorter list: of five ids with three icons, the first three are mapped.
  for (size_t i = 0; i < n; ++i) {
    ArtifactToImage.try_emplace(ArtifactMappingID[i], ArtifactMappingImage[i]);
  }
}

const std::string& ArtifactImageMapper::GetArtifactImage(ArtifactId id) const {
  // Static because the method returns a reference, which must outlive the call.
  static const std::string kNone;
  auto it = ArtifactToImage.find(id);
  return it == ArtifactToImage.end() ? kNone : it->second;
}

void ArtifactImageMapper::describe(engine::Fields& f) {
  f("ArtifactMappingID", ArtifactMappingID)("ArtifactMappingImage", ArtifactMappingImage);
}

namespace {

// Finds the resource's position in mapped and returns the item at the same position. The pointer
// leads into the component's own list, so it holds only while that list is not changed.
const engine::Template* FindItem(const std::vector<ResourceType>& mapped, const std::vector<engine::Template>& items,
                                 ResourceType resource) {
  for (size_t i = 0; i < mapped.size(); ++i) {
    if (mapped[i] != resource) continue;
    // Only the first position counts, even when its item slot is empty.
    if (i >= items.size() || !items[i].valid()) return nullptr;
    return &items[i];
  }
  return nullptr;
}

}  // namespace

const engine::Template* ResourcePrefabMapper::GetResourcePrefab(ResourceType resource) const {
  return FindItem(MappedResources, ResourcePrefabs, resource);
}

// A missing boosted item gives null; there is no fallback to the normal look.
const engine::Template* ResourcePrefabMapper::GetBoostedResourcePrefab(ResourceType resource) const {
  return FindItem(MappedResources, BoostedResourcePrefabs, resource);
}

void ResourcePrefabMapper::describe(engine::Fields& f) {
  f("MappedResources", MappedResources)("ResourcePrefabs", ResourcePrefabs)("BoostedResourcePrefabs",
                                                                            BoostedResourcePrefabs);
}

}  // namespace korvel

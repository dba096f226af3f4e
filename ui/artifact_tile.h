// What the dome screens, the artifact popups and the reward lists share: the artifact tile
// (ArtifactInventoryItemController: icon on the rarity colour, "new" badge, fuse badge; a tap on a
// tappable tile opens the artifact popup), the group headline, the active-effect row, and the
// texts of an artifact's first effect. The equipped slots and the active-effect rows are filled
// the same way by the dome popup and the dome menu.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/world/color.h"

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace korvel {

class BuildingModel;
class ClickableBuilding;

class ArtifactInventoryItemController : public engine::Component {
 public:
  engine::Ref<engine::Image> Background;
  engine::Ref<engine::GameObject> IsNewBadge;
  engine::Ref<engine::GameObject> FuseBadge;
  engine::Ref<engine::Image> Icon;
  // Reward lists show tiles a tap does nothing on.
  bool IsTappable = true;
  ArtifactId artifactId = ArtifactId{};
  ArtifactRarity artifactRarity = ArtifactRarity{};
  bool isEquipped = false;
  engine::Ref<BuildingModel> buildingModel;

  void SetDomeBuildingModel(BuildingModel* model);
  // The tile set-up: icon, rarity colour and the two badges.
  void Setup(ArtifactId id, ArtifactRarity rarity, bool equipped, bool isSeen, bool canFuse);
  // The tile's tap: the artifact popup for this artifact of this dome.
  void OnTap();
  bool newBadgeShown() const;
  bool fuseBadgeShown() const;
  void describe(engine::Fields& f) override;
};

class InventoryPopupHeadlineController : public engine::Component {
 public:
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::Text> Headline;
  void describe(engine::Fields& f) override;
};

class DomeMenuActiveEffectDescriptionController : public engine::Component {
 public:
  engine::Ref<engine::Text> EffectDescription;
  engine::Ref<engine::Text> EffectValue;
  void describe(engine::Fields& f) override;
};

namespace ui {

inline constexpr float kArtifactTileSize = 110.0f;

// A tile under parent, centred, 110 by 110 at scale 1, named after the artifact so every tile has
// a path of its own ("<Id>_<Rarity>[_<n>]").
ArtifactInventoryItemController* MakeArtifactTile(engine::Transform* parent, ArtifactId id, ArtifactRarity rarity);

// The icon path of the kind (the scene's mapper, else "ArtifactIcons/<Id>").
std::string ArtifactIconPath(ArtifactId id);
// The rarity colour (the scene's mapper, else a fixed palette).
engine::Color RarityColor(ArtifactRarity rarity);
// The artifact's first effect, or null.
const ArtifactEffect* FirstEffect(ArtifactId id);
// The value at a rarity: Value "n", Factor "x n", Percentage "n%" (times 100), others empty.
std::string EffectValueText(const ArtifactEffect& effect, ArtifactRarity rarity);
// The display name of a building: the current planet's definition, else another planet's; empty
// when no planet defines it.
std::string BuildingDisplayName(BuildingId id);
// The effect's description with its building named; nullopt when no planet names the building
// (the row is then left out rather than showing a placeholder).
std::optional<std::string> EffectDescriptionText(const ArtifactEffect& effect);
// "Name <color=#RRGGBB>(Rarity)</color>".
std::string ArtifactHeadline(ArtifactId id, ArtifactRarity rarity, engine::Color color);

// Registers a tutorial hint target under a string id (the dome menu's popup button, the artifact
// popup's equip button).
void RegisterHintTarget(const std::string& id, engine::GameObject* target);

// The equipped slots of a dome: each slot container's old tile goes, and the i-th equipped entry
// gets a tile in the i-th container (fuse badge counted with the equipped one).
void FillEquippedSlots(const std::vector<engine::Ref<engine::GameObject>>& slotParents, BuildingModel* dome);
// One row per equipped entry under parent (old rows go); answers how many rows it made.
int FillActiveEffects(engine::GameObject* parent, BuildingModel* dome);
// The domes of the unlocked bases in planet order, their OrderFlag set to their place; index
// becomes the place of dome's base when it is listed.
std::vector<engine::Ref<ClickableBuilding>> DomeCycle(BuildingModel* dome, int& index);

}  // namespace ui

// What the open dome popup, dome menu and artifact popup show, for --state: `artifactPopup`
// {artifact, rarity, equipped, fuseCount, canFuse, equipRefusal, notice, equipButtonActive},
// `domePopup` {base, groups, tiles [{path, kind, rarity, new, fuse}], equipped [...]}.
void AddArtifactScreenState(engine::Json& state);

// The artifact screens' components and handlers (tiles, rows, the dome screens' and artifact
// popups' buttons).
void RegisterArtifactScreenTypes(engine::ComponentRegistry& r);

}  // namespace korvel

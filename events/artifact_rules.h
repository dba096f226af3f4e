// The two rules that change artifacts: equipping into (and out of) a base's dome, and fusing three
// alike into one of the next rarity. The dome screens, the artifact popup and the HUD's fuse badge
// all count through FuseCount, so they always agree. Every operation checks before it changes
// anything: a refusal leaves the inventory and the domes as they were.
//
//   if (auto r = artifacts::Equip(dome, id, rarity); !r) ShowNotice(artifacts::RefusalText(r.reason));
#pragma once

#include <string>

#include "content/enums.h"
#include "content/purchase_result.h"
#include "save/savegame.h"

namespace korvel {

class BuildingModel;

namespace artifacts {

inline constexpr int kDomeSlots = Savegame::DomeArtifactSlots;
inline constexpr int kFuseCount = 3;

// The dome part of a bought dome's record, or null (no model, not a dome, not bought). A record
// without the part reads as an empty dome (a shared empty one, never to be changed) unless
// create asks to add it.
DomeData* DomeOf(BuildingModel* dome, bool create = false);

// The inventory entries of that kind and rarity, plus one when the artifact looked at is the one
// equipped (it fuses with them). An equipped one of the same kind does not count for an
// inventory entry.
int FuseCount(ArtifactId id, ArtifactRarity rarity, bool lookedAtIsEquipped);
// Three or more alike below Legendary.
bool CanFuse(ArtifactId id, ArtifactRarity rarity, bool lookedAtIsEquipped);

// Why an inventory artifact of that kind cannot go into the dome now (Ok when it can).
Refusal EquipRefusal(BuildingModel* dome, ArtifactId id);

// Moves the first inventory entry of (id, rarity) into the dome and records the tutorial's
// ArtifactEquipped event.
PurchaseResult<> Equip(BuildingModel* dome, ArtifactId id, ArtifactRarity rarity);
// Moves the equipped (id, rarity) back into the inventory, seen.
PurchaseResult<> Unequip(BuildingModel* dome, ArtifactId id, ArtifactRarity rarity);
// Fuses three of (id, rarity) into one of the next rarity, appended as new. For an equipped
// artifact (isEquipped) the equipped one is one of the three and the fused one takes its place in
// the dome. Hands back the new rarity.
PurchaseResult<ArtifactRarity> Fuse(BuildingModel* dome, ArtifactId id, ArtifactRarity rarity, bool isEquipped);

// The text a screen shows for a refusal of these rules; empty for Ok and other reasons.
std::string RefusalText(Refusal reason);

}  // namespace artifacts
}  // namespace korvel

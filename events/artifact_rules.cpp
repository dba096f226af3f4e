/*
 * Moves artifacts between the save's inventory and a dome's record, and fuses them. Equip and
 * Unequip find the record through DomeOf, return a Refusal when a rule fails, and only then change
 * state through the building model. Fuse builds on both: an equipped artifact is unequipped, three
 * inventory entries become one, and the result is equipped again. Counts come from the live
 * inventory, so the order of those steps matters.
 */
#include "events/artifact_rules.h"

#include <algorithm>

#include "bases/building_model.h"
#include "engine/core/log.h"

namespace korvel::artifacts {

namespace {

// Equipped holds one rarity per artifact kind, so a match needs both the kind and the stored
// rarity.
bool HoldsEquipped(const DomeData& dome, ArtifactId id, ArtifactRarity rarity) {
  auto it = dome.Equipped.find(id);
  return it != dome.Equipped.end() && it->second == rarity;
}

// Stands in for every dome record without a dome part; a write through it would show up in all of
// them.
DomeData kEmptyDome;

int InventoryCount(ArtifactId id, ArtifactRarity rarity) {
  const auto& list = Savegame::GetArtifactInventory();
  return static_cast<int>(
      std::count_if(list.begin(), list.end(), [&](const auto& a) { return a && a->ID == id && a->Rarity == rarity; }));
}

}  // namespace

DomeData* DomeOf(BuildingModel* dome, bool create) {
  if (dome == nullptr || dome->ID != BuildingId::Dome) return nullptr;
  BuildingModelData* record = dome->Data();
  if (record == nullptr) return nullptr;
  // A bought dome whose record carries no dome part yet holds nothing; the part is made on its
  // first equip.
  if (!record->Dome && create) record->Dome = std::make_shared<DomeData>();
  return record->Dome ? record->Dome.get() : &kEmptyDome;
}

int FuseCount(ArtifactId id, ArtifactRarity rarity, bool lookedAtIsEquipped) {
  return InventoryCount(id, rarity) + (lookedAtIsEquipped ? 1 : 0);
}

bool CanFuse(ArtifactId id, ArtifactRarity rarity, bool lookedAtIsEquipped) {
  return rarity != ArtifactRarity::Legendary && FuseCount(id, rarity, lookedAtIsEquipped) >= kFuseCount;
}

// Full slots are checked before duplicates, so a full dome that already holds the kind reports
// DomeSlotsFull.
Refusal EquipRefusal(BuildingModel* dome, ArtifactId id) {
  const DomeData* data = DomeOf(dome);
  if (data == nullptr) return Refusal::NoDome;
  if (data->Equipped.size() >= static_cast<size_t>(kDomeSlots)) return Refusal::DomeSlotsFull;
  if (data->Equipped.contains(id)) return Refusal::KindAlreadyEquipped;
  return Refusal::Ok;
}

PurchaseResult<> Equip(BuildingModel* dome, ArtifactId id, ArtifactRarity rarity) {
  if (const Refusal why = EquipRefusal(dome, id); why != Refusal::Ok) return why;
  if (InventoryCount(id, rarity) == 0) return Refusal::NotInInventory;
  // Gives the record its own dome part before EquipItem runs, and after the checks, so that a
  // refusal above adds none.
  DomeOf(dome, true);
  dome->EquipItem(id, rarity);
  // The save refuses a dome it cannot find by the model's base; the entry then stays listed.
  if (!HoldsEquipped(*DomeOf(dome), id, rarity)) return Refusal::NoDome;
  return Refusal::Ok;
}

PurchaseResult<> Unequip(BuildingModel* dome, ArtifactId id, ArtifactRarity rarity) {
  const DomeData* data = DomeOf(dome);
  if (data == nullptr) return Refusal::NoDome;
  if (!HoldsEquipped(*data, id, rarity)) return Refusal::NotEquipped;
  return dome->UnequipItem(id, rarity) ? PurchaseResult<>(Refusal::Ok) : PurchaseResult<>(Refusal::NotEquipped);
}

PurchaseResult<ArtifactRarity> Fuse(BuildingModel* dome, ArtifactId id, ArtifactRarity rarity, bool isEquipped) {
  if (rarity == ArtifactRarity::Legendary) return Refusal::HighestRarity;
  if (isEquipped) {
    const DomeData* data = DomeOf(dome);
    if (data == nullptr) return Refusal::NoDome;
    if (!HoldsEquipped(*data, id, rarity)) return Refusal::NotEquipped;
  }
  if (FuseCount(id, rarity, isEquipped) < kFuseCount) return Refusal::TooFewToFuse;
  // Relies on rarities having consecutive enum values; Legendary was refused above, so the step
  // stays in range.
  const auto next = static_cast<ArtifactRarity>(static_cast<int>(rarity) + 1);
  // Each step reads the live inventory again: the unequipped one is listed before the three go.
  if (isEquipped && !Unequip(dome, id, rarity)) return Refusal::NotEquipped;
  // With two in the inventory and one equipped, FuseCount gave 3; Unequip has turned that into
  // three inventory entries, which this loop uses up.
  for (int k = 0; k < kFuseCount; ++k) Savegame::RemoveArtifact(id, rarity);
  Savegame::AddArtifactToInventory(id, next, false, false);
  if (isEquipped) {
    // A refusal here does not undo the fusion: the new artifact is in the inventory and the caller
    // still gets the next rarity.
    if (const PurchaseResult<> back = Equip(dome, id, next); !back) {
      engine::Log::Error("Fused artifact " + std::string(engine::EnumName(id)) +
                         " stays in the inventory: " + std::string(ToString(back.reason)));
    }
  }
  return PurchaseResult<ArtifactRarity>(next);
}

std::string RefusalText(Refusal reason) {
  switch (reason) {
    case Refusal::DomeSlotsFull:
      return "Slots are full";
    case Refusal::KindAlreadyEquipped:
      return "Can only equip one artifact per kind";
    case Refusal::NoDome:
      return "This base has no dome";
    case Refusal::HighestRarity:
      return "Legendary artifacts cannot be fused";
    case Refusal::TooFewToFuse:
      return "Three alike are needed to fuse";
    default:
      return {};
  }
}

}  // namespace korvel::artifacts

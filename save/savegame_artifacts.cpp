// The artifact inventory and the domes that artifacts are equipped into.
#include "save/savegame.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/log.h"

namespace korvel {

using engine::Log;

// Keeps the artifact inventory as a list of shared records and moves artifacts from it into the
// dome of a base. GetArtifactInventory creates the list on first use, while removing and equipping
// leave a missing list missing. Adding, marking and equipping raise OnArtifactInventoryChanged
// after the data has changed, so listeners read the new state; RemoveArtifact raises nothing. An
// equipped artifact leaves the list and lives on as an ID and a rarity in the dome's Equipped map.
const savegame_records::InventoryArtifactComparer savegame_records::InventoryArtifactComparer::Instance{};

// Orders from high to low: the higher rarity, then the higher ID, gives -1 and comes first. Seen
// plays no part, so 0 means the same ID and rarity.
int savegame_records::InventoryArtifactComparer::Compare(const InventoryArtifact& x, const InventoryArtifact& y) {
  if (x.Rarity != y.Rarity) return x.Rarity > y.Rarity ? -1 : 1;
  if (x.ID != y.ID) return x.ID > y.ID ? -1 : 1;
  return 0;
}

std::vector<std::shared_ptr<Savegame::InventoryArtifact>>& Savegame::GetArtifactInventory() {
  if (!Data.Artifacts) Data.Artifacts.emplace();
  return *Data.Artifacts;
}

int Savegame::GetTotalEquippedArtifactCount() {
  if (!Data.Bases) return 0;
  int64_t count = 0;
  for (const auto& [baseId, town] : *Data.Bases) {
    if (!town) continue;
    auto domes = town->BoughtBuildings.find(BuildingId::Dome);
    if (domes == town->BoughtBuildings.end()) continue;
    for (const auto& [index, record] : domes->second) {
      if (record && record->Dome) count += static_cast<int64_t>(record->Dome->Equipped.size());
    }
  }
  return static_cast<int>(std::min<int64_t>(count, INT_MAX));
}

void Savegame::RemoveArtifact(ArtifactId id, ArtifactRarity rarity) {
  if (!Data.Artifacts) return;
  auto& list = *Data.Artifacts;
  // Only the first match goes; further copies with the same ID and rarity stay.
  auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& a) { return a && a->ID == id && a->Rarity == rarity; });
  if (it != list.end()) list.erase(it);
}

void Savegame::AddArtifactToInventory(ArtifactId id, ArtifactRarity rarity, bool seen, bool SkipEvent) {
  GetArtifactInventory().push_back(std::make_shared<InventoryArtifact>(InventoryArtifact{id, rarity, seen}));
  if (!SkipEvent) OnArtifactInventoryChanged.Raise();
}

void Savegame::MarkArtifactsAsSeen() {
  bool changed = false;
  for (auto& entry : GetArtifactInventory()) {
    if (entry && !entry->Seen) {
      // The entry is replaced, not edited, so a pointer taken earlier still shows the old Seen
      // value and no longer matches in EquipArtifact.
      entry = std::make_shared<InventoryArtifact>(InventoryArtifact{entry->ID, entry->Rarity, true});
      changed = true;
    }
  }
  // Listeners redo production numbers: nothing to tell them when every artifact was seen already.
  if (changed) OnArtifactInventoryChanged.Raise();
}

bool Savegame::EquipArtifact(const std::shared_ptr<InventoryArtifact>& art, const std::string& baseId) {
  if (!art || !Data.Artifacts) return false;
  auto& list = *Data.Artifacts;
  // Compares pointers, not contents: the caller must pass the very record that is in the list now.
  auto entry = std::find(list.begin(), list.end(), art);
  if (entry == list.end()) return false;
  // Check the dome before the artifact leaves the inventory, so a refused
  // equip loses nothing.
  DomeData* dome = nullptr;
  if (Data.Bases) {
    auto town = Data.Bases->find(baseId);
    if (town != Data.Bases->end() && town->second) {
      auto domes = town->second->BoughtBuildings.find(BuildingId::Dome);
      if (domes != town->second->BoughtBuildings.end()) {
        auto record = domes->second.find(0);
        if (record != domes->second.end() && record->second) dome = record->second->Dome.get();
      }
    }
  }
  if (dome == nullptr) {
    Log::Error("EquipArtifact: base " + baseId + " has no dome record");
    return false;
  }
  // A dome takes each ID once, whatever its rarity.
  if (dome->Equipped.contains(art->ID) || dome->Equipped.size() >= static_cast<std::size_t>(DomeArtifactSlots)) {
    Log::Error("EquipArtifact: the dome of " + baseId + " cannot take " + std::string(engine::EnumName(art->ID)));
    return false;
  }
  // Copied first because art may refer to the list element itself, which the erase shifts or
  // destroys.
  const InventoryArtifact equipped = *art;
  list.erase(entry);
  dome->Equipped.insert_or_assign(equipped.ID, equipped.Rarity);
  OnArtifactInventoryChanged.Raise();
  return true;
}

}  // namespace korvel

/*
 * Keeps track of crystal fields and mining sites and hands out places to work at. A field collects
 * its crystal models once, and that list is both its stock and the source of its health bar. The
 * site manager gathers the fields once, on Start or on the first coordinate query, and offers
 * those that have crystals and no registered harvester; callers register and deregister by field
 * ID. Targets and mining sites are both dealt round-robin, so asking for one advances the turn.
 */
#include "events/crystal_sites.h"

#include <algorithm>

#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/data/guid.h"

namespace korvel {

// ---- a field ------------------------------------------------------------------------------------

void CrystalFieldController::Awake() { ID = engine::Guid::NewGuid().ToString(); }

// The bar is made before the crystals are counted, so that ShowHealth at the end has both the bar
// and the final numbers.
void CrystalFieldController::Start() {
  if (Type == ResourceFieldType::Finite) MakeHealthBar();
  GatherCrystals();
  ShowHealth();
}

void CrystalFieldController::MakeHealthBar() {
  // Without a prefab the field simply has no bar, and a second call never makes another one.
  if (!HealthBarPrefab.valid() || healthBar_.get() != nullptr) return;
  engine::GameObject* parent = HealthBarParent.get();
  if (parent == nullptr) parent = Game().UfoRewardDisplayParent();
  if (parent == nullptr) {
    engine::Log::Error("Crystal field " + gameObject()->name() + ": no interface object to put its health bar under");
    return;
  }
  engine::GameObject* bar = engine::Instantiate(HealthBarPrefab, parent->transform());
  if (bar == nullptr) return;
  // The object is kept apart from the interface reference, so OnDestroy can remove it even if it
  // carries no IHealthBar.
  healthBarObject_ = bar;
  healthBar_.SetFromObject(bar);
  if (IHealthBar* health = healthBar_.get()) health->StandOver(HealthBarPosition.get());
}

void CrystalFieldController::OnDestroy() {
  if (engine::GameObject* bar = healthBarObject_.get()) engine::Destroy(bar);
}

void CrystalFieldController::ShowHealth() {
  if (IHealthBar* health = healthBar_.get()) health->SetHealth(CurrentCrystalCount(), FullCrystalCount);
}

void CrystalFieldController::GatherCrystals() {
  // Gathers once only. If RemoveCrystals runs before Start, the later call from Start must not
  // recount, or the full count would shrink to what is left.
  if (gathered_) return;
  gathered_ = true;
  crystals_.clear();
  if (engine::GameObject* parent = CrystalModelParent.get()) {
    engine::Transform* t = parent->transform();
    for (int i = 0; i < t->childCount(); ++i) crystals_.emplace_back(t->GetChild(i)->gameObject());
  }
  FullCrystalCount = CurrentCrystalCount();
}

void CrystalFieldController::RemoveCrystals(int amount) {
  GatherCrystals();
  // The check on amount must precede the cast to size_t, where a negative number would turn into a
  // huge one.
  if (Type != ResourceFieldType::Finite || amount <= 0) return;
  const size_t n = std::min(static_cast<size_t>(amount), crystals_.size());
  // Takes crystals from the end of the list, and an entry whose model is already gone still counts
  // as removed. Removing 3 of 10 shows 7 of 10; removing 20 empties the field.
  for (size_t i = 0; i < n; ++i) {
    if (engine::GameObject* crystal = crystals_.back().get()) engine::Destroy(crystal);
    crystals_.pop_back();
  }
  ShowHealth();
}

engine::Transform* CrystalFieldController::GetHarvestingTarget() {
  if (HarvestingTargets.empty()) return nullptr;
  // The list is public and may have shrunk since the last call, so a stale index starts over at 0.
  // Three targets come out as 0, 1, 2, 0.
  if (lastReturnedHarvestingTarget >= HarvestingTargets.size()) lastReturnedHarvestingTarget = 0;
  engine::Transform* target = HarvestingTargets[lastReturnedHarvestingTarget].get();
  lastReturnedHarvestingTarget = (lastReturnedHarvestingTarget + 1) % HarvestingTargets.size();
  return target;
}

void CrystalFieldController::describe(engine::Fields& f) {
  f("Type", Type)("CrystalModelParent", CrystalModelParent)("HealthBarPrefab", HealthBarPrefab)(
      "HealthBarParent", HealthBarParent)("HealthBarPosition", HealthBarPosition)("HarvestingTargets",
                                                                                  HarvestingTargets);
}

// ---- the registry -------------------------------------------------------------------------------

void CrystalSiteManager::Start() { FindFields(); }

void CrystalSiteManager::FindFields() {
  // The search runs once; the query below calls it too, so it works before this component's own
  // Start. Each field's ID must be set by then, as it is the key for the harvester counts.
  if (found_) return;
  found_ = true;
  CrystalFields.clear();
  for (CrystalFieldController* field : engine::FindObjectsOfType<CrystalFieldController>()) {
    CrystalFields.emplace_back(field);
    ActiveHarvesters[field->ID] = 0;
  }
}

engine::OrderedMap<std::string, glm::vec3> CrystalSiteManager::GetCrystalFieldCoordsForHarvest() {
  FindFields();
  engine::OrderedMap<std::string, glm::vec3> out;
  for (const auto& ref : CrystalFields) {
    CrystalFieldController* field = ref.get();
    // The count stays 0 until the field has gathered its crystals, so a field that has not started
    // yet is passed over, as is one of either type without crystal models.
    if (field == nullptr || field->CurrentCrystalCount() <= 0) continue;
    auto it = ActiveHarvesters.find(field->ID);
    if (it != ActiveHarvesters.end() && it->second > 0) continue;
    // Only fields that pass both checks advance their turn; a null target leaves the field out of
    // this result.
    if (engine::Transform* target = field->GetHarvestingTarget()) out[field->ID] = target->position();
  }
  return out;
}

// Searches just the list gathered so far and does not start the search itself.
CrystalFieldController* CrystalSiteManager::GetFieldByID(const std::string& id) const {
  for (const auto& ref : CrystalFields) {
    if (CrystalFieldController* field = ref.get(); field != nullptr && field->ID == id) return field;
  }
  return nullptr;
}

// One registration is enough to keep a field out of the coordinate query; it returns once the
// count is back at 0, so each call needs its matching DeRegisterHarvester.
void CrystalSiteManager::RegisterHarvester(const std::string& crystalFieldID) { ActiveHarvesters[crystalFieldID] += 1; }

void CrystalSiteManager::DeRegisterHarvester(const std::string& crystalFieldID) {
  ActiveHarvesters[crystalFieldID] -= 1;
}

// ---- mining sites -------------------------------------------------------------------------------

engine::Transform* MiningSiteManager::GetSiteForMining() {
  if (sites.empty()) return nullptr;
  // Starting from -1, the first call yields site 0. Past the end it wraps, so three sites give 0,
  // 1, 2, 0, and a list that has shrunk also restarts at 0.
  int index = m_lastIndex + 1;
  if (index >= static_cast<int>(sites.size())) index = 0;
  m_lastIndex = index;
  return sites[static_cast<size_t>(index)].get();
}

void MiningSiteManager::describe(engine::Fields& f) { f("sites", sites); }

}  // namespace korvel

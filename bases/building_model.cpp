/*
 * Ties a building object to its purchased record in the savegame and answers questions about
 * production, storage, recipes and artifacts from that record, the content definition and the
 * research manager. Initialize has to run first: it sets the private base id and index, and
 * without a base id Data() stays null and Step returns at once. After that Step rebuilds the
 * production speed each frame, while IncreaseProductionSpeed adds an overcharge that Step wears
 * down. The smaller components build on these models: one clears a prop, one shows supports up to
 * the highest index, and one lists a base's buildings in a stored order.
 */
#include "bases/building_model.h"

#include <algorithm>

#include "bases/base_controller.h"
#include "bases/research_effect_manager.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"

namespace korvel {

namespace {

// Yields null both when the savegame has no base table and when the id is unknown, so callers need
// a single check.
std::shared_ptr<Savegame::Town> FindTown(const std::string& baseId) {
  if (!Savegame::Data.Bases) return nullptr;
  auto it = Savegame::Data.Bases->find(baseId);
  return it == Savegame::Data.Bases->end() ? nullptr : it->second;
}

}  // namespace

void BuildingModel::describe(engine::Fields& f) {
  f("ID", ID)("BaseID", BaseID)("UpgradeIcon", UpgradeIcon)("BuildingSlot", BuildingSlot);
}

// Asks the game context again whenever the held reference yields null, so a manager that appears
// late is still picked up. The result can still be null.
ResearchEffectManager* BuildingModel::Research() {
  if (ResearchEffectManager* r = researchEffects.get()) return r;
  researchEffects = Game().Research();
  return researchEffects.get();
}

ContentManager* BuildingModel::Content() { return Game().Content(); }

void BuildingModel::Start() { Research(); }

// Walks base, building kind and index in that order and stops at the first level that is missing.
// With logMissing set, the first two levels report what was not found; a missing index returns
// null without a message.
std::shared_ptr<BuildingModelData> BuildingModel::LookUpRecord(bool logMissing) {
  auto town = FindTown(_baseId);
  if (!town) {
    if (logMissing) engine::Log::Info("Base id " + _baseId + " not found in savegame data!");
    return nullptr;
  }
  auto records = town->BoughtBuildings.find(ID);
  if (records == town->BoughtBuildings.end()) {
    if (logMissing) engine::Log::Info("Buildings don't contain " + std::string(engine::EnumName(ID)));
    return nullptr;
  }
  auto record = records->second.find(_savegameIndex);
  return record == records->second.end() ? nullptr : record->second;
}

// A failed search is not kept as an answer: the weak pointer is then empty and cannot be locked,
// so the next call searches again. A building bought later is therefore found without an epoch
// bump.
std::shared_ptr<BuildingModelData> BuildingModel::DataShared() {
  if (_baseId.empty()) return nullptr;
  if (cachedEpoch_ == saveEpoch_) {
    if (auto cached = _cachedModelData.lock()) return cached;
  }
  auto record = LookUpRecord(false);
  _cachedModelData = record;
  cachedRecord_ = record.get();
  cachedEpoch_ = saveEpoch_;
  return record;
}

// The raw pointer alone cannot reveal that its record has been freed, which is why the weak
// pointer is tested before it is handed out.
BuildingModelData* BuildingModel::Data() {
  // The save holds its records by shared_ptr, so the raw pointer stays valid while it is there.
  if (cachedRecord_ != nullptr && cachedEpoch_ == saveEpoch_ && !_baseId.empty() && !_cachedModelData.expired())
    return cachedRecord_;
  return DataShared().get();
}

// Changes nothing without a record, a bound base id and a matching town. The caches are set here
// as well, because the replaced record may still be held elsewhere and Data() would then go on
// returning it.
void BuildingModel::SetData(std::shared_ptr<BuildingModelData> record) {
  if (!record || _baseId.empty()) return;
  auto town = FindTown(_baseId);
  if (!town) return;
  record->SavegameIndex = _savegameIndex;
  town->BoughtBuildings[ID].insert_or_assign(_savegameIndex, record);
  _cachedModelData = record;
  cachedRecord_ = record.get();
  cachedEpoch_ = saveEpoch_;
}

// A failed lookup leaves the pointer null, so the next call tries again.
const BuildingDefinition* BuildingModel::ContentDefinition() {
  if (_contentDefinition == nullptr) {
    if (ContentManager* c = Content()) _contentDefinition = c->GetBuilding(ID);
  }
  return _contentDefinition;
}

// A missing definition is logged but does not stop the binding, so a model can end up with a
// record and no definition.
void BuildingModel::Initialize(const std::string& baseId, int index) {
  // Lasts until the first Step that finds a record, which rebuilds the value from 1.
  productionSpeedBase = 2;
  ContentManager* c = Content();
  _contentDefinition = c != nullptr ? c->GetBuilding(ID) : nullptr;
  if (_contentDefinition == nullptr) {
    engine::Log::Error("Can't find building content definition! " + std::string(engine::EnumName(ID)));
  }
  _baseId = baseId;
  _savegameIndex = index;
  // saveEpoch_ starts at 1 and only grows, so 0 never matches and the Data() call below has to
  // search with the new base id and index.
  cachedEpoch_ = 0;
  loggedMissing_ = false;
  BuildingModelData* record = Data();
  if (record != nullptr && record->ProductionT2 && c != nullptr) {
    if (const ProductionRecipeDefinition* recipe = c->GetRecipe(record->ActiveRecipe)) {
      if (recipe->ConsumedItems) {
        for (const auto& [input, count] : *recipe->ConsumedItems) {
          (void)count;
          // try_emplace adds a 0 entry only for an input that has none, so amounts already loaded
          // survive the binding.
          record->ProductionT2->LoadedAmount.try_emplace(input, 0);
        }
      }
    }
  }
}

void BuildingModel::Update() { Step(engine::Time::deltaTime()); }

void BuildingModel::Step(float deltaTime) {
  if (_baseId.empty()) return;
  if (Data() == nullptr) {
    // Said once until the record turns up, not once a frame.
    if (!loggedMissing_) LookUpRecord(true);
    loggedMissing_ = true;
    return;
  }
  // Cleared once a record is found, so a later disappearance is logged again.
  loggedMissing_ = false;
  // Starting from 1 each time keeps boosts from piling up over frames. Each boost adds only its
  // part above 1: an anomaly factor of 2 and an ad factor of 1.5 give 1 + 1 + 0.5 = 2.5, not 3.
  productionSpeedBase = 1;
  const GameContext& game = Game();
  ResearchEffectManager* research = Research();
  if (game.AnomalyIsActive() && research != nullptr) {
    productionSpeedBase += research->GetAnomalySpeedFactor() - 1.0f;
  }
  if (game.AdBoostIsActive()) {
    if (ContentManager* c = Content()) productionSpeedBase += c->ServerConfig().AdBoostSpeedFactor - 1.0f;
  }
  if (additionalProductionSpeed > 0) {
    // A single press adds 0.85 and 0.6 drains per second, so it is gone after about 1.4 seconds.
    // The lower bound stops a long frame from taking the value below zero.
    additionalProductionSpeed = std::max(0.0f, additionalProductionSpeed - productionSpeedDecrease * deltaTime);
  }
}

float BuildingModel::GetProductionDuration(bool fromOfflineProduction) {
  BuildingModelData* record = Data();
  const BuildingDefinition* def = ContentDefinition();
  ResearchEffectManager* research = Research();
  if (record == nullptr || def == nullptr || research == nullptr) {
    engine::Log::Error("This is bad! Data is null on " + name());
    return kMissingDataDuration;
  }
  return research->GetProductionDuration(def->Id, record->ActiveRecipe, BaseID, fromOfflineProduction);
}

// A result of 0 can also mean that the definition or the research manager is unavailable.
double BuildingModel::GetStorageCapacity() {
  const BuildingDefinition* def = ContentDefinition();
  ResearchEffectManager* research = Research();
  if (def == nullptr || research == nullptr) return 0;
  return static_cast<double>(research->GetStorageSize(def->Id));
}

const ProductionRecipeDefinition* BuildingModel::GetActiveRecipe() {
  BuildingModelData* record = Data();
  ContentManager* c = Content();
  return record != nullptr && c != nullptr ? c->GetRecipe(record->ActiveRecipe) : nullptr;
}

ResourceType BuildingModel::GetProducedItem() {
  const ProductionRecipeDefinition* recipe = GetActiveRecipe();
  return recipe != nullptr ? recipe->ProducedItem : ResourceType::None;
}

double BuildingModel::GetT2LoadedResourceAmount(ResourceType type) {
  BuildingModelData* record = Data();
  if (record == nullptr || !record->ProductionT2) return 0;
  return record->GetLoadedAmount(type);
}

// A tier 2 building accepts the press only while it holds the inputs its active recipe needs;
// other types skip that test. The inputs are compared here, not consumed.
void BuildingModel::IncreaseProductionSpeed() {
  const BuildingDefinition* def = ContentDefinition();
  if (def != nullptr && def->Type == BuildingType::ProductionTier2) {
    BuildingModelData* record = Data();
    ResearchEffectManager* research = Research();
    if (record == nullptr || research == nullptr) return;
    const ResourceAmounts& needs = research->GetConsumedAmount(ID, record->ActiveRecipe);
    bool enough = true;
    for (const auto& [input, amount] : needs) {
      // Every input is read (a missing one gets its 0 entry), so no early exit.
      if (record->GetLoadedAmount(input) < static_cast<double>(amount)) enough = false;
    }
    if (!enough) return;
  }
  // Starting from 0 with no decay, eleven presses give 9.35 and the twelfth is cut from 10.2 to
  // 10.
  additionalProductionSpeed = std::min(productionSpeedMax, additionalProductionSpeed + productionSpeedIncrease);
}

void BuildingModel::EquipItem(ArtifactId artifact, ArtifactRarity rarity) {
  for (const auto& entry : Savegame::GetArtifactInventory()) {
    if (entry && entry->ID == artifact && entry->Rarity == rarity) {
      const auto chosen = entry;  // EquipArtifact removes it from the list being walked
      if (Savegame::EquipArtifact(chosen, BaseID)) Savegame::AddCustomEvent(TutorialEventId::ArtifactEquipped);
      // Leaving straight away keeps the loop from going on over a list that has just changed, and
      // means that one of several identical artifacts is equipped.
      return;
    }
  }
}

// Equipped maps an artifact to one rarity, so a different rarity in the dome counts as not
// equipped and nothing changes.
bool BuildingModel::UnequipItem(ArtifactId artifact, ArtifactRarity rarity) {
  BuildingModelData* record = Data();
  if (record == nullptr || !record->Dome) return false;
  auto it = record->Dome->Equipped.find(artifact);
  if (it == record->Dome->Equipped.end() || it->second != rarity) return false;
  record->Dome->Equipped.erase(artifact);
  Savegame::AddArtifactToInventory(artifact, rarity, true, false);
  return true;
}

// ---- BuildingPropRemover ------------------------------------------------------------------------

void BuildingPropRemover::describe(engine::Fields& f) { f("RemoveOnBuild", RemoveOnBuild); }

// Two events can remove the prop: the startup planet finishing its load while this object is
// active, or the building's model being enabled.
void BuildingPropRemover::Awake() {
  if (IPlanetLookup* planet = Game().planet) {
    planetLoaded_ = planet->PlanetLoaded().Subscribe([this](bool isStartupPlanet) {
      if (isStartupPlanet && gameObject()->activeInHierarchy()) RemoveProp();
    });
  }
  model = GetComponent<BuildingModel>();
  if (BuildingModel* m = model.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { RemoveProp(); });
}

// Clearing the reference makes a second trigger harmless, since both events may fire for the same
// prop.
void BuildingPropRemover::RemoveProp() {
  if (engine::GameObject* prop = RemoveOnBuild.get()) engine::Destroy(prop);
  RemoveOnBuild = nullptr;
}

void BuildingPropRemover::OnDisable() { planetLoaded_.Reset(); }

void BuildingPropRemover::OnDestroy() {
  planetLoaded_.Reset();
  modelEnabled_.Reset();
}

// ---- BuildingSupportContainer -------------------------------------------------------------------

void BuildingSupportContainer::describe(engine::Fields& f) {
  f("Building", Building)("Support", Support)("minIndex", minIndex)("maxIndex", maxIndex);
}

// Hides all supports before the early returns, so a base without this building shows none.
void BuildingSupportContainer::Check(BaseController* homeBase) {
  for (auto& s : Support) {
    if (engine::GameObject* go = s.get()) go->SetActive(false);
  }
  if (homeBase == nullptr) return;
  const auto& models = homeBase->GetAllBuildingModels();
  auto it = models.find(Building);
  if (it == models.end() || it->second.empty()) return;
  int n = -1;
  for (BuildingModel* m : it->second) {
    const int index = m->GetSavegameIndex();
    // Indices above maxIndex are ignored, not clamped: with maxIndex 3, models at 1 and 5 give n =
    // 1.
    if (index > n && index <= maxIndex) n = index;
  }
  const int count = static_cast<int>(Support.size());
  for (int i = 0; i <= n; ++i) {
    // Support[0] belongs to minIndex. With minIndex 2, three supports and n = 3, the first two are
    // shown. Gaps between the models' indices do not matter.
    if (i >= minIndex && i < minIndex + count) {
      if (engine::GameObject* go = Support[static_cast<size_t>(i - minIndex)].get()) go->SetActive(true);
    }
  }
}

// ---- BuildingOrderManager -----------------------------------------------------------------------

std::vector<BuildingModel*> BuildingOrderManager::GetOrderedBuildingList(const std::string& baseId) const {
  std::vector<BuildingModel*> out;
  auto it = OrderedBuildingLists.find(baseId);
  if (it == OrderedBuildingLists.end()) return out;
  for (const auto& ref : it->second) {
    engine::GameObject* go = ref.get();
    // Destroyed or inactive objects are skipped, as are models without a record below; the rest
    // keep their stored order.
    if (go == nullptr || !go->activeInHierarchy()) continue;
    BuildingModel* model = go->GetComponent<BuildingModel>();
    if (model != nullptr && model->Data() != nullptr) out.push_back(model);
  }
  return out;
}

// The returned pointers do not own the records, so they hold only as long as the save keeps them.
std::vector<BuildingModelData*> BuildingOrderManager::GetOrderedBuildingListByType(const std::string& baseId,
                                                                                   BuildingId building) const {
  std::vector<BuildingModelData*> out;
  auto it = OrderedBuildingLists.find(baseId);
  if (it == OrderedBuildingLists.end()) return out;
  // Avoids the walk over the objects when the save has no building of this kind in the base.
  if (Savegame::GetBuildingModelsForBase(baseId, building).empty()) return out;
  for (const auto& ref : it->second) {
    engine::GameObject* go = ref.get();
    if (go == nullptr || !go->activeInHierarchy()) continue;
    BuildingModel* model = go->GetComponent<BuildingModel>();
    if (model == nullptr || model->ID != building) continue;
    if (BuildingModelData* record = model->Data()) out.push_back(record);
  }
  return out;
}

}  // namespace korvel

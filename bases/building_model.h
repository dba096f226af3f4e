// BuildingModel: the component on every building object of a base. It is the building's identity
// (its BuildingId, base id and savegame index), the bridge to its save record and its content
// definition, and the owner of its production speed: the base part that anomalies and the ad
// boost raise, plus the overcharge the speed button builds up.
//
// States: placed (only ID set; Data() null, the per-frame step does nothing) -> listed (the base
// wrote BaseID, and for a slot the index) -> enabled (Initialize bound the record, OnModelEnabled
// raised). Buildings are never sold, so an enabled model stays enabled until its scene unloads.
//
// The record and the definition are cached. The record is looked up again only when the cached
// one has left the save (it was replaced or the whole save changed) or after the central system
// bumps the save epoch, so the many per-frame readers never walk the save's maps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "save/savegame.h"

namespace korvel {

class BaseController;
class ContentManager;
class ResearchEffectManager;

class BuildingModel : public engine::Component {
 public:
  static constexpr float productionSpeedIncrease = 0.85f;
  static constexpr float productionSpeedDecrease = 0.6f;
  static constexpr float productionSpeedMax = 10.0f;
  static constexpr float kMissingDataDuration = 99.0f;

  // Bumped when the savegame as a whole changed (load, repair, reset); models look their record
  // up again at their next use.
  static void BumpSaveEpoch() { ++saveEpoch_; }

  BuildingId ID = BuildingId::None;
  std::string BaseID;
  engine::Ref<engine::GameObject> UpgradeIcon;
  // The empty-slot display standing on the plot while the building is not bought.
  engine::Ref<engine::GameObject> BuildingSlot;
  engine::Event<> OnModelEnabled;

  // The record in the save at (base, ID, savegame index); null before Initialize or when absent.
  BuildingModelData* Data();
  std::shared_ptr<BuildingModelData> DataShared();
  // Stores the record in the save at this model's place, replacing what was there.
  void SetData(std::shared_ptr<BuildingModelData> record);
  const BuildingDefinition* ContentDefinition();
  float ProductionSpeedFactor() const { return productionSpeedBase + additionalProductionSpeed; }

  void Initialize(const std::string& baseId, int index);
  const std::string& GetBaseId() const { return _baseId; }
  int GetSavegameIndex() const { return _savegameIndex; }
  void SetSavegameIndex(int index) { _savegameIndex = index; }

  float GetProductionDuration(bool fromOfflineProduction);
  double GetStorageCapacity();
  const ProductionRecipeDefinition* GetActiveRecipe();
  ResourceType GetProducedItem();
  double GetT2LoadedResourceAmount(ResourceType type);

  void IncreaseProductionSpeed();
  float GetOverchargedProductionSpeed() const { return additionalProductionSpeed; }
  float GetMaxProductionSpeed() const { return productionSpeedMax; }
  float GetOverchargeRate() const { return additionalProductionSpeed / productionSpeedMax; }
  bool HighOverchargingLevel() const { return GetOverchargeRate() >= 0.5f; }

  void EquipItem(ArtifactId artifact, ArtifactRarity rarity);
  bool UnequipItem(ArtifactId artifact, ArtifactRarity rarity);
  void RaiseOnEnabled() { OnModelEnabled.Raise(); }

  // Runs the per-frame step for a frame of `deltaTime` seconds (the engine calls it from Update).
  void Step(float deltaTime);

  void describe(engine::Fields& f) override;

  float productionSpeedBase = 1;
  float additionalProductionSpeed = 0;

 protected:
  void Start() override;
  void Update() override;

 private:
  ResearchEffectManager* Research();
  ContentManager* Content();
  std::shared_ptr<BuildingModelData> LookUpRecord(bool logMissing);

  const BuildingDefinition* _contentDefinition = nullptr;
  bool definitionLooked_ = false;
  engine::Ref<ResearchEffectManager> researchEffects;
  std::weak_ptr<BuildingModelData> _cachedModelData;
  // The record _cachedModelData points at: handed out by Data() while that one has not expired,
  // without taking a shared reference each call.
  BuildingModelData* cachedRecord_ = nullptr;
  uint64_t cachedEpoch_ = 0;
  std::string _baseId;
  int _savegameIndex = 0;
  bool loggedMissing_ = false;

  static inline uint64_t saveEpoch_ = 1;
};

// Removes a scene prop from a plot once its building exists.
class BuildingPropRemover : public engine::Component {
 public:
  engine::Ref<engine::GameObject> RemoveOnBuild;
  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void RemoveProp();
  engine::Ref<BuildingModel> model;
  engine::Subscription planetLoaded_;
  engine::Subscription modelEnabled_;
};

// Shows the support pieces under a row of buildings up to the highest one bought.
class BuildingSupportContainer : public engine::Component {
 public:
  BuildingId Building = BuildingId::None;
  std::vector<engine::Ref<engine::GameObject>> Support;
  int minIndex = 0;
  int maxIndex = 99;

  void Check(BaseController* homeBase);
  void describe(engine::Fields& f) override;
};

// Each base's buildings in their order along the base's main conveyor (offline production).
class BuildingOrderManager : public engine::Component {
 public:
  using ObjectList = std::vector<engine::Ref<engine::GameObject>>;

  void ClearList() { OrderedBuildingLists.clear(); }
  void AddBase(const std::string& baseId, const ObjectList& list) {
    OrderedBuildingLists.insert_or_assign(baseId, list);
  }
  std::vector<BuildingModel*> GetOrderedBuildingList(const std::string& baseId) const;
  std::vector<BuildingModelData*> GetOrderedBuildingListByType(const std::string& baseId, BuildingId building) const;

  engine::OrderedMap<std::string, ObjectList> OrderedBuildingLists;
};

}  // namespace korvel

// BaseController: one base of a planet scene and the link between its building objects and the
// savegame. It lists the building objects of every BuildingId in a fixed order (the position in
// the list is the savegame index), enables the bought ones and shows the slots of the others,
// unlocks the whole base when its area opens, and answers the counting questions of prices,
// badges, quests, energy and offline production.
//
// The order of the editor lists below, and of the entries in each, is part of the save format:
// reordering them reassigns records to other objects. Empty entries are skipped, so the objects
// after one take the next positions.
//
// Start-up order inside the central system's after-load sequence: MapBuildingModels on every base,
// EnableBase(false) on the enabled ones, then InitAfterSavegame on every base. Start buildings of
// an enabled base are therefore enabled twice; every subscriber tolerates repeats. A locked base
// reopened from the save after that (EnableBase(false) later) brings its bought buildings back too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bases/resource_wallet.h"
#include "content/enums.h"
#include "content/purchase_result.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/data/ordered_map.h"
#include "content/definitions.h"
#include "save/savegame.h"

namespace korvel {

class BuildingModel;
class BuildingSupportContainer;
class ContentManager;
struct BuildingDefinition;
struct Formula;

class BaseController : public engine::Component {
 public:
  using ObjectList = std::vector<engine::Ref<engine::GameObject>>;
  using ModelList = std::vector<engine::Ref<BuildingModel>>;
  using PointList = std::vector<engine::Ref<engine::Transform>>;
  using ModelsById = engine::OrderedMap<BuildingId, std::vector<BuildingModel*>>;

  // Raised after a robot arm was bought (base id, building id, savegame index).
  static inline engine::Event<const std::string&, BuildingId, int> onRobotArmBought;

  // ---- scene fields, in declaration order --------------------------------------------------
  std::string BaseName;
  std::string BaseID;
  int AreaUnlockId = 0;
  engine::Ref<BuildingModel> Dome;
  engine::Ref<engine::GameObject> Storage;
  engine::Ref<BuildingModel> MainDroneHangar;
  engine::Ref<engine::GameObject> MainConveyor;
  bool isEnabled = false;
  engine::Ref<engine::GameObject> FOWClouds;
  engine::Ref<engine::Transform> MinimapBoundsMin;
  engine::Ref<engine::Transform> MinimapBoundsMax;
  ObjectList OrderedBuildingList;
  ModelList StartBuildings;
  // The editor lists, in mapping order.
  ModelList SolarPanels, IronDrillers, IronMelters, MachinePartsPress, DroneHangars, Harvesters, SulfurMiners,
      LithiumPools, CopperMines, MercuryMines, Factories, RadarStations1, RadarStations2, RadarStations3,
      RadarStations4, OilJacks, OilTankExtensions, ConnectorBelts, ConnectorBeltsSD, ConnectorPipes, SpaceCrafts,
      BugFarms, NuclearPowerPlants, NuclearSubPlants, FermentationTanks;
  std::vector<engine::Ref<BuildingSupportContainer>> BuildingSupports;
  PointList UFOHoverPoints, BugWaypoints, BugSpawnpoints;
  bool BillboardsDirtyFlag = false;

  // ---- mapping and enabling -----------------------------------------------------------------
  void MapBuildingModels();
  void MapStartBuildings();
  static std::shared_ptr<BuildingModelData> CreateBuildingModelData(const BuildingDefinition& definition,
                                                                    int savegameIndex);
  void EnableBase(bool isNewlyUnlocked);
  void EnableStartBuildingsAndSlots();
  void InitAfterSavegame();
  BuildingModel* EnableBuilding(BuildingId id, int index, bool isNewBought);
  void CheckBuildingSupports();

  // ---- queries ------------------------------------------------------------------------------
  bool isUnlocked() const { return isEnabled; }
  int GetMaxBuildings(BuildingId id) const;
  bool IsBuildingAvailableOrBougth(BuildingId id) const;
  // The live list of objects of that id, or null.
  const ObjectList* GetAllBuildingsOfType(BuildingId id) const;
  std::vector<engine::GameObject*> GetEnabledBuildings(BuildingId id) const;
  int GetBoughtBuildingCount(BuildingId id) const;
  int GetEnabledBuidingCountAllBases(BuildingId id) const;
  // The shared map, refilled by each call: buyable id -> records of that id in this base.
  const engine::OrderedMap<BuildingId, int>& getAllBuildingLevels() const;
  int GetProductionBuildingCount() const;
  // The shared map: id -> models of its active objects, in list order.
  const ModelsById& GetAllBuildingModels() const;
  int GetAmountOfAllEnabledRobotArms() const;
  int GetEnergyUsage() const;
  BuildingModel* GetDomeModel() const { return Dome.get(); }
  BuildingModel* GetDroneHangarModel() const { return MainDroneHangar.get(); }
  const std::vector<engine::Ref<engine::Component>>& GetPipesConnectingToHere() const {
    return ConnectorPipesConnectingToHere;
  }
  // Every listed object's model, bought or not (built once after the save is applied).
  const engine::OrderedMap<BuildingId, std::vector<engine::Ref<BuildingModel>>>& BuildingModelsOfAllObjects() const {
    return buildingModels;
  }
  const engine::OrderedMap<BuildingId, ObjectList>& Buildings() const { return buildings; }

  // A connector listed once however often its model is enabled (offline production would carry
  // its flow once per entry).
  void AddConnectorPipe(engine::Component* pipe) { AddOnce(ConnectorPipesConnectingToHere, pipe); }
  void AddConnectorBelt(engine::Component* belt) { AddOnce(ConnectorBeltsConnectingToHere, belt); }
  const std::vector<engine::Ref<engine::Component>>& GetBeltsConnectingToHere() const {
    return ConnectorBeltsConnectingToHere;
  }
  void SetBillboardsDirty() { BillboardsDirtyFlag = true; }
  void ActualizeBuildingBillboard(BuildingId id, int index);

  // Upgrade icons: shown over a building while its upgrade is affordable. Wallet changes only mark
  // them; they are refreshed once at the end of the frame however many changes came in.
  void RefreshUpgradeIcons();
  void CheckForUpgradeIcons() { RefreshUpgradeIcons(); }
  bool CanAffordBuildingUpgrade(BuildingId id, const ResourceAmounts& wallet) const;
  bool CanAffordPowerPlantUpgrade(BuildingModel* model) const;
  bool UpgradeIconsPending() const { return upgradeIconsDirty_; }

  // ---- buying, upgrades, robot arms and launch (base_controller_buying.cpp) ------------------
  // Prices have one computation: the plots, the buy popup, the tutorial's affordability test and
  // the purchase all ask GetBuildingCosts, so the price shown is the price paid.
  //
  // Price level of the next building of a kind here: records of the kind in this base (in every
  // base when the definition says CalcCostOverAllBases), less the ones ever bought with gems.
  int GetPriceLevel(BuildingId id) const;
  // The costs of the next building of a kind, in the cost table's order (empty without a table);
  // none when the kind is not on this planet or its price list has run out (not for sale).
  std::optional<ResourceAmounts> GetBuildingCosts(BuildingId id) const;
  // Each formula at level, truncated to a whole number and never below 0; none when a value list
  // has no entry for the level (a list that runs out never makes a purchase free).
  static std::optional<ResourceAmounts> CostsAtLevel(const std::optional<CostMap>& costs, int level);
  // The costs of the model's next upgrade (its kind's level, a nuclear plant's own level); none
  // when no upgrade is defined or its price list has run out.
  std::optional<ResourceAmounts> GetUpgradeCosts(BuildingModel* model) const;

  // Pays and records a new building on the plot buildingIndex (-1: the first free plot) and
  // enables it; the new model, or the reason it was refused with nothing paid or changed. The
  // checks run in this order: UnknownBuilding (NoPlanet without content), BaseLocked,
  // UnlockMissing, MaxReached, NoSuchPlot, PlotTaken, NotSoldForGems, NoGemPrice, PriceListEnded,
  // NoPlanet (no wallet), CannotAfford.
  PurchaseResult<BuildingModel*> BuyNewBuilding(BuildingId id, int buildingIndex, bool buySolarPanelsWithGems);
  bool BuildingIsBuyable(BuildingId id) const;
  // Pays the model's next upgrade and raises its level. Refusals, in order: NoBuilding, NoPlanet,
  // UnknownBuilding, NotBought (a nuclear plant without a record), NotForSale, PriceListEnded,
  // CannotAfford.
  PurchaseResult<> BuyUpgrade(BuildingModel* model);
  // Pays and shows the robot arm of one of this base's bought tier-2 buildings. Refusals, in
  // order: NoBuilding, NoPlanet, UnknownBuilding, NotTier2, NotBought, AlreadyBought,
  // NotInThisBase, NotForSale, PriceListEnded, CannotAfford.
  PurchaseResult<> BuyRobotArm(BuildingModel* model);
  // Starts the planet's launch: countdown, camera flight, ignition after 5 s, the planet
  // selection after 10 s. Runs once per base; needs exactly one spacecraft with its fuel loaded.
  void LaunchSpacecraft();
  bool LaunchInProgress() const { return launchStarted_; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void EnableBuildingsFromSavegame(BuildingId id);
  void SubscribeToWallet();
  bool HasRecord(BuildingId id, int index) const;
  void MarkModelsChanged() { modelsDirty_ = true; }
  engine::Routine RaiseEnabledAtEndOfFrame(bool isNewlyUnlocked);
  engine::Routine RefreshBillboards();
  engine::Routine LaunchCameraRoutine(engine::Transform* target);
  int FirstFreeIndex(BuildingId id) const;

  engine::OrderedMap<BuildingId, ObjectList> buildings;
  engine::OrderedMap<BuildingId, std::vector<engine::Ref<BuildingModel>>> buildingModels;
  bool buildingModelsSetUp = false;
  static void AddOnce(std::vector<engine::Ref<engine::Component>>& list, engine::Component* c) {
    if (c == nullptr) return;
    for (const auto& r : list) {
      if (r.get() == c) return;
    }
    list.emplace_back(c);
  }
  std::vector<engine::Ref<engine::Component>> ConnectorPipesConnectingToHere;
  std::vector<engine::Ref<engine::Component>> ConnectorBeltsConnectingToHere;
  int enabledMelters = 0;
  mutable engine::OrderedMap<BuildingId, int> _allBuildingLevels;
  mutable ModelsById _allBuildingModels;
  mutable bool modelsDirty_ = true;
  ResourceWallet::Listener ResourceChangeHandler;
  bool upgradeIconsDirty_ = false;
  engine::Subscription planetLoaded_;
  bool launchStarted_ = false;
};

}  // namespace korvel

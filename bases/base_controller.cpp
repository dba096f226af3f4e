/*
 * Ties the building objects placed in a base to their savegame records. MapBuildingModels sorts
 * the objects into one list per building id, and a position in that list is the index by which a
 * record is found. It has to run before InitAfterSavegame and EnableBase, which both walk the
 * lists: positions with a record go through EnableBuilding, the others are hidden and offer their
 * building slot. The isEnabled flag holds most of this back while the base is locked. The queries
 * at the end read either the objects' active state or the records, so their counts can differ.
 */
#include "bases/base_controller.h"

#include <algorithm>

#include "bases/building_model.h"
#include "bases/building_slot.h"
#include "buildings/building_animations.h"
#include "buildings/production_building_tier2_controller.h"
#include "buildings/radar_station_controller.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "logistics/robot_arm_controller.h"

namespace korvel {

namespace {

// Without a planet nothing counts as buyable, which makes the bought counts below come out as 0 or
// empty.
bool IsBuyable(BuildingId id) {
  IPlanetLookup* planet = Game().planet;
  return planet != nullptr && planet->isBuildingBuyable(id);
}

// Null when the savegame has no bases or none with this id. The lookup never creates an entry;
// EnableBuilding does that when it needs one.
std::shared_ptr<Savegame::Town> TownOf(const std::string& baseId) {
  if (!Savegame::Data.Bases) return nullptr;
  auto it = Savegame::Data.Bases->find(baseId);
  return it == Savegame::Data.Bases->end() ? nullptr : it->second;
}

}  // namespace

void BaseController::describe(engine::Fields& f) {
  f("BaseName", BaseName)("BaseID", BaseID)("AreaUnlockId", AreaUnlockId)("MainConveyor", MainConveyor)(
      "FOWClouds", FOWClouds)("MinimapBoundsMin", MinimapBoundsMin)("MinimapBoundsMax", MinimapBoundsMax)(
      "OrderedBuildingList", OrderedBuildingList)("StartBuildings", StartBuildings);
  f("SolarPanels", SolarPanels)("IronDrillers", IronDrillers)("IronMelters", IronMelters)(
      "MachinePartsPress", MachinePartsPress)("DroneHangars", DroneHangars)("Harvesters", Harvesters)(
      "SulfurMiners", SulfurMiners)("LithiumPools", LithiumPools)("CopperMines", CopperMines)(
      "MercuryMines", MercuryMines)("Factories", Factories)("RadarStations1", RadarStations1)(
      "RadarStations2", RadarStations2)("RadarStations3", RadarStations3)("RadarStations4", RadarStations4)(
      "OilJacks", OilJacks)("OilTankExtensions", OilTankExtensions)("ConnectorBelts", ConnectorBelts)(
      "ConnectorBeltsSD", ConnectorBeltsSD)("ConnectorPipes", ConnectorPipes)("SpaceCrafts", SpaceCrafts)(
      "BugFarms", BugFarms)("NuclearPowerPlants", NuclearPowerPlants)("NuclearSubPlants", NuclearSubPlants)(
      "FermentationTanks", FermentationTanks);
  f("BuildingSupports", BuildingSupports)("UFOHoverPoints", UFOHoverPoints)("BugWaypoints", BugWaypoints)(
      "BugSpawnpoints", BugSpawnpoints);
}

// ---- life cycle -----------------------------------------------------------------------------------

void BaseController::Awake() {
  if (IPlanetLookup* planet = Game().planet) {
    // OnEnable may have run while there was no wallet yet, so the subscription is tried again when
    // a planet is loaded.
    planetLoaded_ = planet->PlanetLoaded().Subscribe([this](bool) {
      SubscribeToWallet();
      RefreshUpgradeIcons();
    });
  }
  // If EnableBase already ran, the clouds must stay hidden, so they are switched on only for a
  // base that is still locked.
  if (!isEnabled) {
    if (engine::GameObject* fog = FOWClouds.get()) fog->SetActive(true);
  }
}

void BaseController::OnEnable() { SubscribeToWallet(); }

void BaseController::OnDisable() { ResourceChangeHandler.Reset(); }

// Both handlers capture this and would call into a destroyed object if they outlived it. The
// planet subscription is kept through OnDisable and ends only here.
void BaseController::OnDestroy() {
  planetLoaded_.Reset();
  ResourceChangeHandler.Reset();
}

void BaseController::SubscribeToWallet() {
  // This is called on every enabling and every planet load; the check keeps a single wallet
  // subscription.
  if (ResourceChangeHandler.active()) return;
  ResourceWallet* wallet = Game().Wallet();
  if (wallet == nullptr) return;
  // Many buildings may credit in one frame: only note it and refresh once at the end of the frame.
  ResourceChangeHandler = wallet->Listen([this](ResourceType, int64_t, int64_t) { upgradeIconsDirty_ = true; });
}

void BaseController::Update() {
  if (BillboardsDirtyFlag) StartRoutine(RefreshBillboards());
}

void BaseController::LateUpdate() {
  if (upgradeIconsDirty_) RefreshUpgradeIcons();
}

engine::Routine BaseController::RefreshBillboards() {
  // Cleared before the waits, not after them: otherwise Update would start one more routine in
  // each waiting frame, and a request made during the wait would be wiped out.
  BillboardsDirtyFlag = false;
  co_await engine::EndOfFrame{};
  co_await engine::EndOfFrame{};
  co_await engine::EndOfFrame{};
  for (const auto& [id, list] : buildings) {
    for (size_t k = 0; k < list.size(); ++k) {
      engine::GameObject* go = list[k].get();
      // activeInHierarchy also leaves out buildings that are active themselves but sit below an
      // inactive parent.
      if (go != nullptr && go->activeInHierarchy()) ActualizeBuildingBillboard(id, static_cast<int>(k));
    }
  }
}

void BaseController::ActualizeBuildingBillboard(BuildingId id, int index) {
  auto it = buildings.find(id);
  if (it == buildings.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return;
  engine::GameObject* go = it->second[static_cast<size_t>(index)].get();
  if (go == nullptr) return;
  // The billboard sits on the building's object or below it.
  for (engine::Component* c : go->GetComponentsInChildren<engine::Component>(true)) {
    if (auto* billboard = dynamic_cast<IProductionBuildingBillboard*>(c)) {
      billboard->UpdateStorageDisplay();
      // Only the first billboard found is refreshed.
      return;
    }
  }
}

// ---- mapping ------------------------------------------------------------------------------------

void BaseController::MapBuildingModels() {
  ContentManager* content = Game().Content();
  buildings.clear();
  MarkModelsChanged();
  // An id the content does not define gets no list at all, so GetMaxBuildings gives 0 for it. Null
  // entries are skipped and leave no gap: A, null, C becomes A, C, and C has index 1. Since
  // records are matched by index, reordering or removing placed entries changes which record a
  // building takes.
  auto map = [&](BuildingId id, const ModelList& list) {
    if (content == nullptr || content->GetBuilding(id) == nullptr) return;
    ObjectList& objects = buildings[id];
    objects.clear();
    for (const auto& entry : list) {
      if (BuildingModel* m = entry.get()) objects.emplace_back(m->gameObject());
    }
  };
  map(BuildingId::SolarPanels, SolarPanels);
  map(BuildingId::IronDriller, IronDrillers);
  map(BuildingId::IronMelter, IronMelters);
  map(BuildingId::MachinePartsPress, MachinePartsPress);
  map(BuildingId::DroneHangar, DroneHangars);
  map(BuildingId::HarvesterStation, Harvesters);
  // One id serves the sulfur miner, the lithium pool and the copper mine.
  map(BuildingId::SulfurMiner, !SulfurMiners.empty()   ? SulfurMiners
                               : !LithiumPools.empty() ? LithiumPools
                                                       : CopperMines);
  map(BuildingId::MercuryMine, MercuryMines);
  map(BuildingId::Factory, Factories);
  map(BuildingId::RadarStation1, RadarStations1);
  map(BuildingId::RadarStation2, RadarStations2);
  map(BuildingId::RadarStation3, RadarStations3);
  map(BuildingId::RadarStation4, RadarStations4);
  map(BuildingId::OilJack, OilJacks);
  map(BuildingId::OilTankExtension, OilTankExtensions);
  map(BuildingId::ConnectorBelt, ConnectorBelts);
  map(BuildingId::ConnectorBeltSD, ConnectorBeltsSD);
  map(BuildingId::ConnectorPipe, ConnectorPipes);
  map(BuildingId::SpaceCraft, SpaceCrafts);
  map(BuildingId::BugFarm, BugFarms);
  map(BuildingId::NuclearPowerPlant, NuclearPowerPlants);
  map(BuildingId::NuclearSubPlant, NuclearSubPlants);
  map(BuildingId::FermentationTank, FermentationTanks);
  // Has to come last, because it appends to the lists built above and map clears a list before
  // filling it.
  MapStartBuildings();
}

void BaseController::MapStartBuildings() {
  ContentManager* content = Game().Content();
  for (const auto& entry : StartBuildings) {
    BuildingModel* model = entry.get();
    if (model == nullptr) continue;
    const BuildingDefinition* def = model->ContentDefinition();
    if (def == nullptr) continue;  // not on this planet
    const BuildingId key = def->Id;
    engine::GameObject* go = model->gameObject();
    if (go->name() == "StorageBase5") engine::Log::Info("^^^^^ mapping storage base 5");
    ObjectList& list = buildings[key];
    // A start building may also stand in one of the lists mapped before; a second entry for the
    // same object would give it a second index.
    if (std::none_of(list.begin(), list.end(), [go](const auto& r) { return r.get() == go; })) list.emplace_back(go);
    const int index = static_cast<int>(list.size()) - 1;
    auto town = TownOf(BaseID);
    if (town) {
      town->BoughtBuildings.try_emplace(key);
      // A start building's record is made once and kept: it is created only when no record holds
      // its index, so a load never replaces one (a count test would miss a gap and overwrite).
      if (!HasRecord(key, index)) Savegame::AddBuilding(BaseID, key, CreateBuildingModelData(*def, index), false);
    }
    if (key == BuildingId::Storage) Storage = go;
    if (key == BuildingId::Dome) Dome = model;
  }
  (void)content;
  MarkModelsChanged();
}

// Makes a fresh record holding only the part its building type uses. The other parts stay null, so
// readers have to test a part before using it, as EnableBuilding does with ProductionT2.
std::shared_ptr<BuildingModelData> BaseController::CreateBuildingModelData(const BuildingDefinition& definition,
                                                                           int savegameIndex) {
  auto data = std::make_shared<BuildingModelData>();
  data->SavegameIndex = savegameIndex;
  data->ActiveRecipe = definition.DefaultRecipe;
  ContentManager* content = Game().Content();
  const BuildingDefinition* planetDef = content != nullptr ? content->GetBuilding(definition.Id) : nullptr;
  // The current content decides the type; the definition passed in serves only when the content
  // has no entry for the id.
  const BuildingType type = planetDef != nullptr ? planetDef->Type : definition.Type;
  switch (type) {
    case BuildingType::ProductionTier1:
      data->ProductionT1 = std::make_shared<ProductionTier1BuildingData>();
      break;
    case BuildingType::ProductionTier2:
      data->ProductionT2 = std::make_shared<ProductionTier2BuildingData>();
      break;
    case BuildingType::ProductionHarvester:
      data->HarvesterStation = std::make_shared<HarvesterStationData>();
      break;
    case BuildingType::Energy:
      // Other energy buildings get a record without a part of their own.
      if (definition.Id == BuildingId::NuclearPowerPlant || definition.Id == BuildingId::NuclearSubPlant) {
        data->NPP = std::make_shared<NuclearPowerPlantData>();
      }
      break;
    case BuildingType::DroneHangar:
      data->Drones = std::make_shared<DroneHangarBuildingData>();
      break;
    case BuildingType::ConnectorRobot:
      data->Connector = std::make_shared<ConnectorRobotData>();
      break;
    case BuildingType::Dome:
      data->Dome = std::make_shared<DomeData>();
      break;
    case BuildingType::SpaceCraft:
      data->Spacecraft = std::make_shared<SpacecraftData>();
      break;
    case BuildingType::OilTank:
      data->OilTank = std::make_shared<OilTankMonitorData>();
      break;
    case BuildingType::ProductionBugFarm:
      data->BugFarm = std::make_shared<BugFarmData>();
      break;
    // Types not listed, such as radar stations, need no more than the index and the recipe.
    default:
      break;
  }
  return data;
}

// Compares the SavegameIndex stored in each record, not the key it is filed under, and passes over
// null records. Without a town the answer is false.
bool BaseController::HasRecord(BuildingId id, int index) const {
  auto town = TownOf(BaseID);
  if (!town) return false;
  auto records = town->BoughtBuildings.find(id);
  if (records == town->BoughtBuildings.end()) return false;
  for (const auto& [key, record] : records->second) {
    if (record && record->SavegameIndex == index) return true;
  }
  return false;
}

// ---- enabling -----------------------------------------------------------------------------------

void BaseController::EnableBase(bool isNewlyUnlocked) {
  // Kept from before the change, so that calling this again on an open base does not enable its
  // bought buildings a second time below.
  const bool wasEnabled = isEnabled;
  // Must be set before the calls below: they read it to decide whether slots, start buildings and
  // bought buildings may appear.
  isEnabled = true;
  if (engine::GameObject* fog = FOWClouds.get()) fog->SetActive(false);
  EnableStartBuildingsAndSlots();
  // A base restored after the save was applied (its area reopened at start-up by a radar station
  // of another base) still hides its bought buildings, since InitAfterSavegame saw it locked.
  if (!wasEnabled && !isNewlyUnlocked && buildingModelsSetUp) {
    // buildingModelsSetUp means InitAfterSavegame has run. If it has not, the bought buildings are
    // left to it, and it will find the base open.
    for (const auto& [id, list] : buildings) {
      (void)list;
      EnableBuildingsFromSavegame(id);
    }
  }
  const GameContext& game = Game();
  if (!BugWaypoints.empty()) {
    if (IBugSpawner* bugs = game.BugSpawner()) bugs->AddWaypoints(BaseID, BugWaypoints, BugSpawnpoints);
  }
  game.InvalidateTotals();
  StartRoutine(RaiseEnabledAtEndOfFrame(isNewlyUnlocked));
}

// The event is held back to the end of the frame, so listeners meet the base after EnableBase and
// its caller have finished their work. The planet is looked up only after the wait, as it may have
// changed by then.
engine::Routine BaseController::RaiseEnabledAtEndOfFrame(bool isNewlyUnlocked) {
  co_await engine::EndOfFrame{};
  if (IPlanetLookup* planet = Game().planet) planet->RaiseOnBaseEnabled(this, isNewlyUnlocked);
}

// Works in two passes: first the start buildings are enabled, then each position without a record
// is hidden and its slot is shown or hidden by isEnabled. It runs when the savegame is applied and
// again on unlocking, which is how the slots of a locked base appear later.
void BaseController::EnableStartBuildingsAndSlots() {
  for (const auto& entry : StartBuildings) {
    BuildingModel* model = entry.get();
    if (model == nullptr) continue;
    if (isEnabled || model->ID == BuildingId::Dome) EnableBuilding(model->ID, model->GetSavegameIndex(), false);
  }
  for (const auto& [id, list] : buildings) {
    const BuildingRecords records = Savegame::GetBuildingModelsForBase(BaseID, id);
    for (size_t k = 0; k < list.size(); ++k) {
      // Records are matched by position: with three placed buildings and records 0 and 2, only
      // position 1 is treated as not bought.
      if (records.find(static_cast<int>(k)) != records.end()) continue;
      engine::GameObject* go = list[k].get();
      if (go == nullptr) continue;
      if (BuildingModel* model = go->GetComponent<BuildingModel>()) {
        // A building that was not bought never passes through EnableBuilding, so its base and
        // index are set here, before the slot's display is given the model.
        model->BaseID = BaseID;
        if (engine::GameObject* slot = model->BuildingSlot.get()) {
          slot->SetActive(isEnabled);
          model->SetSavegameIndex(static_cast<int>(k));
          if (auto* display = slot->GetComponent<BuildingSlotController>()) {
            display->SetBuildingModel(model);
            display->InitValues(id);
          }
        }
      }
      if (go->name() == "StorageBase5") engine::Log::Info("disabling storage base 5");
      go->SetActive(false);
    }
  }
  MarkModelsChanged();
}

// Applies the loaded savegame to the mapped objects, so both the mapping and the savegame have to
// be in place. It also runs for a locked base, where slots stay hidden and few buildings are
// enabled.
void BaseController::InitAfterSavegame() {
  EnableStartBuildingsAndSlots();
  for (const auto& [id, list] : buildings) {
    (void)list;
    EnableBuildingsFromSavegame(id);
  }
  if (!buildingModelsSetUp) {
    for (const auto& [id, list] : buildings) {
      auto& models = buildingModels[id];
      models.clear();
      for (const auto& ref : list) {
        engine::GameObject* go = ref.get();
        // An object without a model gets a null entry rather than none, so that index k means the
        // same building here and in the object list.
        models.emplace_back(go != nullptr ? go->GetComponent<BuildingModel>() : nullptr);
      }
    }
    buildingModelsSetUp = true;
  }
}

void BaseController::EnableBuildingsFromSavegame(BuildingId id) {
  auto it = buildings.find(id);
  if (it == buildings.end()) return;
  const BuildingRecords records = Savegame::GetBuildingModelsForBase(BaseID, id);
  const size_t n = it->second.size();
  for (size_t k = 0; k < n; ++k) {
    // The loop goes over placed positions, not over records: with three placed buildings, a record
    // with index 5 is passed over.
    if (records.find(static_cast<int>(k)) == records.end()) continue;
    // A locked base still initialises its dome and storage; its other bought buildings wait for
    // EnableBase.
    if (isEnabled || id == BuildingId::Dome || id == BuildingId::Storage)
      EnableBuilding(id, static_cast<int>(k), false);
  }
  CheckBuildingSupports();
}

// Brings one placed building to life: shows it, ties it to its record, sets up its displays and
// then tells the listeners. It returns null and changes nothing for an unknown id, an index out of
// range or an object that is gone. An object without a BuildingModel is shown as well, but the
// result is null and no record is attached.
BuildingModel* BaseController::EnableBuilding(BuildingId id, int index, bool isNewBought) {
  auto it = buildings.find(id);
  if (it == buildings.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return nullptr;
  engine::GameObject* go = it->second[static_cast<size_t>(index)].get();
  if (go == nullptr) return nullptr;
  BuildingModel* model = go->GetComponent<BuildingModel>();
  const bool isStart = model != nullptr && std::any_of(StartBuildings.begin(), StartBuildings.end(),
                                                       [model](const auto& r) { return r.get() == model; });
  // A start building of a locked base stays hidden although the steps below still initialise it.
  // For the dome of a locked base, isStart is true and isEnabled false, so the object is set
  // inactive; a bought building that is no start building is shown either way.
  go->SetActive(!isStart || isEnabled);
  MarkModelsChanged();
  if (model == nullptr) {
    engine::Log::Info("%%%%% Model is null on " + go->name());
    return nullptr;
  }
  model->BaseID = BaseID;
  model->SetSavegameIndex(index);
  if (model->ID == BuildingId::IronMelter) {
    ++enabledMelters;
    // Registered only when the count reaches 1, so a later melter of this base does not take over
    // the tutorial's target.
    if (enabledMelters == 1) {
      if (ITutorialDisplayManager* tutorial = Game().TutorialDisplay()) {
        tutorial->RegisterDynamicTarget("FirstIronMelterBuilding", go);
      }
    }
  }
  if (!Savegame::Data.Bases) Savegame::Data.Bases.emplace();
  // The reference points into the savegame's map, so a Town made on the next line is stored there.
  // Town and record group have to exist before Initialize runs, and try_emplace leaves existing
  // ones untouched.
  auto& town = Savegame::Data.Bases->try_emplace(BaseID).first->second;
  if (!town) town = std::make_shared<Savegame::Town>();
  town->BoughtBuildings.try_emplace(id);
  model->Initialize(BaseID, index);
  const BuildingDefinition* def = model->ContentDefinition();
  if (def != nullptr && def->Type == BuildingType::ProductionTier2) {
    if (auto* t2 = go->GetComponent<ProductionBuildingTier2Controller>()) {
      t2->CheckModel(model->Data());
      if (IProductionBuildingBillboard* billboard = t2->Billboard()) {
        billboard->SetProductionBuilding(t2);
        billboard->UpdateStorageDisplay();
      }
      if (RobotArmController* arm = t2->RobotArm.get()) {
        BuildingModelData* record = model->Data();
        // The arm is part of the placed object, so it has to be switched off as well as on. It
        // stays hidden when there is no record, no tier 2 data or the arm was not bought.
        const bool bought = record != nullptr && record->ProductionT2 && record->ProductionT2->RobotArmBought;
        arm->gameObject()->SetActive(bought);
        if (bought) arm->Initialize();
      }
    } else {
      // Without a tier 2 controller there is nothing to attach to a billboard, so every one on or
      // below the object is only refreshed.
      for (engine::Component* c : go->GetComponentsInChildren<engine::Component>(true)) {
        if (auto* billboard = dynamic_cast<IProductionBuildingBillboard*>(c)) billboard->UpdateStorageDisplay();
      }
    }
  }
  if (def != nullptr && def->Type == BuildingType::RadarStation) {
    if (RadarStationController* radar = go->GetComponent<RadarStationController>())
      radar->OnBuildingEnabled(isNewBought);
  }
  if (id == BuildingId::SolarPanels) {
    if (SolarPanelController* panel = go->GetComponent<SolarPanelController>()) panel->RotateToValue(25);
  }
  // Listeners of this event run before the drone hangar reference, the upgrade icon and the slot
  // are brought up to date below. Code that needs those finished should use the model's own event,
  // raised at the end.
  Savegame::RaiseOnBuildingModelEnabled(BaseID, id, model);
  if (id == BuildingId::DroneHangar) MainDroneHangar = model;
  if (engine::GameObject* icon = model->UpgradeIcon.get()) {
    ResourceWallet* wallet = Game().Wallet();
    // Energy buildings have their own affordability check, which takes the model. For all others
    // the wallet's resources decide, and without a wallet the icon is hidden.
    const bool energy = def != nullptr && def->Type == BuildingType::Energy;
    icon->SetActive(energy ? CanAffordPowerPlantUpgrade(model)
                           : wallet != nullptr && CanAffordBuildingUpgrade(id, wallet->GetResources()));
  }
  if (engine::GameObject* slot = model->BuildingSlot.get()) {
    // The slot is destroyed, not hidden, so an enabled building cannot go back to offering its
    // slot. Clearing the reference keeps a repeated call from destroying it again.
    engine::Destroy(slot);
    model->BuildingSlot = nullptr;
  }
  Game().InvalidateTotals();
  model->RaiseOnEnabled();
  return model;
}

void BaseController::CheckBuildingSupports() {
  for (const auto& ref : BuildingSupports) {
    if (BuildingSupportContainer* c = ref.get()) c->Check(this);
  }
}

// ---- queries ------------------------------------------------------------------------------------

int BaseController::GetMaxBuildings(BuildingId id) const {
  // Counts the placed positions, whether bought or not.
  auto it = buildings.find(id);
  return it == buildings.end() ? 0 : static_cast<int>(it->second.size());
}

// True as soon as the base has a place for the building, even if none was bought.
bool BaseController::IsBuildingAvailableOrBougth(BuildingId id) const { return GetMaxBuildings(id) > 0; }

const BaseController::ObjectList* BaseController::GetAllBuildingsOfType(BuildingId id) const {
  auto it = buildings.find(id);
  return it == buildings.end() ? nullptr : &it->second;
}

std::vector<engine::GameObject*> BaseController::GetEnabledBuildings(BuildingId id) const {
  std::vector<engine::GameObject*> out;
  if (const ObjectList* list = GetAllBuildingsOfType(id)) {
    for (const auto& ref : *list) {
      engine::GameObject* go = ref.get();
      if (go != nullptr && go->activeSelf()) out.push_back(go);
    }
  }
  return out;
}

// Counts active objects, not records. With four placed and two active the result is 2, while
// GetMaxBuildings gives 4. A locked base reports 0 even if some of its objects are active.
int BaseController::GetBoughtBuildingCount(BuildingId id) const {
  if (!isEnabled || !IsBuyable(id)) return 0;
  const ObjectList* list = GetAllBuildingsOfType(id);
  if (list == nullptr) return 0;
  return static_cast<int>(std::count_if(list->begin(), list->end(), [](const auto& r) {
    engine::GameObject* go = r.get();
    return go != nullptr && go->activeSelf();
  }));
}

int BaseController::GetEnabledBuidingCountAllBases(BuildingId id) const { return Savegame::GetBuildingCount(id); }

// Refills one member map and returns a reference to it, so the next call overwrites what an
// earlier caller still holds. The counts come from the records, not the objects, and buyable ids
// with no building bought stay in the map with 0.
const engine::OrderedMap<BuildingId, int>& BaseController::getAllBuildingLevels() const {
  _allBuildingLevels.clear();
  auto town = TownOf(BaseID);
  for (const auto& [id, list] : buildings) {
    (void)list;
    if (!IsBuyable(id)) continue;
    _allBuildingLevels.insert_or_assign(id, town ? town->GetBoughtBuildingCount(id) : 0);
  }
  return _allBuildingLevels;
}

int BaseController::GetProductionBuildingCount() const {
  if (!isEnabled) return 0;
  ContentManager* content = Game().Content();
  if (content == nullptr) return 0;
  int total = 0;
  // Only buyable ids arrive here. Three tier 1, two tier 2 and four energy buildings give 5.
  for (const auto& [id, count] : getAllBuildingLevels()) {
    const BuildingDefinition* def = content->GetBuilding(id);
    if (def == nullptr) continue;
    switch (def->Type) {
      case BuildingType::ProductionTier1:
      case BuildingType::ProductionTier2:
      case BuildingType::ProductionHarvester:
      case BuildingType::ProductionBugFarm:
        total += count;
        break;
      default:
        break;
    }
  }
  return total;
}

// The result is cached, so code that switches a building object on or off has to call
// MarkModelsChanged, or callers go on getting the earlier models. The reference stays the same
// object and its content changes with the next rebuild.
const BaseController::ModelsById& BaseController::GetAllBuildingModels() const {
  // The active objects only change through this base, so the map is rebuilt only after a change.
  if (!modelsDirty_) return _allBuildingModels;
  // Emptying the vectors instead of the whole map keeps their memory for the refill.
  for (auto& [id, models] : _allBuildingModels) models.clear();
  for (const auto& [id, list] : buildings) {
    std::vector<BuildingModel*>* models = nullptr;
    for (const auto& ref : list) {
      engine::GameObject* go = ref.get();
      if (go == nullptr || !go->activeSelf()) continue;
      BuildingModel* model = go->GetComponent<BuildingModel>();
      if (model == nullptr) continue;
      // The entry is made only when the first active model turns up, so an id without one adds
      // nothing new.
      if (models == nullptr) models = &_allBuildingModels[id];
      models->push_back(model);
    }
  }
  // Ids without an active object have no entry.
  std::vector<BuildingId> empty;
  // Erasing while looping over the map could invalidate the iteration, so the ids are collected
  // first.
  for (const auto& [id, models] : _allBuildingModels) {
    if (models.empty()) empty.push_back(id);
  }
  for (BuildingId id : empty) _allBuildingModels.erase(id);
  modelsDirty_ = false;
  return _allBuildingModels;
}

int BaseController::GetAmountOfAllEnabledRobotArms() const {
  int count = 0;
  for (const auto& [id, list] : buildings) {
    (void)id;
    for (const auto& ref : list) {
      engine::GameObject* go = ref.get();
      BuildingModel* model = go != nullptr ? go->GetComponent<BuildingModel>() : nullptr;
      BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
      // The record alone decides; whether the building or its arm is active at the moment is not
      // asked.
      if (record != nullptr && record->ProductionT2 && record->ProductionT2->RobotArmBought) ++count;
    }
  }
  return count;
}

// Sums active objects times the usage per building: three active out of five placed, at a usage of
// 4 each, add 12. Neither isEnabled nor IsBuyable is consulted, unlike in GetBoughtBuildingCount.
// Without content the result is 0.
int BaseController::GetEnergyUsage() const {
  ContentManager* content = Game().Content();
  if (content == nullptr) return 0;
  int usage = 0;
  for (const auto& [id, list] : buildings) {
    const BuildingDefinition* def = content->GetBuilding(id);
    if (def == nullptr) continue;
    const auto active = std::count_if(list.begin(), list.end(), [](const auto& r) {
      engine::GameObject* go = r.get();
      return go != nullptr && go->activeSelf();
    });
    usage += static_cast<int>(active) * def->EnergyUsage;
  }
  return usage;
}

}  // namespace korvel

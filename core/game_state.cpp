#include "core/game_state.h"

#include <algorithm>

#include "bases/base_controller.h"
#include "backend/network_manager.h"
#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "buildings/drone_hangar.h"
#include "content/content_manager.h"
#include "core/korvel_system.h"
#include "engine/core/object_refs.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "events/artifact_rules.h"
#include "events/bug_farm_controller.h"
#include "events/bug_manager.h"
#include "events/crystal_sites.h"
#include "events/premium_collectable_controller.h"
#include "events/random_events_manager.h"
#include "events/ufo_controller.h"
#include "logistics/resource_item.h"
#include "save/savegame.h"

namespace korvel {

namespace {

// What a player sees on a bought building's own object: a tier-2 building's robot arm, a power
// plant's own level (its upgrades are per plant, not per kind), the recipe a building runs.
void AddRecordState(const BuildingModelData& record, engine::Json& e) {
  if (record.ProductionT2) e["robotArm"] = record.ProductionT2->RobotArmBought;
  if (record.ActiveRecipe != RecipeId::None) e["recipe"] = std::string(engine::EnumName(record.ActiveRecipe));
  if (record.NPP) e["plantLevel"] = record.NPP->Level;
}

engine::Json BaseState(const BaseController& base) {
  engine::Json b = engine::Json::object();
  b["id"] = base.BaseID;
  b["unlocked"] = base.isUnlocked();
  b["enabled"] = base.isEnabled && base.isActiveAndEnabled();
  engine::Json buildings = engine::Json::array();
  engine::Json slots = engine::Json::array();
  for (const auto& [id, list] : base.Buildings()) {
    const BuildingRecords records = Savegame::GetBuildingModelsForBase(base.BaseID, id);
    for (size_t k = 0; k < list.size(); ++k) {
      engine::GameObject* go = list[k].get();
      if (go == nullptr) continue;
      const auto record = records.find(static_cast<int>(k));
      const bool bought = record != records.end();
      const std::string path = engine::detail::ReferencePath(go);
      if (bought) {
        engine::Json e = engine::Json::object();
        e["id"] = std::string(engine::EnumName(id));
        e["index"] = static_cast<int>(k);
        e["level"] = Savegame::GetUpgradeLevel(id);
        e["path"] = path;
        if (record->second) AddRecordState(*record->second, e);
        buildings.push_back(std::move(e));
      }
      BuildingModel* model = go->GetComponent<BuildingModel>();
      const bool isStart = std::any_of(base.StartBuildings.begin(), base.StartBuildings.end(),
                                       [model](const auto& r) { return model != nullptr && r.get() == model; });
      if (isStart) continue;
      // The object a tap reaches: the plot's slot display until the building is bought (the
      // building object stays inactive till then), the building afterwards.
      engine::GameObject* slot = model != nullptr ? model->BuildingSlot.get() : nullptr;
      engine::Json s = engine::Json::object();
      s["building"] = std::string(engine::EnumName(id));
      s["index"] = static_cast<int>(k);
      s["bought"] = bought;
      s["path"] = !bought && slot != nullptr ? engine::detail::ReferencePath(slot) : path;
      slots.push_back(std::move(s));
    }
  }
  b["buildings"] = std::move(buildings);
  b["slots"] = std::move(slots);
  return b;
}

// The random events: what runs or flies, its seconds left, what the event button offers, and the
// appearance chance in percent points.
void AddEventsState(engine::Json& state, const KorvelSystem* system) {
  const RandomEventsManager* events = system != nullptr ? system->RandomEvents.get() : nullptr;
  if (events == nullptr) return;
  using Type = RandomEventsManager::RandomEventType;
  state["events"] = {{"active", std::string(engine::EnumName(events->RunningEvent()))},
                     {"remaining", events->RunningEvent() == Type::UFO ? 0.0f : events->RemainingSeconds()},
                     {"offered", std::string(engine::EnumName(events->OfferedEvent()))},
                     {"chance", events->RandomEventAppearanceChance}};
}

// Every bought hangar's drone: its mission, where it flies (the destination the hangar's reward
// uses for the chosen area) and the whole seconds until it is back (0 at home).
engine::Json DronesState(KorvelSystem& system) {
  engine::Json drones = engine::Json::array();
  const auto& all = system.GetAllBuildingModelsFromAllBases();
  auto it = all.find(BuildingId::DroneHangar);
  if (it == all.end()) return drones;
  ContentManager* content = KorvelSystem::CurrentContent();
  const std::vector<const DroneDestinationDefinition*> unlocked =
      content != nullptr ? content->GetUnlockedDroneDestinations() : std::vector<const DroneDestinationDefinition*>{};
  for (BuildingModel* model : it->second) {
    auto* hangar = model != nullptr ? model->GetComponent<DroneHangarController>() : nullptr;
    DroneHangarBuildingData* data = hangar != nullptr && model->Data() != nullptr ? hangar->MissionData() : nullptr;
    if (data == nullptr) continue;
    engine::Json d = engine::Json::object();
    d["hangar"] = engine::detail::ReferencePath(model->gameObject());
    d["mission"] = std::string(engine::EnumName(data->MissionType));
    const int area = data->SelectedArea;
    const bool inRange = area >= 1 && static_cast<size_t>(area) <= unlocked.size();
    if (!unlocked.empty()) {
      d["destination"] = std::string(engine::EnumName(unlocked[inRange ? static_cast<size_t>(area - 1) : 0]->ID));
    } else {
      d["destination"] = nullptr;
    }
    const double left = hangar->DroneOnMission ? (data->ReturnTime - NetworkManager::GetNow()).TotalSeconds() : 0.0;
    d["returnsIn"] = left > 0 ? static_cast<int64_t>(left) : 0;
    drones.push_back(std::move(d));
  }
  return drones;
}

// Every enabled building that runs overcharged: its path and the extra speed it has now.
engine::Json OverchargedState(KorvelSystem& system) {
  engine::Json out = engine::Json::array();
  for (const auto& [id, models] : system.GetAllBuildingModelsFromAllBases()) {
    for (const BuildingModel* model : models) {
      if (model == nullptr || !(model->GetOverchargedProductionSpeed() > 0)) continue;
      out.push_back({{"path", engine::detail::ReferencePath(model->gameObject())},
                     {"additionalSpeed", model->GetOverchargedProductionSpeed()}});
    }
  }
  return out;
}

// The player's settings as the save holds them, and whether this user gets the debug popup (the
// login reply's flag as the last planet load took it).
void AddSettingsState(engine::Json& state, const KorvelSystem* system) {
  const auto& q = Savegame::Data.Quality;
  if (q) {
    state["settings"] = {
        {"music", q->SoundVolume},
        {"sfx", q->FXVolume},
        {"quality", q->QualityLevel},
        {"notifications",
         {{"allow", q->AllowNotifications}, {"drones", q->DroneNotifications}, {"storage", q->StorageNotifications}}}};
  }
  const NetworkManager* network = NetworkManager::Instance();
  const LoginDTO* login = network != nullptr ? network->GetLoginResponse() : nullptr;
  state["debug"] =
      system != nullptr && system->AllowCheating() && login != nullptr && login->user && login->user->debugMode;
}

// The wild bugs alive (a burst bug stays listed until it is removed) and every bought bug farm
// with its bugs' levels (the highest as `level`), its bug count and whether it produces.
void AddBugsState(engine::Json& state, KorvelSystem& system) {
  engine::Json bugs = engine::Json::array();
  PlanetSceneSystem* planet = system.GetCurrentPlanet();
  if (const BugManager* manager = planet != nullptr ? planet->BugSpawner.get() : nullptr) {
    for (const BugManager::AnimatedBug& bug : manager->ActiveBugs()) {
      const engine::GameObject* go = bug.BugTransform.get();
      if (go == nullptr || bug.State == BugManager::BugState::Exploding) continue;
      bugs.push_back({{"base", bug.BaseID},
                      {"type", std::string(engine::EnumName(bug.Type))},
                      {"path", engine::detail::ReferencePath(go)}});
    }
  }
  state["bugs"] = std::move(bugs);
  engine::Json farms = engine::Json::array();
  const auto& all = system.GetAllBuildingModelsFromAllBases();
  if (auto it = all.find(BuildingId::BugFarm); it != all.end()) {
    for (BuildingModel* model : it->second) {
      BugFarmController* farm = model != nullptr ? model->GetComponent<BugFarmController>() : nullptr;
      const BugFarmData* data = farm != nullptr ? farm->Farm() : nullptr;
      if (data == nullptr) continue;
      const int bugCount = static_cast<int>(data->Bugs.size());
      int highest = 0;
      engine::Json levels = engine::Json::array();
      for (const auto& [slot, bug] : data->Bugs) {
        if (!bug) continue;
        highest = std::max(highest, bug->Level);
        levels.push_back(bug->Level);
      }
      farms.push_back({{"base", model->BaseID},
                       {"path", engine::detail::ReferencePath(model->gameObject())},
                       {"level", highest},
                       {"levels", std::move(levels)},
                       {"bugs", bugCount},
                       {"producing", bugCount > 0 && farm->isActiveAndEnabled()}});
    }
  }
  state["bugFarms"] = std::move(farms);
}

// The UFO in the air or falling (null when none): whether it still flies its path, and the object
// a tap brings it down through. Then every gem riding a belt uncollected: the object a tap on it
// reaches (its floating catch button while it has one) and what it pays.
void AddUfoAndGemsState(engine::Json& state) {
  engine::Json ufo = nullptr;
  for (UfoController* u : engine::FindObjectsOfType<UfoController>()) {
    if (u == nullptr || u->HasLanded()) continue;
    ufo = {{"flying", u->IsFlying()}, {"path", engine::detail::ReferencePath(u->TapTarget())}};
    break;
  }
  state["ufo"] = std::move(ufo);
  engine::Json gems = engine::Json::array();
  for (PremiumCollectableController* gem : engine::FindObjectsOfType<PremiumCollectableController>()) {
    const ResourceItem* item = gem != nullptr ? gem->GetComponent<ResourceItem>() : nullptr;
    if (item == nullptr || gem->IsCollected || item->IsRemoved || !gem->gameObject()->activeInHierarchy()) continue;
    const GemCatcherUIButtonController* button = gem->FloatingButton.get();
    engine::GameObject* target = button != nullptr ? button->gameObject() : gem->gameObject();
    gems.push_back({{"path", engine::detail::ReferencePath(target)}, {"value", item->Value()}});
  }
  state["gems"] = std::move(gems);
}

// Every crystal field of the loaded planet: its object, its kind, the crystals left of how many,
// and whether it shows a health bar.
void AddCrystalFieldsState(engine::Json& state) {
  engine::Json fields = engine::Json::array();
  for (CrystalFieldController* field : engine::FindObjectsOfType<CrystalFieldController>()) {
    if (field == nullptr || !field->gameObject()->activeInHierarchy()) continue;
    fields.push_back({{"path", engine::detail::ReferencePath(field)},
                      {"type", std::string(engine::EnumName(field->Type))},
                      {"crystals", field->CurrentCrystalCount()},
                      {"full", field->FullCrystalCount},
                      {"healthBar", field->HealthBar() != nullptr}});
  }
  state["crystalFields"] = std::move(fields);
}

// The artifact inventory in list order (it carries over a planet change, as the gems do), and
// every bought dome with what it holds, in planet order.
void AddArtifactsState(engine::Json& state, KorvelSystem* system) {
  engine::Json inventory = engine::Json::array();
  if (Savegame::Data.Artifacts) {
    for (const auto& a : *Savegame::Data.Artifacts) {
      if (!a) continue;
      const std::string kind(engine::EnumName(a->ID));
      inventory.push_back(
          {{"id", kind}, {"kind", kind}, {"rarity", std::string(engine::EnumName(a->Rarity))}, {"new", !a->Seen}});
    }
  }
  state["artifacts"] = std::move(inventory);
  if (system == nullptr) return;
  engine::Json domes = engine::Json::array();
  for (BaseController* base : system->GetAllBases()) {
    BuildingModel* dome = base != nullptr ? base->GetDomeModel() : nullptr;
    const DomeData* data = artifacts::DomeOf(dome);
    if (data == nullptr) continue;
    engine::Json equipped = engine::Json::array();
    engine::Json rarities = engine::Json::object();
    for (const auto& [id, rarity] : data->Equipped) {
      equipped.push_back(std::string(engine::EnumName(id)));
      rarities[std::string(engine::EnumName(id))] = std::string(engine::EnumName(rarity));
    }
    // What the dome's effects act on: each producing kind's cycle in this base, as production reads it.
    engine::Json production = engine::Json::object();
    ResearchEffectManager* research = system->research();
    if (research != nullptr && base->isUnlocked()) {
      for (const auto& [id, list] : base->Buildings()) {
        for (const auto& go : list) {
          BuildingModel* model = go ? go->GetComponent<BuildingModel>() : nullptr;
          const BuildingDefinition* def =
              model != nullptr && model->Data() != nullptr ? model->ContentDefinition() : nullptr;
          const ProductionRecipeDefinition* recipe = def != nullptr ? model->GetActiveRecipe() : nullptr;
          if (recipe == nullptr ||
              (def->Type != BuildingType::ProductionTier1 && def->Type != BuildingType::ProductionTier2))
            continue;
          production[std::string(engine::EnumName(id))] = {
              {"cycleValue", research->GetTotalProductionValue(id, recipe->ID, base->BaseID, false)},
              {"cycleSeconds", research->GetProductionDuration(id, recipe->ID, base->BaseID, true)}};
          break;
        }
      }
    }
    domes.push_back({{"base", base->BaseID},
                     {"path", engine::detail::ReferencePath(dome->gameObject())},
                     {"equipped", std::move(equipped)},
                     {"rarity", std::move(rarities)},
                     {"production", std::move(production)}});
  }
  state["domes"] = std::move(domes);
}

}  // namespace

engine::Json DumpGameState() {
  engine::Json state = engine::Json::object();
  KorvelSystem* system = KorvelSystem::Instance();
  PlanetSceneSystem* planet = system != nullptr ? system->GetCurrentPlanet() : nullptr;
  if (planet != nullptr) {
    state["planet"] = planet->PlanetID;
  } else if (Savegame::Data.PlanetScene) {
    state["planet"] = *Savegame::Data.PlanetScene;
  }
  state["loaded"] = system != nullptr && system->IsPlanetLoaded();
  if (system != nullptr) {
    engine::Json bases = engine::Json::array();
    for (BaseController* b : system->GetAllBases()) bases.push_back(BaseState(*b));
    state["bases"] = std::move(bases);
  }
  engine::Json wallet = engine::Json::object();
  if (Savegame::Data.Wallet) {
    for (const auto& [type, amount] : Savegame::Data.Wallet->Resources)
      wallet[std::string(engine::EnumName(type))] = amount;
  }
  state["wallet"] = std::move(wallet);
  if (system != nullptr && system->IsPlanetLoaded()) {
    engine::Json energy = engine::Json::object();
    const int available = system->GetAvailableEnergy();
    int used = 0;
    for (BaseController* b : system->GetAllBases()) {
      if (b->isUnlocked()) used += b->GetEnergyUsage();
    }
    energy["available"] = available;
    energy["used"] = used;
    state["energy"] = std::move(energy);
    state["drones"] = DronesState(*system);
    state["overcharged"] = OverchargedState(*system);
    AddBugsState(state, *system);
  }
  AddEventsState(state, system);
  AddSettingsState(state, system);
  AddUfoAndGemsState(state);
  AddCrystalFieldsState(state);
  AddArtifactsState(state, system);
  state["frames"] = engine::Time::frameCount();
  state["gameSeconds"] = engine::Time::timeAsDouble();
  return state;
}

}  // namespace korvel

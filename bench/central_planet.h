// A fully built third planet for the central benchmarks: the central object with its managers, a
// camera with the active-base tracker, the packed content, every base of data/world/Planet_03.json
// with every slot bought, bound through the after-load sequence against a scripted backend.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "backend/backend_settings.h"
#include "backend/network_manager.h"
#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "core/area_progress_manager.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"
#include "core/planet_scene_system.h"
#include "core/testing/process_state.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/json.h"
#include "engine/platform/platform.h"
#include "engine/world/camera.h"
#include "events/random_events_manager.h"
#include "save/savegame.h"

namespace korvel::bench {

// Copies the whole file through its stream buffer. A path that cannot be opened raises no error
// here and gives an empty string, so a missing data file shows up only where the text is used.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Maps a building kind to the matching list member of the base. The pointer refers into `b`, so it
// is good only while that base lives. Kinds without a case, such as Storage, Dome and None, give
// null, and BuildPlanet then skips the whole slot list. A new buyable kind needs a case here, or
// its slots drop out of the planet and of buildingCount() without a message.
inline BaseController::ModelList* ListFor(BaseController& b, BuildingId id) {
  switch (id) {
    case BuildingId::IronDriller:
      return &b.IronDrillers;
    case BuildingId::IronMelter:
      return &b.IronMelters;
    case BuildingId::MachinePartsPress:
      return &b.MachinePartsPress;
    case BuildingId::DroneHangar:
      return &b.DroneHangars;
    case BuildingId::HarvesterStation:
      return &b.Harvesters;
    case BuildingId::SulfurMiner:
      return &b.SulfurMiners;
    case BuildingId::MercuryMine:
      return &b.MercuryMines;
    case BuildingId::Factory:
      return &b.Factories;
    case BuildingId::RadarStation1:
      return &b.RadarStations1;
    case BuildingId::RadarStation2:
      return &b.RadarStations2;
    case BuildingId::RadarStation3:
      return &b.RadarStations3;
    case BuildingId::RadarStation4:
      return &b.RadarStations4;
    case BuildingId::ConnectorBeltSD:
      return &b.ConnectorBeltsSD;
    case BuildingId::SpaceCraft:
      return &b.SpaceCrafts;
    case BuildingId::BugFarm:
      return &b.BugFarms;
    case BuildingId::NuclearPowerPlant:
      return &b.NuclearPowerPlants;
    case BuildingId::NuclearSubPlant:
      return &b.NuclearSubPlants;
    case BuildingId::FermentationTank:
      return &b.FermentationTanks;
    default:
      return nullptr;
  }
}

// All the work happens in the constructor: it binds the scripted backend, creates the objects,
// builds the bases and steps until the planet reports loaded. Callers check ok() before timing
// Frame(). The public pointers are plain views of engine components, set during construction.
class BuiltPlanet3 {
 public:
  BuiltPlanet3() : scoped_(platform_.services()) {
    engine::Log::SetStderrEnabled(false);
    // A planet made before this one (the benchmark library calls the body more than once) left
    // its data folder and services bound; they point into a platform that is gone.
    testing::ResetProcessState();
    BackendSettings settings;
    settings.baseUrl = "https://backend.bench";
    settings.digestSalt = "BenchSalt-14ch";
    SetBackendSettings(settings);
    // The content files are read once up front, so the loader below answers from memory and not
    // from disk.
    for (std::string_view name : ContentManager::ContentTypesToLoad) {
      texts_.emplace(std::string(name),
                     ReadText(std::string(KORVEL_SOURCE_DIR) + "/data/content/" + std::string(name) + ".json"));
    }
    // Cuts the first eight characters, the length of "Content/", and looks up the rest:
    // "Content/Abc" becomes "Abc". The prefix itself is not compared, and a path shorter than
    // eight characters makes substr throw. Names not in texts_ give nullopt. The lambda holds
    // `this`, so it must not be called after this object is gone.
    ContentManager::services.packedText = [this](const std::string& path) -> std::optional<std::string> {
      auto it = texts_.find(path.substr(std::string("Content/").size()));
      return it == texts_.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // The account carries a null savegame: the state of the bases comes from BuildPlanet, which
    // fills Savegame directly.
    engine::Json user = {{"sessiontoken", "t"},
                         {"secret", "s"},
                         {"userid", "bench"},
                         {"created", "2026-12-01T10:00:00Z"},
                         {"loggedIn", "2026-12-26T05:18:27Z"},
                         {"Savegame", nullptr},
                         {"GPID", "-"},
                         {"debugMode", false},
                         {"serverMessages", engine::Json::object()}};
    engine::Json reply = {{"timestamp", "2026-12-26T05:18:27Z"}, {"user", user}, {"loginType", 1}};
    // One reply is queued, before any frame runs, so it is there when the first step pumps the
    // fake connection.
    platform_.http.QueueReply(200, reply.dump());
    // The fake connection is pumped from inside the frame, in the PreUpdate phase, so each step of
    // the runtime also moves the backend traffic forward.
    pump_ = runtime_.AddFrameHook(engine::FramePhase::PreUpdate, [this] { platform_.http.Pump(); });

    engine::GameObject* cameraObject = engine::GameObject::Create("SurfaceCamera");
    // Both objects stay inactive until their components are added and the references between them
    // are set, so nothing goes active half wired. The camera object is made first because TouchCam
    // and SurfaceCamera below point at its components.
    cameraObject->SetActive(false);
    auto* cam = cameraObject->AddComponent<engine::Camera>();
    cameraObject->AddComponent<PanZoomCamera>();
    cameraObject->AddComponent<ActiveBaseChecker>();
    engine::GameObject* central = engine::GameObject::Create("Central");
    central->SetActive(false);
    system = central->AddComponent<KorvelSystem>();
    content = central->AddComponent<ContentManager>();
    central->AddComponent<DelayedEventHandler>();
    central->AddComponent<ResourceWallet>();
    research = central->AddComponent<ResearchEffectManager>();
    central->AddComponent<AreaProgressManager>()->TouchCam = cameraObject->GetComponent<PanZoomCamera>();
    central->AddComponent<BuildingOrderManager>();
    auto* events = central->AddComponent<RandomEventsManager>();
    system->SurfaceCamera = cam;
    system->RandomEvents = events;
    central->SetActive(true);
    cameraObject->SetActive(true);
    // BuildPlanet needs `system` and `content` from above, and AfterPlanetLoaded needs the planet
    // that BuildPlanet binds, so these calls cannot change places.
    BuildPlanet();
    system->AfterPlanetLoaded(false);
    // Gives loading at most 30 frames, which is half a second of game time at 60 frames a second,
    // and stops as soon as it is done. If that is not enough, the loop just ends and ok() returns
    // false.
    for (int i = 0; i < 30 && !system->IsPlanetLoaded(); ++i) runtime_.Step(1.0f / 60.0f);
  }

  // The body of a destructor runs before the members are destroyed, so the process state is reset
  // while platform_, texts_ and runtime_ still exist.
  ~BuiltPlanet3() { testing::ResetProcessState(); }

  void Frame() { runtime_.Step(1.0f / 60.0f); }
  bool ok() const { return system->IsPlanetLoaded(); }
  // Counts the slot buildings only; the Storage and Dome of each base are not put in `models`.
  size_t buildingCount() const { return models.size(); }

  KorvelSystem* system = nullptr;
  ContentManager* content = nullptr;
  ResearchEffectManager* research = nullptr;
  std::vector<BuildingModel*> models;

 private:
  void BuildPlanet() {
    const engine::Json world =
        engine::Json::parse(ReadText(std::string(KORVEL_SOURCE_DIR) + "/data/world/Planet_03.json"));
    engine::GameObject* root = engine::GameObject::Create("Planet_03");
    auto* planet = root->AddComponent<PlanetSceneSystem>();
    planet->PlanetID = "Planet_03";
    planet->EnergyUsage = EnergyUsageType::Nuclear;
    system->BindPlanetForTesting(planet, {}, false);
    // The bases are walked twice: Savegame::Init takes the full list of ids, and it has to run
    // before the second walk adds buildings under those ids.
    std::vector<std::string> ids;
    for (const auto& b : world["Bases"]) ids.push_back(b["BaseID"].get<std::string>());
    Savegame::Init(ids);
    Savegame::HasLoadedData = true;
    for (const auto& layout : world["Bases"]) {
      const std::string id = layout["BaseID"].get<std::string>();
      engine::GameObject* go = engine::GameObject::Create(id, root->transform());
      // The base stays inactive until its id, bounds, start buildings and bought slots are all in
      // place; it is switched on at the end of this pass.
      go->SetActive(false);
      auto* base = go->AddComponent<BaseController>();
      base->BaseID = id;
      base->AreaUnlockId = layout.value("AreaUnlockId", 0);
      // Turns a pair of ground coordinates into a child object: [12, 30] gives the position (12,
      // 0, 30).
      auto marker = [&](const char* name, const engine::Json& xz) {
        engine::GameObject* m = engine::GameObject::Create(name, go->transform());
        m->transform()->SetPosition({xz[0].get<float>(), 0, xz[1].get<float>()});
        return m->transform();
      };
      base->MinimapBoundsMin = marker("MinimapBoundsMin", layout["MinimapBoundsMin"]);
      base->MinimapBoundsMax = marker("MinimapBoundsMax", layout["MinimapBoundsMax"]);
      // Start buildings belong to the base from the beginning, so they get a model but no
      // bought-building record in the savegame.
      for (BuildingId startId : {BuildingId::Storage, BuildingId::Dome}) {
        engine::GameObject* s = engine::GameObject::Create(std::string(engine::EnumName(startId)), go->transform());
        auto* m = s->AddComponent<BuildingModel>();
        m->ID = startId;
        base->StartBuildings.emplace_back(m);
      }
      for (const auto& list : layout["SlotLists"]) {
        // A building name the enum does not know becomes None, for which ListFor returns null, so
        // the list is skipped and not treated as an error.
        const BuildingId kind =
            engine::EnumFromName<BuildingId>(list["Building"].get<std::string>()).value_or(BuildingId::None);
        BaseController::ModelList* target = ListFor(*base, kind);
        if (target == nullptr) continue;
        // Only the number of slots matters, not their contents: three slots give the indices 0, 1
        // and 2.
        int index = 0;
        for (const auto& slot : list["Slots"]) {
          (void)slot;
          engine::GameObject* b = engine::GameObject::Create(list["Building"].get<std::string>(), go->transform());
          auto* m = b->AddComponent<BuildingModel>();
          m->ID = kind;
          target->emplace_back(m);
          models.push_back(m);
          // A kind without a definition in the content still gets its model and is counted, but
          // has no savegame record. The index moves on either way, so it stays equal to the slot's
          // position in the list.
          if (const BuildingDefinition* def = content->GetBuilding(kind)) {
            Savegame::AddBuilding(id, kind, BaseController::CreateBuildingModelData(*def, index), false);
          }
          ++index;
        }
      }
      go->SetActive(true);
      planet->Bases.emplace_back(base);
      // The first base in the order of the world file becomes the start base.
      if (!planet->StartBase.get()) planet->StartBase = base;
    }
    // Every base open: the after-load sequence enables them through their bought radar stations.
    for (BaseController* b : [&] {
           // Copies the plain pointers out of the planet's reference wrappers; the temporary
           // vector lives until the loop ends.
           std::vector<BaseController*> v;
           for (auto& r : planet->Bases) v.push_back(r.get());
           return v;
         }()) {
      b->isEnabled = true;
    }
  }

  // The order of these members matters. They are built from top to bottom, and scoped_ takes the
  // services of platform_, so platform_ must come before it. They are destroyed in reverse: the
  // frame hook goes first and the runtime last.
  engine::Runtime runtime_;
  engine::FakePlatform platform_;
  engine::ScopedPlatform scoped_;
  // Keyed by the bare content name, without folder or extension.
  ContentManager::ContentTexts texts_;
  engine::Subscription pump_;
};

}  // namespace korvel::bench

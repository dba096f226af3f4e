// Test fixture: the main scene's central object with every manager this code base has, recording
// interface seams, a surface camera, the packed content set, a fake backend that answers the
// development start's registration, and helpers that build a planet scene in code.
//
//   class MyTest : public korvel::testing::CentralFixture {};
//   TEST_F(MyTest, X) {
//     auto& p = BuildPlanet("Planet_01", {{"BASE_01", 0}, {"BASE_02", 1}});
//     Bind();                                  // AfterPlanetLoaded + after-load sequence
//     EXPECT_TRUE(system->IsPlanetLoaded());
//   }
// Time only moves through Step/StepFrames (a manual clock).
#pragma once

#include <fstream>
#include <map>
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
#include "buildings/radar_station_controller.h"
#include "content/content_manager.h"
#include "core/area_progress_manager.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"
#include "core/planet_scene_system.h"
#include "core/testing/process_state.h"
#include "core/testing/recording_seams.h"
#include "engine/core/object.h"
#include "engine/core/testing.h"
#include "engine/platform/platform.h"
#include "engine/world/camera.h"
#include "events/random_events_manager.h"
#include "save/savegame.h"

namespace korvel::testing {

// Sets up a running game in code: process-wide services answering from fakes, then a scene of
// interface, camera and central objects wired together, then an optional planet. SetUp resets the
// shared state before pointing it at this fixture's clock, content texts and data folder, queues
// the registration reply, and activates the central object once its fields are set. A test then
// calls BuildPlanet to create bases with their buildings, and Bind to hand the planet to the
// system and step frames until loading ends. The services hold pointers into the fixture, so
// TearDown resets them again.
inline std::string ReplyForRegistration(const std::string& userid = "dev-user") {
  engine::Json user = engine::Json::object();
  user["sessiontoken"] = "token-1";
  user["secret"] = "secret-1";
  user["userid"] = userid;
  user["created"] = "2026-12-01T10:00:00Z";
  user["loggedIn"] = "2026-12-26T05:18:27Z";
  user["Savegame"] = nullptr;
  user["GPID"] = "-";
  user["debugMode"] = false;
  user["serverMessages"] = engine::Json::object();
  engine::Json reply = engine::Json::object();
  reply["timestamp"] = "2026-12-26T05:18:27Z";
  reply["user"] = user;
  reply["loginType"] = 1;
  return reply.dump();
}

// Reads one JSON file per content type from the source tree, keyed by the bare type name without
// folder or extension. A file that cannot be opened still gets its key, with an empty text.
inline ContentManager::ContentTexts PackedContentTexts() {
  ContentManager::ContentTexts texts;
  for (std::string_view name : ContentManager::ContentTypesToLoad) {
    std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/data/content/" + std::string(name) + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    texts.emplace(std::string(name), ss.str());
  }
  return texts;
}

// The process-wide state a fresh start needs: every owner reset, then the test backend, `now` as
// the server's clock, and the content store reading `texts` (which must outlive the test: a start
// without the boot scene reads the packed texts).
template <typename Now>
void ResetForFreshStart(Now now, const ContentManager::ContentTexts* texts) {
  // Has to come first: it clears the backend settings, the realtime source and the content
  // services that the lines below fill in.
  ResetProcessState();
  BackendSettings settings;
  settings.baseUrl = "https://backend.test";
  settings.digestSalt = "TestSalt-14chr";
  SetBackendSettings(settings);
  NetworkManager::SetRealtimeSource(now);
  // Captures the pointer, not a copy of the texts. The prefix is cut by length and not compared,
  // so a path must start with "Content/": "Content/Abc" looks up "Abc". A name without a text
  // answers nullopt.
  ContentManager::services.packedText = [texts](const std::string& path) -> std::optional<std::string> {
    auto it = texts->find(path.substr(std::string("Content/").size()));
    return it == texts->end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

class CentralFixture : public engine::testing::RuntimeFixture {
 public:
  // What a test states about one base. BuildPlanet turns it into an object under the planet root.
  struct BaseLayout {
    std::string id;
    int areaUnlockId = 0;
    // Building kind -> how many objects its editor list holds.
    std::vector<std::pair<BuildingId, int>> lists;
    // The y of these two holds the z coordinate on the ground: {10, 40} places the marker at (10,
    // 0, 40).
    glm::vec2 boundsMin{0, 0};
    glm::vec2 boundsMax{0, 0};
    // When false, no marker objects are made and the base's MinimapBoundsMin and MinimapBoundsMax
    // stay as the controller initialises them.
    bool markers = true;
  };

 protected:
  CentralFixture() : scoped_(platform_.services()) {}

  void SetUp() override {
    texts_ = PackedContentTexts();
    // Both arguments refer to this fixture: the clock through the captured this, the texts by
    // address. They are used for as long as the services keep them, which ends with the reset in
    // TearDown.
    ResetForFreshStart([this] { return clock().Now(); }, &texts_);
    // Set after the reset, which also clears the savegame's services.
    Savegame::services.dataFolder = &platform_.dataFolder;
    // Queued before the central object wakes, so a registration sent during the start finds its
    // reply waiting. A test that wants another reply or a failure clears autoRegister_ and queues
    // its own.
    if (autoRegister_) platform_.http.QueueReply(200, ReplyForRegistration());
    // Pumps the fake HTTP in the PreUpdate phase, so replies move along as the test steps frames.
    pump_ = runtime().AddFrameHook(engine::FramePhase::PreUpdate, [this] { platform_.http.Pump(); });

    ui_ = engine::GameObject::Create("UI");
    hud = ui_->AddComponent<RecordingHUD>();
    popups = ui_->AddComponent<RecordingPopups>();
    menus = ui_->AddComponent<RecordingMenus>();
    minimap = ui_->AddComponent<RecordingMinimap>();
    music = ui_->AddComponent<RecordingMusic>();
    hudAudio = ui_->AddComponent<engine::AudioSource>();
    hud->audio = hudAudio;
    tutorialObject_ = engine::GameObject::Create("TutorialLayer");
    tutorial = tutorialObject_->AddComponent<RecordingTutorialDisplay>();
    tutorialObject_->SetActive(false);

    camera_ = engine::GameObject::Create("SurfaceCamera");
    // Kept inactive while it is put together: on an active object AddComponent runs Awake and
    // OnEnable at once, before the central object exists.
    camera_->SetActive(false);
    auto* cam = camera_->AddComponent<engine::Camera>();
    touchCam = camera_->AddComponent<PanZoomCamera>();
    checker = camera_->AddComponent<ActiveBaseChecker>();

    central_ = engine::GameObject::Create("Central");
    // Inactive for the same reason: otherwise the first manager would wake before its siblings
    // were added and before the seams below were assigned.
    central_->SetActive(false);
    system = central_->AddComponent<KorvelSystem>();
    content = central_->AddComponent<ContentManager>();
    central_->AddComponent<DelayedEventHandler>();
    wallet = central_->AddComponent<ResourceWallet>();
    research = central_->AddComponent<ResearchEffectManager>();
    areas = central_->AddComponent<AreaProgressManager>();
    order = central_->AddComponent<BuildingOrderManager>();
    events = central_->AddComponent<RandomEventsManager>();
    system->SurfaceCamera = cam;
    system->RandomEvents = events;
    system->HUD = hud;
    system->Popups = popups;
    system->Menus = menus;
    system->Minimap = minimap;
    system->BackgroundMusic = music;
    system->TutorialDisplay = tutorial;
    areas->TouchCam = touchCam;
    areas->Minimap = minimap;
    // Awake and OnEnable of the managers run inside this call, with all the fields above in place.
    // The camera follows, so its components wake when the central ones already have.
    central_->SetActive(true);
    camera_->SetActive(true);
  }

  // Drops the process-wide callbacks and pointers that lead into this fixture before its members
  // are destroyed.
  void TearDown() override { ResetProcessState(); }

  // A planet root with one base per layout; each base gets a storage and a dome as start buildings
  // and an object with a BuildingModel (and a slot object) per editor-list entry.
  PlanetSceneSystem& BuildPlanet(const std::string& planetId, const std::vector<BaseLayout>& layouts,
                                 const std::string& startBase = {}) {
    // A second call makes another root and moves planetRoot_ and planet to it, while bases keeps
    // the earlier entries except where an id repeats.
    planetRoot_ = engine::GameObject::Create(planetId);
    planet = planetRoot_->AddComponent<PlanetSceneSystem>();
    planet->PlanetID = planetId;
    planet->InitResources = {ResourceType::IronOre};
    planet->InitResourceValues = {20};
    planet->CameraStartPosition = {150, 60, 150};
    for (const BaseLayout& layout : layouts) {
      engine::GameObject* go = engine::GameObject::Create(layout.id, planetRoot_->transform());
      // Holds back Awake for the controller and for the buildings created under it until ids,
      // markers and lists are filled. SetActive(true) at the end of the loop body then wakes them
      // together.
      go->SetActive(false);
      auto* base = go->AddComponent<BaseController>();
      base->BaseID = layout.id;
      base->BaseName = layout.id;
      base->AreaUnlockId = layout.areaUnlockId;
      if (layout.markers) {
        auto* mn = engine::GameObject::Create("MinimapBoundsMin", go->transform());
        mn->transform()->SetPosition({layout.boundsMin.x, 0, layout.boundsMin.y});
        auto* mx = engine::GameObject::Create("MinimapBoundsMax", go->transform());
        mx->transform()->SetPosition({layout.boundsMax.x, 0, layout.boundsMax.y});
        base->MinimapBoundsMin = mn->transform();
        base->MinimapBoundsMax = mx->transform();
      }
      // Start buildings go into StartBuildings and into none of the editor lists.
      base->StartBuildings.emplace_back(AddBuilding(go, BuildingId::Storage, "Storage"));
      base->StartBuildings.emplace_back(AddBuilding(go, BuildingId::Dome, "Dome"));
      for (const auto& [id, count] : layout.lists) {
        // The index keeps names apart and follows the list order: a count of 2 for SolarPanels
        // gives SolarPanels_0 and SolarPanels_1.
        for (int k = 0; k < count; ++k) {
          BuildingModel* m = AddBuilding(go, id, std::string(engine::EnumName(id)) + "_" + std::to_string(k));
          EditorList(*base, id).emplace_back(m);
        }
      }
      go->SetActive(true);
      planet->Bases.emplace_back(base);
      bases[layout.id] = base;
    }
    // Without a startBase the first layout is the start. A given startBase must be the id of a
    // built base, as the map lookup adds a null entry for an unknown one. With no layouts
    // StartBase is left alone.
    if (!layouts.empty()) planet->StartBase = bases[startBase.empty() ? layouts.front().id : startBase];
    return *planet;
  }

  // Creates the building under the base but puts it in no list; the caller does that with the
  // returned model.
  static BuildingModel* AddBuilding(engine::GameObject* base, BuildingId id, const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name, base->transform());
    auto* model = go->AddComponent<BuildingModel>();
    model->ID = id;
    // Storage and dome are placed as start buildings and get no slot. For the others the slot is a
    // child of the base, beside the building, so switching the building off leaves the slot
    // active.
    if (id != BuildingId::Storage && id != BuildingId::Dome) {
      engine::GameObject* slot = engine::GameObject::Create("Slot", base->transform());
      model->BuildingSlot = slot;
    }
    // The four radar kinds also carry their own controller next to the model.
    if (id == BuildingId::RadarStation1 || id == BuildingId::RadarStation2 || id == BuildingId::RadarStation3 ||
        id == BuildingId::RadarStation4) {
      go->AddComponent<RadarStationController>();
    }
    return model;
  }

  // Returns the base's own list by reference, so that what BuildPlanet appends lands in the
  // controller.
  static BaseController::ModelList& EditorList(BaseController& b, BuildingId id) {
    switch (id) {
      case BuildingId::SolarPanels:
        return b.SolarPanels;
      case BuildingId::IronDriller:
        return b.IronDrillers;
      case BuildingId::IronMelter:
        return b.IronMelters;
      case BuildingId::MachinePartsPress:
        return b.MachinePartsPress;
      case BuildingId::DroneHangar:
        return b.DroneHangars;
      case BuildingId::HarvesterStation:
        return b.Harvesters;
      case BuildingId::SulfurMiner:
        return b.SulfurMiners;
      case BuildingId::MercuryMine:
        return b.MercuryMines;
      case BuildingId::Factory:
        return b.Factories;
      case BuildingId::RadarStation1:
        return b.RadarStations1;
      case BuildingId::RadarStation2:
        return b.RadarStations2;
      case BuildingId::RadarStation3:
        return b.RadarStations3;
      case BuildingId::RadarStation4:
        return b.RadarStations4;
      case BuildingId::OilJack:
        return b.OilJacks;
      case BuildingId::BugFarm:
        return b.BugFarms;
      case BuildingId::NuclearPowerPlant:
        return b.NuclearPowerPlants;
      case BuildingId::NuclearSubPlant:
        return b.NuclearSubPlants;
      case BuildingId::FermentationTank:
        return b.FermentationTanks;
      case BuildingId::SpaceCraft:
        return b.SpaceCrafts;
      case BuildingId::ConnectorBeltSD:
        return b.ConnectorBeltsSD;
      case BuildingId::ConnectorPipe:
        return b.ConnectorPipes;
      case BuildingId::OilTankExtension:
        return b.OilTankExtensions;
      // Any kind without a case above ends up here, so a new kind with a list of its own needs its
      // own case.
      default:
        return b.ConnectorBelts;
    }
  }

  // Binds the built planet and steps until the after-load sequence has finished.
  void Bind(int maxFrames = 10) {
    // This call only begins the sequence; the frames stepped below carry it to its end. The loop
    // stops at the first loaded frame, or silently after maxFrames, so a test that depends on the
    // load should check IsPlanetLoaded itself.
    system->AfterPlanetLoaded(false);
    for (int i = 0; i < maxFrames && !system->IsPlanetLoaded(); ++i) Step();
  }

  // Declared before scoped_, which is constructed from its services; members are destroyed in
  // reverse order, so the platform outlives the scope.
  engine::FakePlatform platform_;
  engine::ScopedPlatform scoped_;
  // The content services hold this map's address, so it must stay a member and not become a local
  // of SetUp.
  ContentManager::ContentTexts texts_;
  // Read once in SetUp, so a derived fixture changes it earlier, for example in its constructor.
  bool autoRegister_ = true;
  engine::Subscription pump_;
  engine::GameObject* ui_ = nullptr;
  engine::GameObject* tutorialObject_ = nullptr;
  engine::GameObject* camera_ = nullptr;
  engine::GameObject* central_ = nullptr;
  engine::GameObject* planetRoot_ = nullptr;

  KorvelSystem* system = nullptr;
  ContentManager* content = nullptr;
  ResourceWallet* wallet = nullptr;
  ResearchEffectManager* research = nullptr;
  AreaProgressManager* areas = nullptr;
  BuildingOrderManager* order = nullptr;
  RandomEventsManager* events = nullptr;
  PanZoomCamera* touchCam = nullptr;
  ActiveBaseChecker* checker = nullptr;
  RecordingHUD* hud = nullptr;
  RecordingPopups* popups = nullptr;
  RecordingMenus* menus = nullptr;
  RecordingMinimap* minimap = nullptr;
  RecordingMusic* music = nullptr;
  RecordingTutorialDisplay* tutorial = nullptr;
  engine::AudioSource* hudAudio = nullptr;
  // Null until BuildPlanet runs, unlike the pointers above, which SetUp fills.
  PlanetSceneSystem* planet = nullptr;
  // The built bases by BaseID, for tests to pick one by name.
  std::map<std::string, BaseController*> bases;
};

}  // namespace korvel::testing

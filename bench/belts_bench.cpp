// One frame of a base whose main belt is full (every spot occupied), with side belts feeding
// inserters: the game's main per-frame cost. Reported as ns per item on the belt.
// BM_FullMainBeltFromSpawnPoints: the same with the items under six spawn points of their own.
// BM_BuiltPlanetWithArmsFrame: one frame of the fully built third planet with its production
// running: every tier-1 building puts its items onto a main belt through an inserter, and every
// tier-2 building has its robot arm taking inputs off that belt (Arg 1; Arg 0 the same without
// arms, so the tier-2 buildings stand idle). Reported as us per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bases/resource_wallet.h"
#include "bench/central_planet.h"
#include "buildings/production_building_tier1_controller.h"
#include "buildings/production_building_tier2_controller.h"
#include "content/mappers.h"
#include "core/korvel_system.h"
#include "core/registration.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "engine/world/world_systems.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/non_main_conveyor.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"
#include "logistics/robot_arm_controller.h"
#include "save/savegame.h"
#include "core/testing/item_template.h"

namespace {

using namespace korvel;

using testing::ItemTemplate;

// `spawnPoints` > 0: the items are spawned under that many spawn points of their own, taking turns
// (as producers spawn under their buildings' spawn points), so neighbours on the belt have
// different parents; 0: all under the pool.
void FullMainBeltFrame(benchmark::State& state, int spawnPoints) {
  engine::Log::SetStderrEnabled(false);
  auto runtime = std::make_unique<engine::Runtime>();
  Savegame::Data = Savegame::SavegameData{};
  Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
  engine::GameObject* central = engine::GameObject::Create("Central");
  central->SetActive(false);
  auto* system = central->AddComponent<KorvelSystem>();
  central->AddComponent<ResourceWallet>();
  KorvelSystem::SetInstanceForTesting(system);
  system->ChangeConveyorSpeed(6);

  const float length = static_cast<float>(state.range(0));
  engine::GameObject* beltObject = engine::GameObject::Create("MainConveyor");
  auto* spline = beltObject->AddComponent<engine::SplineComponent>();
  spline->SetPoints({{0, 0.5f, 0}, {length * 0.5f, 0.5f, 20}, {length, 0.5f, 0}});
  auto* belt = beltObject->AddComponent<NonPhysicsConveyorSpline>();
  belt->Path = spline;
  belt->EnsureStarted();
  const engine::Template t = ItemTemplate();
  engine::SpawnPool* pool = engine::Pools::Get(ResourceItem::kPoolName);
  std::vector<engine::Transform*> points;
  for (int i = 0; i < spawnPoints; ++i) {
    engine::GameObject* building = engine::GameObject::Create("Building");
    building->transform()->SetPosition({40.0f * static_cast<float>(i), 0.0f, -15.0f});
    building->transform()->SetLocalEulerAngles({0.0f, 30.0f * static_cast<float>(i), 0.0f});
    engine::GameObject* point = engine::GameObject::Create("OreSpawnPoint", building->transform());
    point->transform()->SetLocalPosition({0.0f, 2.0f, 3.0f});
    points.push_back(point->transform());
  }
  size_t spawned = 0;
  auto spawn = [&](glm::vec3 at) {
    engine::Transform* parent = points.empty() ? nullptr : points[spawned++ % points.size()];
    return pool->Spawn(t, at, glm::quat(1, 0, 0, 0), parent);
  };
  const float L = belt->TravelDistance;
  for (int k = 0; k < belt->ItemSpotCount; ++k) {
    const float d = static_cast<float>(k);
    if (d > L) break;
    glm::vec3 at = belt->GetSpotPosition(k);
    at.y += 0.6f;
    engine::GameObject* go = spawn(at);
    belt->TryInsert(go->GetComponent<ResourceItem>(), d / L, glm::vec3(0.0f), false);
  }
  // Side belts of twenty buildings, each with an inserter at the belt and items riding.
  std::vector<NonMainConveyor*> sides;
  std::vector<ConveyorInserter*> inserters;
  for (int b = 0; b < 20; ++b) {
    const float d = L * (0.05f + 0.9f * static_cast<float>(b) / 20.0f);
    const glm::vec3 onBelt = spline->WorldPositionAtDistance(d);
    engine::GameObject* in = engine::GameObject::Create("Inserter");
    in->transform()->SetPosition(onBelt + glm::vec3(0, 1.0f, 0));
    auto* inserter = in->AddComponent<ConveyorInserter>();
    inserter->TargetConveyor = belt;
    engine::GameObject* sideObject = engine::GameObject::Create("SideConveyor");
    sideObject->AddComponent<engine::SplineComponent>()->SetPoints(
        {onBelt + glm::vec3(0, 1.0f, -12), onBelt + glm::vec3(0, 1.0f, -1)});
    auto* side = sideObject->AddComponent<NonMainConveyor>();
    side->Inserter = inserter;
    side->EnsureStarted();
    sides.push_back(side);
    inserters.push_back(inserter);
  }
  engine::GameObject* feed = engine::GameObject::Create("Feed");
  feed->transform()->SetPosition(spline->WorldPositionAtDistance(0.2f) + glm::vec3(0, 1.0f, 0));
  auto* feeder = feed->AddComponent<ConveyorInserter>();
  feeder->TargetConveyor = belt;
  runtime->Step(1.0f / 60);

  int frame = 0;
  size_t onBelt = 0;
  for (auto _ : state) {
    // Keep the belt full and the side belts busy: new items wait where spots free up.
    if (feeder->WaitingCount() == 0) feeder->EnqueueItem(spawn(glm::vec3(0))->GetComponent<ResourceItem>());
    if (++frame % 30 == 0) {
      for (NonMainConveyor* side : sides) {
        if (side->ItemCount() < 4) side->AddItem(spawn(glm::vec3(0))->GetComponent<ResourceItem>());
      }
    }
    runtime->Step(1.0f / 60);
    onBelt += belt->ActiveItemIndexes().size();
  }
  const double items = static_cast<double>(onBelt) / static_cast<double>(state.iterations());
  state.counters["items_on_belt"] = items;
  state.counters["ns_per_item"] = benchmark::Counter(items * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  KorvelSystem::SetInstanceForTesting(nullptr);
  runtime.reset();
  Savegame::Data = Savegame::SavegameData{};
}
void BM_FullMainBeltFrame(benchmark::State& state) { FullMainBeltFrame(state, 0); }
BENCHMARK(BM_FullMainBeltFrame)->Arg(200)->Arg(570)->Unit(benchmark::kMicrosecond);

// The same belt fed from six buildings' spawn points, as the largest base of the third planet is.
void BM_FullMainBeltFromSpawnPoints(benchmark::State& state) { FullMainBeltFrame(state, 6); }
BENCHMARK(BM_FullMainBeltFromSpawnPoints)->Arg(570)->Unit(benchmark::kMicrosecond);

void BM_BuiltPlanetWithArmsFrame(benchmark::State& state) {
  auto planet = std::make_unique<bench::BuiltPlanet3>();
  if (!planet->ok()) {
    state.SkipWithError("the planet did not bind");
    return;
  }
  KorvelSystem* system = planet->system;
  system->ChangeConveyorSpeed(6);
  // Item templates for everything the planet produces or consumes.
  auto* mapper = system->gameObject()->AddComponent<ResourcePrefabMapper>();
  for (int r = 1; r <= static_cast<int>(ResourceType::Bioplastic); ++r) {
    const auto type = static_cast<ResourceType>(r);
    const std::string_view name = engine::EnumName(type);
    if (name.empty()) continue;
    mapper->MappedResources.push_back(type);
    mapper->ResourcePrefabs.push_back(ItemTemplate(std::string(name)));
    mapper->BoostedResourcePrefabs.push_back(ItemTemplate(std::string(name)));
  }
  const float length = 570.0f;
  engine::GameObject* beltObject = engine::GameObject::Create("MainConveyor");
  auto* spline = beltObject->AddComponent<engine::SplineComponent>();
  spline->SetPoints({{0, 0.5f, 0}, {length * 0.5f, 0.5f, 20}, {length, 0.5f, 0}});
  auto* belt = beltObject->AddComponent<NonPhysicsConveyorSpline>();
  belt->Path = spline;
  belt->EnsureStarted();
  int tier1 = 0, tier2 = 0;
  const size_t n = planet->models.size();
  for (size_t i = 0; i < n; ++i) {
    BuildingModel* m = planet->models[i];
    const BuildingDefinition* def = m->ContentDefinition();
    BuildingModelData* record = m->Data();
    if (def == nullptr || record == nullptr) continue;
    const float d = length * (0.02f + 0.96f * static_cast<float>(i) / static_cast<float>(n));
    const glm::vec3 onBelt = spline->WorldPositionAtDistance(d);
    if (def->Type == BuildingType::ProductionTier1 && !def->TankStorage) {
      engine::GameObject* in = engine::GameObject::Create("Inserter", m->transform());
      in->transform()->SetPosition(onBelt + glm::vec3(0, 1.0f, 0));
      auto* inserter = in->AddComponent<ConveyorInserter>();
      inserter->TargetConveyor = belt;
      auto* t1 = m->gameObject()->AddComponent<ProductionBuildingTier1Controller>();
      t1->Inserter = inserter;
      t1->OnModelBuildingEnabled();
      ++tier1;
    } else if (def->Type == BuildingType::ProductionTier2) {
      m->transform()->SetPosition(onBelt + glm::vec3(0, 0, 10));
      auto* t2 = m->gameObject()->AddComponent<ProductionBuildingTier2Controller>();
      engine::GameObject* armObject = engine::GameObject::Create("RobotArm", m->transform());
      armObject->SetActive(false);
      armObject->transform()->SetPosition(onBelt + glm::vec3(0, 0, 2));
      engine::GameObject* joint = engine::GameObject::Create("Base", armObject->transform());
      engine::GameObject* gripper = engine::GameObject::Create("GrabbedParent", joint->transform());
      auto* arm = armObject->AddComponent<RobotArmController>();
      arm->meshControllers = {joint->transform()};
      arm->GrabbedParent = gripper->transform();
      arm->transformPoints_000 = {R"([{"x":0,"y":0.7071,"z":0,"w":0.7071}])",
                                  R"([{"x":0,"y":-0.7071,"z":0,"w":0.7071}])"};
      arm->TPositionValues_000 = R"([{"x":0,"y":0,"z":0,"w":1}])";
      arm->SourceConveyor = belt;
      arm->ProductionBuilding = t2;
      t2->RobotArm = arm;
      const bool withArm = state.range(0) != 0;
      if (record->ProductionT2) {
        record->ProductionT2->RobotArmBought = withArm;
        record->ProductionT2->RobotArmRatio = 1;
      }
      t2->CheckModel(record);
      if (withArm) {
        armObject->SetActive(true);
        arm->Initialize();
      }
      ++tier2;
    }
  }
  // A minute of play fills the belt and the arms' buildings before the frames are timed.
  for (int i = 0; i < 3600; ++i) planet->Frame();
  size_t onBelt = 0;
  for (auto _ : state) {
    planet->Frame();
    onBelt += belt->ActiveItemIndexes().size();
  }
  state.counters["tier1"] = tier1;
  state.counters["tier2"] = tier2;
  state.counters["arms"] = state.range(0) != 0 ? tier2 : 0;
  state.counters["items_on_belt"] = static_cast<double>(onBelt) / static_cast<double>(state.iterations());
  planet.reset();
  Savegame::Data = Savegame::SavegameData{};
}
// Arg 0: the tier-2 buildings stand idle without arms (their inputs never arrive); 1: every one
// has its arm.
BENCHMARK(BM_BuiltPlanetWithArmsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The item template names its component type; scenes and templates only know registered types.
  korvel::RegisterAllTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

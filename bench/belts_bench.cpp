// One frame of a base whose main belt is full (every spot occupied), with side belts feeding
// inserters: the game's main per-frame cost. Reported as ns per item on the belt.
#include <benchmark/benchmark.h>

#include <memory>

#include "bases/resource_wallet.h"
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
#include "save/savegame.h"

namespace {

using namespace korvel;

engine::Template ItemTemplate() {
  engine::Json node = engine::Json::object();
  node["name"] = "Item_IronOre";
  engine::Json c = engine::Json::object();
  c["type"] = "ResourceItem";
  c["fields"] = {{"ItemType", "IronOre"}, {"yOffset", 0.5}};
  node["components"] = engine::Json::array({c});
  return engine::Template::FromJson(node, "Item_IronOre");
}

void BM_FullMainBeltFrame(benchmark::State& state) {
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
  const float L = belt->TravelDistance;
  for (int k = 0; k < belt->ItemSpotCount; ++k) {
    const float d = static_cast<float>(k);
    if (d > L) break;
    glm::vec3 at = belt->GetSpotPosition(k);
    at.y += 0.6f;
    engine::GameObject* go = pool->Spawn(t, at, glm::quat(1, 0, 0, 0));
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
    if (feeder->WaitingCount() == 0)
      feeder->EnqueueItem(pool->Spawn(t, glm::vec3(0), glm::quat(1, 0, 0, 0))->GetComponent<ResourceItem>());
    if (++frame % 30 == 0) {
      for (NonMainConveyor* side : sides) {
        if (side->ItemCount() < 4)
          side->AddItem(pool->Spawn(t, glm::vec3(0), glm::quat(1, 0, 0, 0))->GetComponent<ResourceItem>());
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
BENCHMARK(BM_FullMainBeltFrame)->Arg(200)->Arg(570)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The item template names its component type; scenes and templates only know registered types.
  korvel::RegisterAllTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

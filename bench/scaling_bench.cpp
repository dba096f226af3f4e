// Operations that must cost the same however many objects exist: each runs at N = 1k, 4k and 16k
// and reports its cost per operation, which should stay flat in N.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/world/physics.h"
#include "engine/world/pool.h"
#include "engine/world/world_systems.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

struct Stage {
  Runtime runtime;
  std::unique_ptr<WorldSystems> world = std::make_unique<WorldSystems>(runtime);
  ~Stage() { world.reset(); }
  void Step() { runtime.Step(kFrame); }
};

void Scales(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(4000)->Arg(16000); }

// Despawn the oldest item and spawn one more, with N items out of the pool.
void BM_PoolDespawnSpawn(benchmark::State& state) {
  Stage stage;
  const Template item = Template::FromJson(Json::parse(R"({"name": "Item", "components": []})"), "Item");
  SpawnPool* pool = Pools::Get("Resources");
  std::vector<GameObject*> live;
  for (int64_t i = 0; i < state.range(0); ++i) live.push_back(pool->Spawn(item));
  std::size_t next = 0;
  for (auto _ : state) {
    pool->Despawn(live[next]);
    live[next] = pool->Spawn(item);
    next = (next + 1) % live.size();
  }
}
BENCHMARK(BM_PoolDespawnSpawn)->Apply(Scales);

// Drop one subscription of N and subscribe again, with a raise every 64 changes.
void BM_EventResubscribe(benchmark::State& state) {
  Event<int> event;
  int sum = 0;
  std::vector<Subscription> subs;
  for (int64_t i = 0; i < state.range(0); ++i) subs.push_back(event.Subscribe([&sum](int v) { sum += v; }));
  std::size_t next = 0;
  int changes = 0;
  for (auto _ : state) {
    subs[next].Reset();
    subs[next] = event.Subscribe([&sum](int v) { sum += v; });
    next = (next + 1) % subs.size();
    if (++changes % 64 == 0) {
      state.PauseTiming();
      event.Raise(1);
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EventResubscribe)->Apply(Scales);

// Take a child out of a parent with N children (from the middle) and put it back.
void BM_SiblingRemoval(benchmark::State& state) {
  Stage stage;
  GameObject* parent = GameObject::Create("Parent");
  std::vector<GameObject*> children;
  for (int64_t i = 0; i < state.range(0); ++i) children.push_back(GameObject::Create("C", parent->transform()));
  std::size_t next = children.size() / 2;
  for (auto _ : state) {
    children[next]->transform()->SetParent(nullptr, false);
    children[next]->transform()->SetParent(parent->transform(), false);
    next = (next + 7) % children.size();
  }
}
BENCHMARK(BM_SiblingRemoval)->Apply(Scales);

// Take one of N root objects under a parent and back to the root.
void BM_RootRemoval(benchmark::State& state) {
  Stage stage;
  GameObject* holder = GameObject::Create("Holder");
  std::vector<GameObject*> roots;
  for (int64_t i = 0; i < state.range(0); ++i) roots.push_back(GameObject::Create("R"));
  std::size_t next = roots.size() / 2;
  for (auto _ : state) {
    roots[next]->transform()->SetParent(holder->transform(), false);
    roots[next]->transform()->SetParent(nullptr, false);
    next = (next + 7) % roots.size();
  }
}
BENCHMARK(BM_RootRemoval)->Apply(Scales);

class Owner final : public Component {};

Routine Forever() {
  for (;;) co_await Seconds{1e9f};
}

// Stop one of N routines by its handle and start another.
void BM_RoutineStopStart(benchmark::State& state) {
  Stage stage;
  auto* owner = GameObject::Create("Owner")->AddComponent<Owner>();
  std::vector<RoutineHandle> handles;
  for (int64_t i = 0; i < state.range(0); ++i) handles.push_back(owner->StartRoutine(Forever()));
  std::size_t next = handles.size() / 2;
  for (auto _ : state) {
    owner->StopRoutine(handles[next]);
    handles[next] = owner->StartRoutine(Forever());
    next = (next + 7) % handles.size();
  }
}
BENCHMARK(BM_RoutineStopStart)->Apply(Scales);

// One frame with N delayed destroys waiting far in the future.
void BM_DelayedDestroyFrame(benchmark::State& state) {
  Stage stage;
  for (int64_t i = 0; i < state.range(0); ++i) Destroy(GameObject::Create("Later"), 1e6f + static_cast<float>(i));
  stage.Step();
  for (auto _ : state) stage.Step();
}
BENCHMARK(BM_DelayedDestroyFrame)->Apply(Scales);

// Colliders spread on a plane, one trigger in ten; the per-collider cost of a physics step.
void PlaceColliders(int64_t n) {
  const int side = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  for (int64_t i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("Box");
    go->transform()->SetPosition({static_cast<float>(i % side) * 3.0f, 0.0f, static_cast<float>(i / side) * 3.0f});
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize({2.0f, 2.0f, 2.0f});
    box->SetTrigger(i % 10 == 0);
  }
}

void BM_PhysicsStep(benchmark::State& state) {
  Stage stage;
  PlaceColliders(state.range(0));
  Physics::Step(Physics::fixedDeltaTime());
  for (auto _ : state) Physics::Step(Physics::fixedDeltaTime());
  state.counters["ns_per_collider"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStep)->Apply(Scales);

// Deactivate one of N colliders' objects and activate it again (as a despawn and spawn do), with a
// frame every 256 changes.
void BM_ColliderLeaveJoin(benchmark::State& state) {
  Stage stage;
  PlaceColliders(state.range(0));
  Physics::Step(Physics::fixedDeltaTime());
  const std::vector<Collider*> all = Physics::colliders();
  std::size_t next = all.size() / 2;
  int changes = 0;
  for (auto _ : state) {
    GameObject* go = all[next]->gameObject();
    go->SetActive(false);
    go->SetActive(true);
    next = (next + 7) % all.size();
    if (++changes % 256 == 0) {
      state.PauseTiming();
      stage.Step();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ColliderLeaveJoin)->Apply(Scales);

// A short downward ray among N colliders, as a tap on a building.
void BM_Raycast(benchmark::State& state) {
  Stage stage;
  PlaceColliders(state.range(0));
  RaycastHit hit;
  bool any = false;
  for (auto _ : state) any |= Physics::Raycast(glm::vec3{3.0f, 10.0f, 3.0f}, glm::vec3{0.0f, -1.0f, 0.0f}, hit, 20.0f);
  benchmark::DoNotOptimize(any);
}
BENCHMARK(BM_Raycast)->Apply(Scales);

// Move an object eight levels deep and read back its world position, with N objects in its tree.
void BM_SetPositionDeep(benchmark::State& state) {
  Stage stage;
  Transform* parent = GameObject::Create("Root")->transform();
  for (int d = 0; d < 8; ++d) {
    parent = GameObject::Create("Level", parent)->transform();
    parent->SetLocalPosition({1.0f, 0.0f, 0.0f});
  }
  for (int64_t i = 0; i < state.range(0); ++i) GameObject::Create("Leaf", parent);
  Transform* mover = GameObject::Create("Mover", parent)->transform();
  float x = 0.0f;
  for (auto _ : state) {
    x += 0.25f;
    mover->SetPosition({x, 0.0f, 0.0f});
    benchmark::DoNotOptimize(mover->position());
  }
}
BENCHMARK(BM_SetPositionDeep)->Apply(Scales);

// Move the root of a subtree of N objects and read one leaf's world position.
void BM_SetLocalOnSubtree(benchmark::State& state) {
  Stage stage;
  Transform* root = GameObject::Create("Root")->transform();
  Transform* leaf = nullptr;
  for (int64_t i = 0; i < state.range(0); ++i) leaf = GameObject::Create("Leaf", root)->transform();
  float x = 0.0f;
  for (auto _ : state) {
    x += 0.25f;
    root->SetLocalPosition({x, 0.0f, 0.0f});
    benchmark::DoNotOptimize(leaf->position());
  }
}
BENCHMARK(BM_SetLocalOnSubtree)->Apply(Scales);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetStderrEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

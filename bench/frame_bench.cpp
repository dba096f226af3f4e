// Per-frame costs of the engine: a trivial component update, a belt item on a spline, and one frame
// of a synthetic planet (components, belt items, tweens, routines and pool churn together).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "engine/world/tween.h"
#include "engine/world/world_systems.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

// The cheapest behaviour a game writes: read the frame time, bump a number.
class Counter final : public Component {
 public:
  float total = 0.0f;

 protected:
  void Update() override { total += Time::deltaTime(); }
};

// A fresh runtime with the world systems, stepped on a manual clock.
struct Stage {
  Runtime runtime;
  std::unique_ptr<WorldSystems> world = std::make_unique<WorldSystems>(runtime);
  ~Stage() { world.reset(); }
  void Step() { runtime.Step(kFrame); }
};

// A belt: a spline with a few bends under a moved and turned parent, as planets place them.
SplineComponent* MakeBelt() {
  GameObject* base = GameObject::Create("Base");
  base->transform()->SetPosition({300.0f, 0.0f, 120.0f});
  base->transform()->SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
  GameObject* path = GameObject::Create("Belt", base->transform());
  auto* spline = path->AddComponent<SplineComponent>();
  std::vector<glm::vec3> points;
  for (int i = 0; i < 24; ++i) {
    points.push_back({static_cast<float>(i) * 8.0f, 0.0f, (i % 4 < 2) ? 0.0f : 6.0f});
  }
  spline->SetPoints(points);
  return spline;
}

void AddBeltItems(SplineComponent* spline, int count) {
  for (int i = 0; i < count; ++i) {
    auto* f = GameObject::Create("Item")->AddComponent<SplineFollower>();
    f->SetSpline(spline);
    f->SetSpeed(4.0f);
    f->SetLoop(true);
    f->SetPosition(static_cast<float>(i) / static_cast<float>(count));
    f->Play();
  }
}

void BM_TrivialUpdate(benchmark::State& state) {
  Stage stage;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) GameObject::Create("C")->AddComponent<Counter>();
  stage.Step();
  for (auto _ : state) stage.Step();
  state.counters["ns_per_update"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrivialUpdate)->Arg(2000)->Arg(16000);

void BM_BeltItem(benchmark::State& state) {
  Stage stage;
  const int n = static_cast<int>(state.range(0));
  AddBeltItems(MakeBelt(), n);
  stage.Step();
  for (auto _ : state) stage.Step();
  state.counters["ns_per_item"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BeltItem)->Arg(500);

// Keeps one tween running at all times, starting the next when one ends.
class Blinker final : public Component {
 protected:
  void Update() override {
    if (!handle_.isActive())
      handle_ = Tween::Value(
          0.0f, 1.0f, 0.5f, [this](float v) { value_ = v; }, this);
  }

 private:
  TweenHandle handle_;
  float value_ = 0.0f;
};

class Ticker final : public Component {
 public:
  int ticks = 0;

 protected:
  void Start() override { StartRoutine(Run()); }

 private:
  Routine Run() {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  }
};

// Spawns a few items a frame from a pool and sends the oldest back.
class Churn final : public Component {
 public:
  Template item;
  SpawnPool* pool = nullptr;

 protected:
  void Update() override {
    for (int i = 0; i < 4; ++i) live_.push_back(pool->Spawn(item));
    while (live_.size() > 400) {
      pool->Despawn(live_.front());
      live_.erase(live_.begin());
    }
  }

 private:
  std::vector<GameObject*> live_;
};

void BM_SyntheticPlanetFrame(benchmark::State& state) {
  Stage stage;
  GameObject* planet = GameObject::Create("Planet");
  for (int b = 0; b < 20; ++b) {
    GameObject* building = GameObject::Create("Building", planet->transform());
    for (int c = 0; c < 100; ++c) GameObject::Create("Part", building->transform())->AddComponent<Counter>();
  }
  AddBeltItems(MakeBelt(), 500);
  for (int i = 0; i < 200; ++i) GameObject::Create("Blink", planet->transform())->AddComponent<Blinker>();
  for (int i = 0; i < 100; ++i) GameObject::Create("Tick", planet->transform())->AddComponent<Ticker>();
  auto* churn = GameObject::Create("Churn")->AddComponent<Churn>();
  churn->item = Template::FromJson(Json::parse(R"({"name": "Resource", "components": []})"), "Resource");
  churn->pool = Pools::Get("Resources");
  for (int i = 0; i < 120; ++i) stage.Step();
  for (auto _ : state) stage.Step();
}
BENCHMARK(BM_SyntheticPlanetFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetStderrEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

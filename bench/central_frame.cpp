// One frame of a fully built third planet: the central system, the area and active-base trackers,
// every base and every building model's per-frame step (no interface, no production controllers).
#include <benchmark/benchmark.h>

#include "bench/central_planet.h"

namespace {

void BM_CentralFrame_FullyBuiltPlanet3(benchmark::State& state) {
  korvel::bench::BuiltPlanet3 planet;
  if (!planet.ok()) {
    state.SkipWithError("the planet did not load");
    return;
  }
  for (auto _ : state) planet.Frame();
  state.counters["buildings"] = static_cast<double>(planet.buildingCount());
}
BENCHMARK(BM_CentralFrame_FullyBuiltPlanet3)->Unit(benchmark::kMicrosecond);

// The totals per-frame readers ask (energy, robot arms, unlocked bases): cached between changes.
void BM_CentralTotals(benchmark::State& state) {
  korvel::bench::BuiltPlanet3 planet;
  if (!planet.ok()) {
    state.SkipWithError("the planet did not load");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(planet.system->GetAvailableEnergy());
    benchmark::DoNotOptimize(planet.system->GetTotalAmountOfBoughtRobotArms());
    benchmark::DoNotOptimize(planet.system->UnlockedBaseIDs().size());
  }
}
BENCHMARK(BM_CentralTotals)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();

// One frame of production-number queries for every building of a fully built third planet:
// cycle value, cycle duration, inputs per cycle, storage size and speed factor per building.
#include <benchmark/benchmark.h>

#include "bench/central_planet.h"

namespace {

void BM_ProductionNumbersPerFrame(benchmark::State& state) {
  korvel::bench::BuiltPlanet3 planet;
  if (!planet.ok()) {
    state.SkipWithError("the planet did not load");
    return;
  }
  korvel::ResearchEffectManager* research = planet.research;
  for (auto _ : state) {
    for (korvel::BuildingModel* m : planet.models) {
      korvel::BuildingModelData* record = m->Data();
      const korvel::RecipeId recipe = record != nullptr ? record->ActiveRecipe : korvel::RecipeId::None;
      benchmark::DoNotOptimize(research->GetTotalProductionValue(m->ID, recipe, m->BaseID, true));
      benchmark::DoNotOptimize(research->GetProductionDuration(m->ID, recipe, m->BaseID, false));
      benchmark::DoNotOptimize(research->GetConsumedAmount(m->ID, recipe).size());
      benchmark::DoNotOptimize(research->GetStorageSize(m->ID));
      benchmark::DoNotOptimize(m->ProductionSpeedFactor());
    }
  }
  const double n = static_cast<double>(planet.models.size());
  state.counters["buildings"] = n;
  state.counters["ns_per_building"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProductionNumbersPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

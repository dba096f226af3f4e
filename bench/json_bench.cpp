// Mapping cost of a savegame-sized document: a few hundred records with maps,
// lists, enums, floats and date-times.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/data/json.h"

namespace {

// The values must stay contiguous from 0 to 4, because MakeSave casts plain numbers in that range
// to Res.
enum class Res : int { None = 0, Ore = 1, Bar = 2, Part = 3, Gem = 4 };
ENGINE_ENUM(Res, Name, None, Ore, Bar, Part, Gem)

struct Building {
  int SavegameIndex = 0;
  int Level = 1;
  float Timer = 0;
  bool Active = true;
  Res Output = Res::Ore;
  engine::OrderedMap<Res, int64_t> Storage;
  std::vector<float> Slots;
  // The same description serves writing and reading, so a field left out here would be missing
  // from both benchmarks.
  void describe(engine::Fields& f) {
    f("SavegameIndex", SavegameIndex)("Level", Level)("Timer", Timer)("Active", Active)("Output", Output);
    f("Storage", Storage)("Slots", Slots);
  }
};

struct Town {
  std::string Id;
  engine::DateTime Visited;
  std::vector<Building> Buildings;
  void describe(engine::Fields& f) { f("Id", Id)("Visited", Visited)("Buildings", Buildings); }
};

// The root of the document: it nests towns, which nest buildings, each level through its own
// describe.
struct Save {
  int SavegameVersion = 11;
  engine::OrderedMap<Res, int64_t> Wallet;
  engine::OrderedMap<std::string, Town> Towns;
  void describe(engine::Fields& f) { f("SavegameVersion", SavegameVersion)("Wallet", Wallet)("Towns", Towns); }
};

// Builds the same data on each call: 4 towns with 80 buildings each, so 320 building records.
Save MakeSave() {
  Save s;
  for (int r = 0; r < 5; ++r) s.Wallet[static_cast<Res>(r)] = 1'000'000LL * r;
  for (int t = 0; t < 4; ++t) {
    Town& town = s.Towns["BASE_0" + std::to_string(t)];
    town.Id = "BASE_0" + std::to_string(t);
    // The fraction gives the date-times digits below the second: town 2 gets 0.2469134 on top of
    // the whole seconds.
    town.Visited = engine::DateTime::FromUnixSeconds(1.8e9 + t * 0.1234567);
    for (int b = 0; b < 80; ++b) {
      Building bd;
      bd.SavegameIndex = b;
      bd.Level = b % 50;
      bd.Timer = 0.1f * static_cast<float>(b);
      // Cycles through the five values, so building 7 gets 2, which is Bar.
      bd.Output = static_cast<Res>(b % 5);
      bd.Storage[Res::Ore] = b * 10;
      bd.Storage[Res::Bar] = b;
      bd.Slots = {0.5f, 1.25f, 3.0f};
      town.Buildings.push_back(bd);
    }
  }
  return s;
}

void BM_WriteIndented(benchmark::State& state) {
  Save s = MakeSave();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = engine::WriteJsonText(s, {2, true});
    // The save does not change between passes, so the size of the last text stands for all of them
    // in the throughput below.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_WriteIndented);

void BM_ReadText(benchmark::State& state) {
  // The text is made once, outside the timed loop, and is indented, so the reader also has to get
  // past the whitespace.
  std::string text = engine::WriteJsonText(MakeSave(), {2, true});
  for (auto _ : state) {
    // A fresh target for each pass keeps earlier results out; creating and destroying it is part
    // of the measured time.
    Save s;
    bool ok = engine::ReadJsonText(text, s);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadText);

}  // namespace

BENCHMARK_MAIN();

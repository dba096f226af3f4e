// Whole frames of the game as the executable runs it headless (bench/real_game.h): a late game
// (the prepared save "planet3_allbuilt") and a new player's first planet, each booted against the
// embedded server, its popups closed and a few seconds settled, then frames stepped and timed one
// by one (the headless loop's wait for a backend reply is left out of the time). These, not the
// benchmarks of single systems, hold the frame budget. The boot benchmark times the start to the
// planet loaded, server start included.
//
// For instruction counts that stay put on a busy machine, run one benchmark under callgrind and
// collect only the timed frames:
//   valgrind --tool=callgrind --toggle-collect='korvel::bench::(anonymous namespace)::TimedFrames*'
//       bench_real_frame --benchmark_filter=LateGame
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/real_game.h"
#include "core/registration.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "ui/ui_services.h"

namespace korvel::bench {
namespace {

constexpr long kTimedFrames = 600;  // 10 s of game time per round
constexpr int kRounds = 3;
constexpr double kSettleSeconds = 10.0;

// Kept out of line so a profiler can collect exactly these frames.
[[gnu::noinline]] void TimedFrames(RealGame& game, long frames, std::vector<double>& seconds) {
  for (long i = 0; i < frames; ++i) {
    game.WaitForBackend();
    const auto start = std::chrono::steady_clock::now();
    game.Step();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void RunFrames(benchmark::State& state, const std::string& savegameText) {
  engine::Log::SetStderrEnabled(false);
  auto game = std::make_unique<RealGame>(savegameText);
  const double boot = game->Boot();
  if (boot < 0) {
    state.SkipWithError("the planet did not load");
    return;
  }
  game->Settle(kSettleSeconds);
  std::vector<double> seconds;
  seconds.reserve(static_cast<size_t>(kTimedFrames) * kRounds);
  double best = 1e9;
  for (auto _ : state) {
    const size_t first = seconds.size();
    TimedFrames(*game, kTimedFrames, seconds);
    double total = 0;
    for (size_t i = first; i < seconds.size(); ++i) total += seconds[i];
    const double mean = total / static_cast<double>(kTimedFrames);
    best = std::min(best, mean);
    state.SetIterationTime(mean);
  }
  std::sort(seconds.begin(), seconds.end());
  state.counters["boot_ms"] = boot * 1e3;
  state.counters["min_round_us"] = best * 1e6;
  state.counters["median_us"] = seconds[seconds.size() / 2] * 1e6;
  state.counters["p99_us"] = seconds[seconds.size() * 99 / 100] * 1e6;
  state.counters["realtime_x"] = RealGame::kFrame / (seconds.empty() ? 1.0 : seconds[seconds.size() / 2]);
  game.reset();
}

// One iteration is the mean frame of one round; min_round_us is the best round's.
void BM_RealFrame_LateGamePlanet3(benchmark::State& state) { RunFrames(state, PreparedSave("planet3_allbuilt")); }
BENCHMARK(BM_RealFrame_LateGamePlanet3)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kRounds);

void BM_RealFrame_FreshPlanet1(benchmark::State& state) { RunFrames(state, ""); }
BENCHMARK(BM_RealFrame_FreshPlanet1)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kRounds);

// From nothing to the planet loaded: server start, login or registration, content, scenes.
void BM_RealBoot_LateGamePlanet3(benchmark::State& state) {
  engine::Log::SetStderrEnabled(false);
  const std::string save = PreparedSave("planet3_allbuilt");
  for (auto _ : state) {
    auto game = std::make_unique<RealGame>(save);
    const double boot = game->Boot();
    if (boot < 0) {
      state.SkipWithError("the planet did not load");
      return;
    }
    state.SetIterationTime(boot);
    game.reset();
  }
}
BENCHMARK(BM_RealBoot_LateGamePlanet3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A returning player's start, the one every start after the first is: the late game registered
// and saved by an earlier run in the same data folder, then a start that logs in with the stored
// credentials and loads the planet the server kept. Only the second start is timed.
void BM_RealBoot_ReturningPlayer(benchmark::State& state) {
  engine::Log::SetStderrEnabled(false);
  for (auto _ : state) {
    TempFolder folder;
    if (RealGame(folder, PreparedSave("planet3_allbuilt")).Boot() < 0) {
      state.SkipWithError("the first start did not load the planet");
      return;
    }
    auto game = std::make_unique<RealGame>(folder, std::string());
    const double boot = game->Boot();
    if (boot < 0) {
      state.SkipWithError("the planet did not load");
      return;
    }
    state.SetIterationTime(boot);
    game.reset();
  }
}
BENCHMARK(BM_RealBoot_ReturningPlayer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace korvel::bench

int main(int argc, char** argv) {
  korvel::RegisterAllTypes();
  korvel::ui::BindIconLookup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Offline production over a fully built planet 3: five bases, every buyable slot bought, tier-2
// buildings fed from storage and by robot arms, bug farms with bugs. The closed form must cost
// the same for an hour, a day and thirty days, in tens of microseconds.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "tests/bases/offline_test_fixture.h"

namespace {

using namespace korvel;
using B = BuildingId;

// Borrows the planet setup of the test fixture without a test runner. Nothing calls SetUp and
// TearDown by itself here, so Build() and Done() do, and each Build() needs its Done().
class Planet3 : public korvel::testing::OfflineFixture {
 public:
  // The test base class leaves this pure virtual; without an empty body the class could not be
  // created directly.
  void TestBody() override {}
  void Build() {
    SetUp();
    planetId = "Planet_03";
    // Nine kinds with 4 slots in each of 5 bases make 180 bought buildings.
    const B kinds[] = {B::IronDriller, B::SulfurMiner, B::MercuryMine,       B::HarvesterStation, B::BugFarm,
                       B::IronMelter,  B::Factory,     B::MachinePartsPress, B::FermentationTank};
    std::vector<BaseLayout> layouts;
    std::vector<Buy> buys;
    for (int b = 1; b <= 5; ++b) {
      const std::string id = "BASE_03_0" + std::to_string(b);
      BaseLayout layout{id, 0, {}};
      for (B k : kinds) {
        layout.lists.push_back({k, 4});
        for (int i = 0; i < 4; ++i) {
          // Captures by value, because the callback is stored in `buys` and used by Load() after
          // these loop variables are gone.
          buys.push_back({id, k, i, [k, i](BuildingModelData& d) {
                            if (d.ProductionT2) {
                              // Slots 0 and 2 get a robot arm, slots 1 and 3 do not, so both ways
                              // of feeding are in the measurement.
                              d.ProductionT2->RobotArmBought = i % 2 == 0;
                              for (ResourceType r :
                                   {ResourceType::Copper, ResourceType::Uranium, ResourceType::Mercury,
                                    ResourceType::Wire, ResourceType::PurpleCrystal, ResourceType::Exoskeleton})
                                d.ProductionT2->LoadedAmount.insert_or_assign(r, 40);
                            }
                            if (d.BugFarm) {
                              for (int s = 0; s < 4; ++s) {
                                // A new object for each bug, so no two places share one; the four
                                // levels run from 1 to 4.
                                auto bug = std::make_shared<BugStats>();
                                bug->Level = 1 + s;
                                d.BugFarm->Bugs.insert_or_assign(s, bug);
                              }
                            }
                            (void)k;
                          }});
        }
      }
      layouts.push_back(layout);
    }
    // Fills `bases`, which the loop below walks, so it has to come first.
    Load(layouts, buys);
    for (auto& [id, base] : bases) {
      std::vector<BuildingModel*> order;
      // Lines up the models of a base kind by kind, in the order the base returns them, and hands
      // that sequence to OrderAlongBelt.
      for (const auto& [kind, models] : base->GetAllBuildingModels())
        for (BuildingModel* m : models) order.push_back(m);
      OrderAlongBelt(id, order);
    }
    Tune(1e9, 0.25f, 1.5f);  // no cap, so the spans really differ
  }
  void Done() { TearDown(); }
  OfflineProduction* Offline() { return offline; }
};

// The argument is the offline span in hours. The planet is built once, outside the timed loop, and
// each pass computes the same span on it.
void BM_OfflineProduction(benchmark::State& state) {
  engine::Log::SetStderrEnabled(false);
  Planet3 planet;
  planet.Build();
  const engine::TimeSpan span = engine::TimeSpan::FromHours(static_cast<double>(state.range(0)));
  int64_t total = 0;
  for (auto _ : state) {
    auto out = planet.Offline()->CalculateOfflineProd(span, true, true, false);
    // Summing the amounts and passing the total to DoNotOptimize keeps the compiler from dropping
    // the result.
    for (const auto& [r, v] : out) total += v;
    benchmark::DoNotOptimize(total);
  }
  state.SetLabel(std::to_string(state.range(0)) + " h");
  planet.Done();
}
// One hour, one day and 24 * 30 = 720 hours; the last run is labelled "720 h".
BENCHMARK(BM_OfflineProduction)->Arg(1)->Arg(24)->Arg(24 * 30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Reading and writing a large late-game savegame, and parsing the content set.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/registration.h"
#include "content/content_manager.h"
#include "core/testing/planet_stand_in.h"
#include "engine/core/log.h"
#include "engine/platform/atomic_file.h"
#include "save/savegame.h"

namespace {

using namespace korvel;

// KORVEL_SOURCE_DIR is fixed when the benchmark is compiled, so the data is found whatever folder
// the program is started from.
std::filesystem::path DataDir() { return std::filesystem::path(KORVEL_SOURCE_DIR) / "data"; }

// Declared ahead of its definition because BuiltPlanetSave needs the content texts too, while the
// body stands further down beside the content benchmark.
ContentManager::ContentTexts ContentSet();

// A late-game save of one planet as the game writes it: every slot of every base in the planet's
// layout bought, each record with the sub-record its building type carries, a full wallet and the
// lists a long game collects.
Savegame::SavegameData BuiltPlanetSave(const std::string& planet) {
  // The content set serves one purpose here: it tells the building type of each id, which decides
  // the sub-record a building's save record gets.
  ContentManager content;
  content.ParseContent(ContentSet());
  // A world file that cannot be read is replaced by an empty object, so the loop over the bases
  // runs zero times and the save comes out with no towns.
  const auto worldText = engine::ReadWholeFile(DataDir() / "world" / (planet + ".json"));
  const auto world = nlohmann::ordered_json::parse(worldText.value_or("{}"), nullptr, false);
  Savegame::SavegameData d;
  d.SavegameVersion = Savegame::CURRENT_SAVEGAME_VERSION;
  // A fixed instant instead of the clock keeps the date fields the same from run to run, so the
  // sizes and times of different runs stay comparable.
  d.Created = engine::DateTime(638'400'000'000'000'000LL + 1234567, engine::DateTimeKind::Utc);
  // 86400 * 20.25 is 1,749,600 seconds, so all three times lie 20 days and 6 hours after Created.
  d.Loaded = d.Saved = d.PlanetStarted = d.Created.AddSeconds(86400 * 20.25);
  d.FirstInstallVersion = d.LatestVersion = "1.4.2";
  d.HasGotStartResources = true;
  d.PlanetScene = planet;
  // The optional containers of the save start out empty and must be emplaced before they are
  // dereferenced. This holds for each of the emplace calls below as well.
  d.PlayDurations.emplace();
  for (int p = 0; p < 3; ++p) (*d.PlayDurations)[p] = {86400.5, 1234.25, 99.125};
  d.Bases.emplace();
  d.BuildingUpgrades.emplace();
  int records = 0;
  for (const auto& base : world.value("Bases", nlohmann::ordered_json::array())) {
    auto town = std::make_shared<Savegame::Town>();
    // Buys one building for the current base: it makes a record with the given slot index, fills
    // the sub-record that suits the building's type and adds it to the town. The lambda is created
    // anew for each base and captures by reference, so it writes into that base's town and into
    // the shared save d.
    auto buy = [&](BuildingId id, int index) {
      const BuildingDefinition* def = content.GetBuilding(id);
      auto r = std::make_shared<BuildingModelData>();
      r->SavegameIndex = index;
      // An id the content set does not know counts as Other and reaches the default branch, so its
      // record is still added, just without a sub-record.
      switch (def != nullptr ? def->Type : BuildingType::Other) {
        case BuildingType::ProductionTier1:
          r->ProductionT1 = std::make_shared<ProductionTier1BuildingData>(ProductionTier1BuildingData{1.5f});
          break;
        case BuildingType::ProductionTier2:
          // Only this type gets an active recipe here, whereas LargeSave sets one on every record.
          r->ActiveRecipe = RecipeId::OreToSteelBar;
          r->ProductionT2 = std::make_shared<ProductionTier2BuildingData>();
          r->ProductionT2->LoadedAmount = {{ResourceType::IronOre, 1200}, {ResourceType::SteelBar, 37}};
          r->ProductionT2->RobotArmBought = true;
          r->ProductionT2->RobotArmRatio = 0.35f;
          break;
        case BuildingType::ProductionBugFarm:
          r->BugFarm = std::make_shared<BugFarmData>();
          // Four bugs under the keys 0 to 3, with numbers that differ by key: for s = 3 the stats
          // are {3, 13, 0.25}.
          for (int s = 0; s < 4; ++s) r->BugFarm->Bugs[s] = std::make_shared<BugStats>(BugStats{s, 10 + s, 0.25f});
          break;
        case BuildingType::ProductionHarvester:
          r->HarvesterStation = std::make_shared<HarvesterStationData>();
          r->HarvesterStation->Load = {ResourceType::BlueCrystal, ResourceType::BlueCrystal};
          r->HarvesterStation->DrivingTF = 0.4f;
          break;
        case BuildingType::DroneHangar:
          r->Drones = std::make_shared<DroneHangarBuildingData>();
          r->Drones->ReturnTime = d.Created.AddSeconds(3600.75);
          r->Drones->MissionDuration = 3600;
          break;
        case BuildingType::ConnectorRobot:
          r->Connector = std::make_shared<ConnectorRobotData>();
          r->Connector->SwitchRatios = {{ResourceType::IronOre, 1.0f}, {ResourceType::Sulfur, 0.5f}};
          r->Connector->ValuesTransfered = true;
          break;
        case BuildingType::OilTank:
          r->OilTank = std::make_shared<OilTankMonitorData>(OilTankMonitorData{4500});
          break;
        case BuildingType::Dome:
          r->Dome = std::make_shared<DomeData>();
          r->Dome->Equipped = {{ArtifactId::FactoryValue, ArtifactRarity::Epic}};
          break;
        case BuildingType::SpaceCraft:
          r->Spacecraft = std::make_shared<SpacecraftData>();
          r->Spacecraft->Fuel = {{ResourceType::Kerosene, 250000}};
          break;
        case BuildingType::Energy:
          r->NPP = std::make_shared<NuclearPowerPlantData>(NuclearPowerPlantData{7});
          break;
        default:
          break;
      }
      // The upgrade map below is keyed by the building id alone, so buying several of one kind
      // adds a record for each but leaves a single upgrade entry of 25.
      town->AddBuilding(id, r);
      (*d.BuildingUpgrades)[id] = 25;
      ++records;
    };
    for (const auto& start : base.value("StartBuildings", nlohmann::ordered_json::array())) {
      // Start buildings take slot index 0. A name that matches no BuildingId is passed over
      // instead of ending the build.
      if (auto id = engine::EnumFromName<BuildingId>(start.value("Building", ""))) buy(*id, 0);
    }
    for (const auto& list : base.value("SlotLists", nlohmann::ordered_json::array())) {
      // One list holds the slots of a single building kind, so an unknown name drops the whole
      // list. Each slot brings its own index, with 0 used where the file gives none.
      auto id = engine::EnumFromName<BuildingId>(list.value("Building", ""));
      if (!id) continue;
      for (const auto& slot : list.value("Slots", nlohmann::ordered_json::array())) buy(*id, slot.value("Index", 0));
    }
    d.Bases->insert_or_assign(base.value("BaseID", ""), town);
  }
  d.Wallet = std::make_shared<Savegame::Wallet>();
  // The amount is larger than 32 bits can hold, hence the LL suffix, and gives every resource a
  // twelve-digit number to write and parse.
  for (ResourceType r : engine::EnumValues<ResourceType>()) d.Wallet->Resources[r] = 123456789012LL;
  d.Quality = Savegame::CreateDefaultQualitySettings();
  d.Progress = std::make_shared<Savegame::ProgressData>();
  d.Progress->DroneMissions = 140;
  d.DroneRewardQueue.emplace();
  for (int i = 0; i < 3; ++i) {
    Savegame::DroneReward reward;
    reward.res = {{ResourceType::Lithium, 1500}, {ResourceType::Premium, 5}};
    reward.BaseId = "BASE_03_01";
    d.DroneRewardQueue->push_back(reward);
  }
  d.Artifacts.emplace();
  // The three remainders cycle together. Because 5 divides 25, an id always comes with the same
  // rarity: items 2 and 27 both have id 2 and rarity 2, but the flag is true for 2 and false for
  // 27. With 40 items the ids 0 to 14 occur twice and 15 to 24 once.
  for (int i = 0; i < 40; ++i) {
    d.Artifacts->push_back(std::make_shared<Savegame::InventoryArtifact>(
        Savegame::InventoryArtifact{static_cast<ArtifactId>(i % 25), static_cast<ArtifactRarity>(i % 5), i % 2 == 0}));
  }
  d.ClaimedQuests.emplace();
  for (QuestId q : engine::EnumValues<QuestId>()) d.ClaimedQuests->push_back(q);
  d.SolvedTutorialSteps.emplace();
  for (TutorialStepId s : engine::EnumValues<TutorialStepId>()) d.SolvedTutorialSteps->push_back(s);
  d.FinishedTutorials = std::vector<std::string>{"Planet_01", "Planet_02"};
  d.QuestCounter.emplace();
  for (QuestId q : engine::EnumValues<QuestId>()) (*d.QuestCounter)[q] = 3;
  (void)records;
  return d;
}

// One round trip of a save: write it, parse it back.
void BM_BuiltPlanetRoundTrip(benchmark::State& state) {
  // The argument 1, 2 or 3 becomes "Planet_01" to "Planet_03". The save is built before the loop,
  // so reading the world and content files is not timed.
  const Savegame::SavegameData data = BuiltPlanetSave("Planet_0" + std::to_string(state.range(0)));
  size_t bytes = 0;
  bool ok = true;
  for (auto _ : state) {
    std::string text = Savegame::Serialize(data);
    bytes = text.size();
    // A new target each time means no pass parses into data left by the one before. Creating and
    // freeing it, and freeing the text, is part of the measured time.
    Savegame::SavegameData back;
    // The &= keeps a failure from any iteration, which is then reported after the loop. The check
    // covers what Parse returns; the parsed data is not compared with the original.
    ok &= Savegame::Parse(text, back);
    benchmark::DoNotOptimize(back);
  }
  if (!ok) state.SkipWithError("the save does not read back");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuiltPlanetRoundTrip)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_BuiltPlanetWrite(benchmark::State& state) {
  const Savegame::SavegameData data = BuiltPlanetSave("Planet_03");
  // Without DoNotOptimize the unused string could let the compiler drop work that is meant to be
  // measured.
  for (auto _ : state) benchmark::DoNotOptimize(Savegame::Serialize(data));
}
BENCHMARK(BM_BuiltPlanetWrite)->Unit(benchmark::kMicrosecond);

void BM_BuiltPlanetParse(benchmark::State& state) {
  // The text is made once, outside the timing. The round trip with argument 3 uses the same save
  // and checks that it reads back.
  const std::string text = Savegame::Serialize(BuiltPlanetSave("Planet_03"));
  for (auto _ : state) {
    Savegame::SavegameData back;
    benchmark::DoNotOptimize(Savegame::Parse(text, back));
  }
}
BENCHMARK(BM_BuiltPlanetParse)->Unit(benchmark::kMicrosecond);

// The deliberately heavy save: twelve bases with every building kind several times over, each record with
// the sub-record its kind carries, a full inventory and a queue of rewards.
Savegame::SavegameData LargeSave() {
  // Unlike BuiltPlanetSave, this needs no world or content file. Everything comes from the enums
  // and fixed numbers, so adding enum values also makes the save larger.
  Savegame::SavegameData d;
  d.SavegameVersion = Savegame::CURRENT_SAVEGAME_VERSION;
  d.Created = engine::DateTime(638'400'000'000'000'000LL + 1234567, engine::DateTimeKind::Utc);
  d.PlanetStarted = d.Created;
  d.PlanetScene = "Planet_03";
  d.PlayDurations.emplace();
  for (int p = 0; p < 3; ++p) (*d.PlayDurations)[p] = {86400.5, 1234.25, 99.125};
  d.Bases.emplace();
  // Twelve bases with six records per building kind give 72 records for each BuildingId other than
  // None.
  for (int b = 0; b < 12; ++b) {
    auto town = std::make_shared<Savegame::Town>();
    for (BuildingId id : engine::EnumValues<BuildingId>()) {
      if (id == BuildingId::None) continue;
      auto& records = town->BoughtBuildings[id];
      for (int i = 0; i < 6; ++i) {
        auto r = std::make_shared<BuildingModelData>();
        r->SavegameIndex = i;
        r->ActiveRecipe = RecipeId::OreToSteelBar;
        // The last digit of the id's number picks the sub-record, not the building's defined type:
        // an id of 23 would get harvester data, and one ending in 9 falls to the default. This
        // spreads the sub-records over the ids without consulting the content set.
        switch (static_cast<int>(id) % 10) {
          case 0:
            r->ProductionT1 = std::make_shared<ProductionTier1BuildingData>(ProductionTier1BuildingData{1.5f});
            break;
          case 1: {
            r->ProductionT2 = std::make_shared<ProductionTier2BuildingData>();
            r->ProductionT2->LoadedAmount = {{ResourceType::IronOre, 1200}, {ResourceType::SteelBar, 37}};
            r->ProductionT2->RobotArmRatio = 0.35f;
            break;
          }
          case 2: {
            r->BugFarm = std::make_shared<BugFarmData>();
            for (int s = 0; s < 4; ++s) r->BugFarm->Bugs[s] = std::make_shared<BugStats>(BugStats{s, 10 + s, 0.25f});
            break;
          }
          case 3:
            r->HarvesterStation = std::make_shared<HarvesterStationData>();
            r->HarvesterStation->Load = {ResourceType::BlueCrystal, ResourceType::Premium};
            break;
          case 4:
            r->Drones = std::make_shared<DroneHangarBuildingData>();
            r->Drones->ReturnTime = d.Created.AddSeconds(3600.75);
            break;
          case 5:
            r->Connector = std::make_shared<ConnectorRobotData>();
            r->Connector->SwitchRatios = {{ResourceType::IronOre, 1.0f}, {ResourceType::Sulfur, 0.5f}};
            break;
          case 6:
            r->OilTank = std::make_shared<OilTankMonitorData>(OilTankMonitorData{4500});
            break;
          case 7:
            r->Dome = std::make_shared<DomeData>();
            r->Dome->Equipped = {{ArtifactId::FactoryValue, ArtifactRarity::Epic}};
            break;
          case 8:
            r->Spacecraft = std::make_shared<SpacecraftData>();
            r->Spacecraft->Fuel = {{ResourceType::Kerosene, 250000}};
            break;
          default:
            r->NPP = std::make_shared<NuclearPowerPlantData>(NuclearPowerPlantData{7});
            break;
        }
        // The key is the same number as the record's SavegameIndex, so the two must change
        // together.
        records[i] = r;
      }
    }
    d.Bases->insert_or_assign("BASE_" + std::to_string(b), town);
  }
  d.Wallet = std::make_shared<Savegame::Wallet>();
  for (ResourceType r : engine::EnumValues<ResourceType>()) d.Wallet->Resources[r] = 123456789012LL;
  d.Quality = Savegame::CreateDefaultQualitySettings();
  d.Progress = std::make_shared<Savegame::ProgressData>();
  d.DroneRewardQueue.emplace();
  for (int i = 0; i < 100; ++i) {
    Savegame::DroneReward reward;
    reward.res = {{ResourceType::Lithium, 1500}, {ResourceType::Premium, 5}};
    reward.artifacts = {{ArtifactId::OilJackValue, ArtifactRarity::Special, false}};
    // Names the second of the bases made above, whose ids run from BASE_0 to BASE_11.
    reward.BaseId = "BASE_1";
    d.DroneRewardQueue->push_back(reward);
  }
  d.Artifacts.emplace();
  // The same cycle as in BuiltPlanetSave, but 300 items give each of the 25 ids exactly twelve
  // times, six with the flag set and six without.
  for (int i = 0; i < 300; ++i) {
    d.Artifacts->push_back(std::make_shared<Savegame::InventoryArtifact>(
        Savegame::InventoryArtifact{static_cast<ArtifactId>(i % 25), static_cast<ArtifactRarity>(i % 5), i % 2 == 0}));
  }
  d.ClaimedQuests.emplace();
  for (QuestId q : engine::EnumValues<QuestId>()) d.ClaimedQuests->push_back(q);
  d.SolvedTutorialSteps.emplace();
  for (TutorialStepId s : engine::EnumValues<TutorialStepId>()) d.SolvedTutorialSteps->push_back(s);
  return d;
}

void BM_SavegameWrite(benchmark::State& state) {
  const Savegame::SavegameData data = LargeSave();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = Savegame::Serialize(data);
    // The data does not change between iterations, so the size kept from the last one stands for
    // all of them.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  // Total bytes over all iterations, from which the library reports a throughput in bytes per
  // second. That makes saves of different sizes comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SavegameWrite)->Unit(benchmark::kMillisecond);

void BM_SavegameParse(benchmark::State& state) {
  const std::string text = Savegame::Serialize(LargeSave());
  for (auto _ : state) {
    Savegame::SavegameData data;
    bool ok = Savegame::Parse(text, data);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SavegameParse)->Unit(benchmark::kMillisecond);

// The packed content set when it is there, else the test fixtures.
ContentManager::ContentTexts ContentSet() {
  const std::filesystem::path packed = DataDir() / "content";
  const std::filesystem::path fixtures = std::filesystem::path(KORVEL_SOURCE_DIR) / "tests" / "fixtures" / "content";
  // The presence of buildings.json alone decides for the whole folder, so packed files and
  // fixtures are never mixed. Both operands are const lvalues of one type, so the reference binds
  // to one of the two paths without a copy.
  const auto& dir = std::filesystem::exists(packed / "buildings.json") ? packed : fixtures;
  ContentManager::ContentTexts texts;
  for (std::string_view name : ContentManager::ContentTypesToLoad) {
    // A file that cannot be read leaves its name out of the map, and it is ParseContent that then
    // decides whether the set is usable.
    if (auto text = engine::ReadWholeFile(dir / (std::string(name) + ".json"))) texts[std::string(name)] = *text;
  }
  return texts;
}

void BM_ContentParse(benchmark::State& state) {
  // The files are read once up front, so the loop measures parsing and not the disk.
  const auto texts = ContentSet();
  size_t bytes = 0;
  for (const auto& [name, text] : texts) bytes += text.size();
  bool ok = false;
  for (auto _ : state) {
    // Each iteration parses into a new manager, so its construction and destruction count towards
    // the time.
    ContentManager content;
    ok = content.ParseContent(texts);
    benchmark::DoNotOptimize(ok);
  }
  // The texts are the same in every iteration, so the last result is enough to judge them. The
  // flag starts as false and turns true only through a successful parse.
  if (!ok) state.SkipWithError("the content set does not parse");
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ContentParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Switched off before anything else runs, so that log lines neither mix with the benchmark's
  // output on a terminal nor add their cost to the timed loops.
  engine::Log::SetStderrEnabled(false);
  korvel::RegisterAllTypes();
  // A local of main, so it outlives every benchmark run below.
  korvel::testing::PlanetStandIn system;
  // Takes the library's own flags, such as --benchmark_filter, out of argv before the run.
  // Arguments left over are not checked here.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The prepared savegames of data/cheatsaves: each reads as a savegame of this version, repairs to
// nothing, and binds to its planet (every building record lands on an object of the planet's
// layout, in the scenes' list order); the built-out ones open every base through their radars.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/testing/central_fixture.h"
#include "core/testing/planet_stand_in.h"
#include "logistics/spacecraft.h"

namespace korvel {
namespace {

using Json = nlohmann::ordered_json;

// Checks the prepared saves in three stages that share one table: the generator confirms the files
// are current, then each save is parsed and repaired, then each is bound to a planet built from
// the layout file. The last two work on the global Savegame state, so a save has to be in
// Savegame::Data before the repair or the binding runs. Saves and layouts are read from the source
// tree through KORVEL_SOURCE_DIR.
std::string ReadText(const std::string& path) {
  // A file that cannot be opened gives an empty text here, which then fails in the parser rather
  // than in this function.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One save and what is expected of it. The name is both the file name without extension and the
// test's suffix, so it must be unique and use only letters, digits and underscores. The planet
// must match the scene stored in the save and names the layout file. A false flag means the point
// is not checked, not that the opposite is expected.
struct Prepared {
  const char* name;
  const char* planet;
  bool everyBaseOpen;
  bool fuelled;
};

const Prepared kPrepared[] = {
    {"finish_base01", "Planet_01", false, false},    {"ready_to_launch", "Planet_01", true, true},
    {"planet_02_base02", "Planet_02", false, false}, {"p2_readytolaunch", "Planet_02", true, true},
    {"planet3_allbuilt", "Planet_03", true, false},  {"p3_mercury_lake", "Planet_03", false, false},
};

std::string SavePath(const Prepared& p) {
  return std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/" + p.name + ".json";
}

Json Layout(const std::string& planet) {
  return Json::parse(ReadText(std::string(KORVEL_SOURCE_DIR) + "/data/world/" + planet + ".json"));
}

// Keeps the layout's order, since the list is handed to Savegame::Fix as it is.
std::vector<std::string> BaseIds(const Json& layout) {
  std::vector<std::string> ids;
  for (const auto& b : layout["Bases"]) ids.push_back(b["BaseID"].get<std::string>());
  return ids;
}

// The files are what the generator makes of today's content and layout.
TEST(Cheatsaves, MatchTheContentAndTheLayout) {
  // The quotes keep a source path with spaces in one piece, and 2>&1 brings the script's error
  // messages into the output shown on failure.
  const std::string command =
      "python3 '" + std::string(KORVEL_SOURCE_DIR) + "/tools/cheatsaves/generate.py' --check 2>&1";
  // popen starts a shell, so a missing python3 does not give null here; it shows up later as a
  // non-zero exit code.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // The output is read to its end first, so the script is not cut off while writing. pclose
  // returns a wait status, which has to be tested with WIFEXITED before an exit code can be taken
  // from it.
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "data/cheatsaves is stale or the generator failed:\n" << output;
}

class CheatsaveRepairTest : public ::testing::TestWithParam<Prepared> {
 protected:
  // The test writes to global save data and services, which would otherwise carry over into the
  // next parameter.
  void TearDown() override { testing::ResetProcessState(); }
};

TEST_P(CheatsaveRepairTest, ReadsAsThisVersionAndRepairsToNothing) {
  const Prepared& p = GetParam();
  Savegame::SavegameData data;
  ASSERT_TRUE(Savegame::Parse(ReadText(SavePath(p)), data, p.name));
  EXPECT_EQ(data.SavegameVersion, Savegame::CURRENT_SAVEGAME_VERSION);
  ASSERT_TRUE(data.PlanetScene.has_value());
  EXPECT_EQ(*data.PlanetScene, p.planet);
  testing::PlanetStandIn system;
  system.currentPlanetId = p.planet;
  // The running version is set to the one stored in the save, so the repair meets no version
  // difference.
  Savegame::services.applicationVersion = data.LatestVersion;
  Savegame::Data = data;
  // The comparison starts from a fresh serialization and not from the file's text, so spacing or
  // number format in the file cannot cause a difference.
  const std::string before = Savegame::Serialize(Savegame::Data);
  Savegame::Fix(BaseIds(Layout(p.planet)));
  EXPECT_EQ(Savegame::Serialize(Savegame::Data), before);
}

INSTANTIATE_TEST_SUITE_P(Prepared, CheatsaveRepairTest, ::testing::ValuesIn(kPrepared),
                         [](const auto& info) { return std::string(info.param.name); });

class CheatsaveBindTest : public testing::CentralFixture, public ::testing::WithParamInterface<Prepared> {
 protected:
  // The planet as its scene lists it: per base the layout's plots in order, the start buildings
  // beyond storage and dome, and the radar stations' unlock indexes.
  void BuildFromLayout(const std::string& planetId) {
    const Json layout = Layout(planetId);
    std::vector<BaseLayout> plans;
    for (const auto& b : layout["Bases"]) {
      BaseLayout plan;
      plan.id = b["BaseID"].get<std::string>();
      plan.areaUnlockId = b["AreaUnlockId"].get<int>();
      plan.boundsMin = {b["MinimapBoundsMin"][0].get<float>(), b["MinimapBoundsMin"][1].get<float>()};
      plan.boundsMax = {b["MinimapBoundsMax"][0].get<float>(), b["MinimapBoundsMax"][1].get<float>()};
      for (const auto& list : b["SlotLists"]) {
        const std::optional<BuildingId> parsed = engine::EnumFromName<BuildingId>(list["Building"].get<std::string>());
        ASSERT_TRUE(parsed.has_value());
        const BuildingId id = *parsed;
        // Only the number of plots is passed on; the k-th object made for a building type stands
        // for the k-th slot of the layout.
        plan.lists.emplace_back(id, static_cast<int>(list["Slots"].size()));
      }
      plans.push_back(plan);
    }
    // The base objects come from this call, so start buildings and unlock indexes need a second
    // pass over the same layout.
    BuildPlanet(planetId, plans, layout["StartBase"].get<std::string>());
    for (const auto& b : layout["Bases"]) {
      BaseController* base = bases[b["BaseID"].get<std::string>()];
      for (const auto& start : b["StartBuildings"]) {
        const std::optional<BuildingId> parsed = engine::EnumFromName<BuildingId>(start["Building"].get<std::string>());
        ASSERT_TRUE(parsed.has_value());
        const BuildingId id = *parsed;
        if (id == BuildingId::Storage || id == BuildingId::Dome) continue;
        base->StartBuildings.emplace_back(AddBuilding(base->gameObject(), id, start["Building"].get<std::string>()));
      }
      for (const auto& list : b["SlotLists"]) {
        const std::optional<BuildingId> parsed = engine::EnumFromName<BuildingId>(list["Building"].get<std::string>());
        ASSERT_TRUE(parsed.has_value());
        const BuildingId id = *parsed;
        // A reference to the base's own list, indexed in step with the layout's slots. Slots
        // without an unlock index leave their object as it is, and an index on something other
        // than a radar station is passed over.
        auto& editor = EditorList(*base, id);
        for (size_t k = 0; k < list["Slots"].size(); ++k) {
          const auto& slot = list["Slots"][k];
          if (!slot.contains("UnlockIndex")) continue;
          if (auto* radar = editor[k]->GetComponent<RadarStationController>()) radar->UnlockIndex = slot["UnlockIndex"];
        }
      }
    }
  }
};

TEST_P(CheatsaveBindTest, EveryBuildingRecordLandsOnAnObjectOfItsBase) {
  const Prepared& p = GetParam();
  BuildFromLayout(p.planet);
  ASSERT_TRUE(Savegame::Parse(ReadText(SavePath(p)), Savegame::Data, p.name));
  // The planet is built, the save is parsed and this flag is set before Bind, which connects the
  // two.
  Savegame::HasLoadedData = true;
  const Savegame::SavegameData loaded = Savegame::Data;
  Bind();
  ASSERT_TRUE(system->IsPlanetLoaded());
  int records = 0;
  for (const auto& [baseId, town] : *loaded.Bases) {
    SCOPED_TRACE(baseId);
    BaseController* base = system->GetBase(baseId);
    ASSERT_NE(base, nullptr);
    if (p.everyBaseOpen) {
      EXPECT_TRUE(base->isUnlocked());
    }
    for (const auto& [id, byIndex] : town->BoughtBuildings) {
      const auto* objects = base->GetAllBuildingsOfType(id);
      ASSERT_NE(objects, nullptr) << engine::EnumName(id);
      for (const auto& [index, record] : byIndex) {
        SCOPED_TRACE(std::string(engine::EnumName(id)) + " " + std::to_string(index));
        ++records;
        // The cast turns a negative index into a huge number, so this one check rejects both ends
        // before the list is accessed.
        ASSERT_LT(static_cast<size_t>(index), objects->size());
        BuildingModel* model = (*objects)[static_cast<size_t>(index)]->GetComponent<BuildingModel>();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetSavegameIndex(), index);
        // In a locked base only the object's existence and its index are checked; being active and
        // holding the record are required once the base is open.
        if (base->isUnlocked()) {
          EXPECT_TRUE(model->gameObject()->activeSelf());
          // Compares addresses, not contents: the building must hold the very record inside
          // Savegame::Data, so that a change made through it is part of the next save.
          EXPECT_EQ(model->Data(), Savegame::Data.Bases->at(baseId)->BoughtBuildings.at(id).at(index).get());
        }
      }
    }
    if (p.fuelled) {
      for (const auto& ref : base->SpaceCrafts) {
        BuildingModel* craft = ref.get();
        // A craft without a record would have no fuel to look at, so this stops the test before
        // the next line reads through the pointer.
        ASSERT_NE(craft->Data(), nullptr);
        EXPECT_TRUE(SpacecraftFuel::IsComplete(*craft->ContentDefinition(), craft->Data()->Spacecraft.get()));
      }
    }
  }
  // Without this, a save with no buildings would skip the loops and pass with nothing checked.
  EXPECT_GT(records, 0);
}

INSTANTIATE_TEST_SUITE_P(Prepared, CheatsaveBindTest, ::testing::ValuesIn(kPrepared),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel

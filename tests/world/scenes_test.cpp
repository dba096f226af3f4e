// Checks of the generated scenes (data/scenes): they match the world layout and
// the content they are made from, the base controllers list their plots in the
// order the savegame indexes into, and every scene loads through the scene
// manager with all references and templates in place.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/enums.h"
#include "content/mappers.h"
#include "core/delayed_event_handler.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/testing.h"
#include "engine/core/transform.h"
#include "engine/data/enum_traits.h"
#include "engine/ui/graphic.h"
#include "engine/world/spline_component.h"
#include "events/crystal_sites.h"

namespace korvel {
namespace {

using Json = nlohmann::ordered_json;

// Each name is used as a file stem under data/scenes/PlanetScenes and data/world, as the root
// object name of the loaded planet and as a test name suffix, so it may hold only letters, digits
// and underscores.
const std::vector<std::string> kPlanets = {"Planet_01", "Planet_02", "Planet_03"};

// The base controller's editor lists in the order mapping reads them; the
// savegame index of a building is its position in its list.
const std::vector<std::pair<std::string, std::string>> kEditorLists = {
    {"SolarPanels", "SolarPanels"},
    {"IronDrillers", "IronDriller"},
    {"IronMelters", "IronMelter"},
    {"MachinePartsPress", "MachinePartsPress"},
    {"DroneHangars", "DroneHangar"},
    {"Harvesters", "HarvesterStation"},
    {"SulfurMiners", "SulfurMiner"},
    {"LithiumPools", "SulfurMiner"},
    {"CopperMines", "SulfurMiner"},
    {"MercuryMines", "MercuryMine"},
    {"Factories", "Factory"},
    {"RadarStations1", "RadarStation1"},
    {"RadarStations2", "RadarStation2"},
    {"RadarStations3", "RadarStation3"},
    {"RadarStations4", "RadarStation4"},
    {"OilJacks", "OilJack"},
    {"OilTankExtensions", "OilTankExtension"},
    {"ConnectorBelts", "ConnectorBelt"},
    {"ConnectorBeltsSD", "ConnectorBeltSD"},
    {"ConnectorPipes", "ConnectorPipe"},
    {"SpaceCrafts", "SpaceCraft"},
    {"BugFarms", "BugFarm"},
    {"NuclearPowerPlants", "NuclearPowerPlant"},
    {"NuclearSubPlants", "NuclearSubPlant"},
    {"FermentationTanks", "FermentationTank"},
};

// Which of the three lists holds the sulfur-miner id on each planet (the
// planets call that building a sulfur miner, a lithium pool, a copper mine).
const std::map<std::string, std::string> kSulfurList = {
    {"Planet_01", "SulfurMiners"}, {"Planet_02", "LithiumPools"}, {"Planet_03", "CopperMines"}};

// Paths start at the compiled-in source directory, so the tests read the checked-in data whatever
// directory they run from.
std::string Source(const std::string& rel) { return std::string(KORVEL_SOURCE_DIR) + "/" + rel; }

// With exceptions off, a file that is absent or malformed gives a discarded value instead of a
// throw, and is_object() on it is false. The ordered Json type keeps keys in file order, which the
// editor list check depends on.
Json LoadJson(const std::string& rel) {
  std::ifstream in(Source(rel), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
}

// The first call parses all planets and the map is kept until the process ends, so references and
// pointers into the documents stay valid across tests. A name outside kPlanets makes at() throw.
const Json& Scene(const std::string& planet) {
  static const auto* scenes = [] {
    auto* m = new std::map<std::string, Json>();
    for (const auto& p : kPlanets) (*m)[p] = LoadJson("data/scenes/PlanetScenes/" + p + ".json");
    return m;
  }();
  return scenes->at(planet);
}

// Cached in the same way as Scene, which lets the tests hold pointers to plot lists. The result is
// const, so indexing it with [] requires that the key exists.
const Json& World(const std::string& planet) {
  static const auto* worlds = [] {
    auto* m = new std::map<std::string, Json>();
    for (const auto& p : kPlanets) (*m)[p] = LoadJson("data/world/" + p + ".json");
    return m;
  }();
  return worlds->at(planet);
}

// Looks at direct children only and returns the first match. The pointer refers into the document
// passed in, so it must not outlive that document.
const Json* Child(const Json& node, const std::string& name) {
  if (!node.contains("children")) return nullptr;
  for (const auto& c : node["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

// Returns the first component of the type, or null when the node has no component array or no
// match. Callers assert on the result before they read its fields.
const Json* Component(const Json& node, const std::string& type) {
  if (!node.contains("components")) return nullptr;
  for (const auto& c : node["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

// ---- staleness -------------------------------------------------------------------

TEST(GeneratedScenes, MatchTheLayoutAndTheContent) {
  // popen reads only standard output, so 2>&1 is needed to get the script's error text into the
  // failure message. The single quotes keep a source path with spaces in one argument.
  const std::string command = "python3 '" + Source("tools/scenes/generate.py") + "' --check 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // The pipe is drained to its end before pclose; closing it earlier could stop a script that is
  // still writing.
  std::string output;
  // fgets returns at most 511 characters at a time. A longer line arrives in pieces that are
  // joined again in output.
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  // pclose returns a wait status, and WEXITSTATUS has a meaning only after a normal exit. A script
  // killed by a signal stops here, while a shell that can't find python3 exits with 127 and fails
  // the next check.
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "data/scenes is stale or the generator failed:\n" << output;
}

// ---- savegame order ----------------------------------------------------------------

// Every editor list names the base's building objects of its kind, one per
// plot of the layout, in the layout's order: the object at position k stands
// on plot k. A reordered list would hand save records to other buildings.
TEST(GeneratedScenes, EditorListsFollowTheLayoutsPlotOrder) {
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    const Json& scene = Scene(planet);
    // Catches a scene file that could not be read or parsed before anything indexes into it.
    ASSERT_TRUE(scene.is_object());
    for (const auto& base : World(planet)["Bases"]) {
      const std::string id = base["BaseID"];
      SCOPED_TRACE(id);
      const Json* root = nullptr;
      for (const auto& r : scene["objects"])
        if (r["name"] == id) root = &r;
      ASSERT_NE(root, nullptr);
      const Json* controller = Component(*root, "BaseController");
      ASSERT_NE(controller, nullptr);
      const Json& fields = (*controller)["fields"];

      // Collects the list names in the order the file has them and skips the controller's other
      // fields, such as AreaUnlockId. Comparing the result with the whole of kEditorLists catches
      // a list that is absent as well as two that changed places.
      std::vector<std::string> listed;
      for (const auto& [key, value] : fields.items())
        for (const auto& entry : kEditorLists)
          if (entry.first == key) listed.push_back(key);
      std::vector<std::string> expected;
      for (const auto& entry : kEditorLists) expected.push_back(entry.first);
      EXPECT_EQ(listed, expected) << "every editor list, in mapping order";

      const Json* buildings = Child(*root, "Buildings");
      ASSERT_NE(buildings, nullptr);
      // Maps a building kind to its plots. The pointers refer into the cached layout, so they hold
      // for the whole loop.
      std::map<std::string, const Json*> plotsByKind;
      for (const auto& list : base["SlotLists"]) plotsByKind[list["Building"]] = &list["Slots"];
      // Counts the plots that a list has claimed, for the comparison with the number of building
      // objects at the end.
      std::size_t mapped = 0;
      for (const auto& [field, kind] : kEditorLists) {
        const Json& list = fields[field];
        // Three lists share the kind SulfurMiner, so the kind alone can't tell which one is
        // filled. On Planet_02 only LithiumPools may hold the plots; SulfurMiners and CopperMines
        // must be empty there although the layout has plots of that kind.
        const bool sulfurRow = kind == "SulfurMiner";
        const bool filled = plotsByKind.count(kind) != 0 && (!sulfurRow || field == kSulfurList.at(planet));
        if (!filled) {
          EXPECT_TRUE(list.empty()) << field;
          continue;
        }
        const Json& plots = *plotsByKind.at(kind);
        // Fatal on a mismatch, because the loop indexes both arrays with the same k.
        ASSERT_EQ(list.size(), plots.size()) << field;
        for (std::size_t k = 0; k < plots.size(); ++k) {
          // The position in the list forms the name: plot 2 of kind Factory must be Factory_2,
          // listed as the base id followed by /Buildings/Factory_2.
          const std::string name = kind + "_" + std::to_string(k);
          EXPECT_EQ(list[k], id + "/Buildings/" + name) << field << "[" << k << "]";
          const Json* object = Child(*buildings, name);
          ASSERT_NE(object, nullptr) << name;
          // The layout stores a ground position as two numbers and the scene object stores three.
          // Scene index 0 is therefore compared with layout index 0 and scene index 2 with layout
          // index 1; the height is not compared.
          EXPECT_EQ((*object)["position"][0], plots[k]["Position"][0]) << name;
          EXPECT_EQ((*object)["position"][2], plots[k]["Position"][1]) << name;
          // An object without an "active" key counts as active, so the file has to state false
          // explicitly.
          EXPECT_FALSE(object->value("active", true)) << name << " must wait to be bought";
          const Json* model = Component(*object, "BuildingModel");
          ASSERT_NE(model, nullptr) << name;
          EXPECT_EQ((*model)["fields"]["ID"], kind) << name;
          // The slot display has the same name as its building under the sibling Slots node. This
          // reference is the link between the two.
          EXPECT_EQ((*model)["fields"]["BuildingSlot"], id + "/Slots/" + name) << name;
        }
        mapped += plots.size();
      }
      // Each plot above matched a child with a name of its own, so equal counts mean that no child
      // is left over. With lists of 3 and 4 plots, Buildings must have exactly 7 children.
      EXPECT_EQ(mapped, (*buildings)["children"].size()) << "a building object that no list names";

      // Start buildings, in layout order, are the models of their own objects.
      std::vector<std::string> starts;
      // The layout names start buildings relative to their base, while the controller's references
      // start at the scene root, so the base id is put in front.
      for (const auto& s : base["StartBuildings"]) starts.push_back(id + "/" + s["Building"].get<std::string>());
      EXPECT_EQ(fields["StartBuildings"].get<std::vector<std::string>>(), starts);
      // The order matters here too: the storage must be the first start building.
      EXPECT_EQ(fields["StartBuildings"][0], id + "/Storage");
      EXPECT_EQ(fields["AreaUnlockId"], base["AreaUnlockId"]);
    }
  }
}

// ---- loading -----------------------------------------------------------------------

class SceneLoadTest : public engine::testing::RuntimeFixture {
 protected:
  // Both settings are static and outlast a single test. The scenes root points at the source tree,
  // so the loader reads the same files that the JSON checks above read.
  SceneLoadTest() {
    engine::SceneManager::SetScenesRoot(Source("data/scenes"));
    engine::Log::SetStderrEnabled(false);
  }
  // Turns the output back on for tests that run later in the same process. It sets true and does
  // not restore an earlier value.
  ~SceneLoadTest() override { engine::Log::SetStderrEnabled(true); }

  // Lines other than those about component types that are not built yet.
  static std::vector<std::string> Problems(const engine::LogCapture& log) {
    // Returns the lines themselves, so a comparison with an empty vector prints the offending
    // messages when it fails.
    std::vector<std::string> out;
    for (const auto& [level, line] : log.lines()) {
      // A line of any level other than Info counts as a problem.
      if (level == engine::LogLevel::Info) continue;
      // The match is on the message text. If the loader's wording changes, these lines turn into
      // problems and the load tests fail.
      if (line.find("unknown component type") != std::string::npos) continue;
      out.push_back(line);
    }
    return out;
  }

  // Searches one scene only, which matters once a planet is loaded beside the main scene. Returns
  // null when no root has the name.
  static engine::GameObject* Root(engine::Scene scene, const std::string& name) {
    for (engine::GameObject* root : scene.GetRootGameObjects())
      if (root->name() == name) return root;
    return nullptr;
  }

  // Accepts a null root and returns null for it, so At(Root(...), path) needs no check in between.
  // The path is relative to root, with slashes between the names.
  static engine::GameObject* At(engine::GameObject* root, const std::string& path) {
    engine::Transform* t = root ? root->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
  }
};

TEST_F(SceneLoadTest, MainSceneHoldsTheCentralObjectAndItsTemplates) {
  // Created before the load, so that the lines written while loading are in it.
  engine::LogCapture log;
  engine::Scene main = engine::SceneManager::LoadScene("Scenes/Planet");
  ASSERT_TRUE(main.IsValid());
  EXPECT_EQ(Problems(log), std::vector<std::string>{});

  std::vector<std::string> roots;
  for (engine::GameObject* r : main.GetRootGameObjects()) roots.push_back(r->name());
  // Compares names and order together, so an added, removed or moved root fails.
  EXPECT_EQ(roots, (std::vector<std::string>{"KorvelSystem", "SurfaceCamera", "RandomEvents", "BackgroundMusic",
                                             "UfoRewardDisplayParent", "Interface"}));

  engine::GameObject* central = Root(main, "KorvelSystem");
  ASSERT_NE(central, nullptr);
  EXPECT_NE(central->GetComponent<DelayedEventHandler>(), nullptr);
  auto* colors = central->GetComponent<ColorManager>();
  ASSERT_NE(colors, nullptr);
  // Only requires that the two colours differ; neither value is fixed here.
  EXPECT_FALSE(colors->WarningRed == colors->NormalText);

  // One item per resource type (gems have their own), each template found.
  auto* items = central->GetComponent<ResourcePrefabMapper>();
  ASSERT_NE(items, nullptr);
  // Two values of ResourceType have no entry, and the loop below makes sure that Premium is not
  // listed. A new resource type without a mapper entry fails this count.
  EXPECT_EQ(items->MappedResources.size(), engine::EnumCount<ResourceType>() - 2);
  // The three arrays are parallel: index i is the same resource in each. Equal sizes have to be
  // certain before the loop indexes them.
  ASSERT_EQ(items->ResourcePrefabs.size(), items->MappedResources.size());
  ASSERT_EQ(items->BoostedResourcePrefabs.size(), items->MappedResources.size());
  for (std::size_t i = 0; i < items->MappedResources.size(); ++i) {
    const std::string name(engine::EnumName(items->MappedResources[i]));
    EXPECT_NE(items->MappedResources[i], ResourceType::Premium);
    ASSERT_TRUE(items->ResourcePrefabs[i].valid()) << name;
    // The plain template's name is tied to the resource at the same index, so a shifted array
    // fails here. The boosted template only has to be valid.
    EXPECT_EQ(items->ResourcePrefabs[i].name(), "Item_" + name);
    ASSERT_TRUE(items->BoostedResourcePrefabs[i].valid()) << name;
  }
  auto* rarities = central->GetComponent<ArtifactColorRarityMapper>();
  ASSERT_NE(rarities, nullptr);
  EXPECT_EQ(rarities->ArtifactColors.size(), engine::EnumCount<ArtifactRarity>());
  auto* images = central->GetComponent<ArtifactImageMapper>();
  ASSERT_NE(images, nullptr);
  // Compares the number of entries with the content file; the ids themselves are not compared.
  EXPECT_EQ(images->ArtifactMappingID.size(), LoadJson("data/content/artifacts.json").size());

  // The tutorial layer waits for the end of the first planet load.
  engine::GameObject* tutorial = At(Root(main, "Interface"), "TutorialDisplay");
  ASSERT_NE(tutorial, nullptr);
  // activeSelf reads the object's own flag, so an inactive parent could not make this pass.
  EXPECT_FALSE(tutorial->activeSelf());
}

// Adds the planet name as a parameter to the loading fixture, so each planet runs and fails as a
// test of its own.
class PlanetSceneLoadTest : public SceneLoadTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PlanetSceneLoadTest, LoadsBesideTheMainSceneWithEveryBaseInPlace) {
  const std::string planet = GetParam();
  const Json& world = World(planet);
  engine::LogCapture log;
  // The main scene comes first, and the planet is then added with Additive so that both stay
  // loaded.
  ASSERT_TRUE(engine::SceneManager::LoadScene("Scenes/Planet").IsValid());
  engine::AsyncOperation op =
      engine::SceneManager::LoadSceneAsync("PlanetScenes/" + planet, engine::LoadSceneMode::Additive);
  // The operation is given frames to advance in. The limit of 50 turns a load that never finishes
  // into a failure at the next line instead of an endless loop.
  for (int i = 0; i < 50 && !op.isDone(); ++i) Step();
  ASSERT_TRUE(op.isDone());
  // A finished operation can still have failed, so this is checked before its scene is used.
  ASSERT_FALSE(op.failed()) << op.error();
  // The capture began before both loads, so this covers the main scene and the planet.
  EXPECT_EQ(Problems(log), std::vector<std::string>{});
  engine::Scene scene = op.scene();

  // The planet's registry knows every field of its sites once the scene has run a frame.
  size_t sites = 0;
  // The sum runs over all bases, because a single manager is expected to hold the fields of the
  // whole planet.
  for (const auto& b : world["Bases"]) sites += b["ResourceSites"].size();
  Step();
  auto managers = engine::FindObjectsOfType<CrystalSiteManager>();
  // A planet with sites has exactly one manager and a planet without sites has none, so
  // managers[0] is read only in the first case.
  ASSERT_EQ(managers.size(), sites > 0 ? 1u : 0u);
  if (sites > 0) {
    EXPECT_EQ(managers[0]->CrystalFields.size(), sites);
    EXPECT_EQ(managers[0]->GetCrystalFieldCoordsForHarvest().size(), sites)
        << "every field has crystals and no harvester";
  }

  // Only expected gets the initial values; roots starts empty. A planet with two bases must have
  // four roots: the planet, Terrain and the bases in layout order.
  std::vector<std::string> roots, expected = {planet, "Terrain"};
  for (engine::GameObject* r : scene.GetRootGameObjects()) roots.push_back(r->name());
  for (const auto& b : world["Bases"]) expected.push_back(b["BaseID"]);
  EXPECT_EQ(roots, expected);

  for (const auto& b : world["Bases"]) {
    const std::string id = b["BaseID"];
    SCOPED_TRACE(id);
    engine::GameObject* base = Root(scene, id);
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->activeInHierarchy());

    // The main belt runs along the layout's route to the storage.
    engine::GameObject* belt = At(base, "MainConveyor");
    ASSERT_NE(belt, nullptr);
    auto* spline = belt->GetComponent<engine::SplineComponent>();
    ASSERT_NE(spline, nullptr);
    // Length and end point are checked together, because a belt of the right length could still
    // lead elsewhere. Layout points are pairs, so the second number is compared with z.
    EXPECT_NEAR(spline->Length(), b["MainBelt"]["Length"].get<float>(), 0.05f);
    const auto& last = b["MainBelt"]["Points"].back();
    const glm::vec3 end = spline->WorldPositionAtDistance(spline->Length());
    EXPECT_NEAR(end.x, last[0].get<float>(), 1e-3f);
    EXPECT_NEAR(end.z, last[1].get<float>(), 1e-3f);

    for (const auto& s : b["StartBuildings"]) {
      engine::GameObject* start = At(base, s["Building"].get<std::string>());
      ASSERT_NE(start, nullptr) << s["Building"];
      // The base is active in the hierarchy, so the start building's own flag has to be the one
      // that is off.
      EXPECT_FALSE(start->activeSelf()) << "start buildings wait for their base";
    }
    engine::GameObject* trigger = At(base, "Storage/StorageTrigger");
    ASSERT_NE(trigger, nullptr);

    // Every resource site is a crystal field of the layout's kind with its crystal models, the
    // points its harvesters drive to and the bar template a finite field would show.
    for (const auto& site : b["ResourceSites"]) {
      // From here to the end of this loop, id is the site's id and hides the base id declared
      // above.
      const std::string id = site["Id"];
      engine::GameObject* go = At(base, "ResourceSites/" + id);
      ASSERT_NE(go, nullptr) << id;
      auto* field = go->GetComponent<CrystalFieldController>();
      ASSERT_NE(field, nullptr) << id;
      EXPECT_EQ(engine::EnumName(field->Type), site["FieldType"].get<std::string>()) << id;
      EXPECT_GT(field->CurrentCrystalCount(), 0) << id;
      // Current and full count must agree after the frames already stepped, so nothing has been
      // harvested yet.
      EXPECT_EQ(field->FullCrystalCount, field->CurrentCrystalCount()) << id;
      EXPECT_TRUE(field->HealthBarPrefab.valid()) << id;
      EXPECT_NE(field->HealthBarPosition.get(), nullptr) << id;
      // Several routes may stop at the same point, and the set counts that point once. Three
      // routes to a site, two of them ending at (4, 7), give two targets.
      std::set<std::pair<float, float>> ends;
      for (const auto& route : b["HarvesterPaths"]) {
        if (route["Site"] == id)
          ends.insert({route["Points"].back()[0].get<float>(), route["Points"].back()[1].get<float>()});
      }
      // A site that no route leads to still has one target. Its position is not checked, because
      // the layout gives nothing to compare it with.
      ASSERT_EQ(field->HarvestingTargets.size(), std::max<size_t>(ends.size(), 1)) << id;
      for (const auto& target : field->HarvestingTargets) {
        ASSERT_NE(target.get(), nullptr) << id;
        const glm::vec3 p = target->position();
        if (!ends.empty()) {
          // The lookup compares floats exactly, so a target must have the very coordinates of a
          // route's last point, with no tolerance.
          EXPECT_EQ(ends.count({p.x, p.z}), 1u) << id << " target at " << p.x << ", " << p.z;
        }
      }
    }

    // One building object and one slot display per plot, all waiting.
    for (const auto& list : b["SlotLists"]) {
      const std::string kind = list["Building"];
      for (const auto& plot : list["Slots"]) {
        // Uses the plot's own Index, where the editor list test uses the position in the list.
        // Both must lead to the same object name.
        const std::string name = kind + "_" + std::to_string(plot["Index"].get<int>());
        engine::GameObject* building = At(base, "Buildings/" + name);
        ASSERT_NE(building, nullptr) << name;
        EXPECT_FALSE(building->activeSelf()) << name;
        // This position comes from the loaded transform, whereas the editor list test compares the
        // numbers stored in the file.
        const glm::vec3 p = building->transform()->position();
        EXPECT_FLOAT_EQ(p.x, plot["Position"][0].get<float>()) << name;
        EXPECT_FLOAT_EQ(p.z, plot["Position"][1].get<float>()) << name;
        engine::GameObject* slot = At(base, "Slots/" + name);
        ASSERT_NE(slot, nullptr) << name;
        EXPECT_FALSE(slot->activeSelf()) << name;
        // The slot's price display comes from the slot template.
        engine::GameObject* icon = At(slot, "MainCanvas/PricePanel/ResourceDisplay2/Frame/ResourceIcon2");
        ASSERT_NE(icon, nullptr) << name;
        EXPECT_NE(icon->GetComponent<engine::Image>(), nullptr) << name;
      }
    }
  }
}

// The generator uses the planet name as the suffix, so a failure names Planet_02 and not a bare
// index. GoogleTest needs these suffixes to be unique.
INSTANTIATE_TEST_SUITE_P(Planets, PlanetSceneLoadTest, ::testing::ValuesIn(kPlanets),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace korvel

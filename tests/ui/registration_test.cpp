// The registered component names: every library's registration function together, as the game
// executable calls it. A clash aborts at registration; scenes name only registered types.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/registration.h"
#include "engine/core/component_registry.h"
#include "engine/data/json.h"
#include "engine/ui/handlers.h"

namespace {

using engine::ComponentRegistry;

class First final : public engine::Component {
 public:
  void Open() {}
};
class Second final : public engine::Component {};

// Component type names of a scene document: every "components" entry's "type", at any depth
// (objects, children, templates and their overrides).
void CollectTypes(const engine::Json& node, std::set<std::string>& out) {
  if (node.is_object()) {
    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
      for (const auto& c : *it) {
        if (c.is_object() && c.contains("type") && c["type"].is_string()) out.insert(c["type"].get<std::string>());
      }
    }
    for (const auto& [key, value] : node.items()) CollectTypes(value, out);
  } else if (node.is_array()) {
    for (const auto& value : node) CollectTypes(value, out);
  }
}

std::vector<std::filesystem::path> SceneFiles() {
  const std::filesystem::path root(KORVEL_SOURCE_DIR);
  std::vector<std::filesystem::path> out;
  for (const auto& dir : {root / "data" / "scenes", root / "tests" / "fixtures"}) {
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      const std::string path = e.path().generic_string();
      if (e.is_regular_file() && e.path().extension() == ".json" && path.find("/scenes/") != std::string::npos) {
        out.push_back(e.path());
      }
    }
  }
  return out;
}

TEST(RegistrationTest, EveryLibraryRegistersOnceUnderUnqualifiedNames) {
  ComponentRegistry fresh;
  korvel::RegisterInterfaceTypes(fresh);
  const std::vector<std::string> names = fresh.Names();
  // Registering again, directly or through a library built on it, adds nothing and never aborts.
  korvel::RegisterInterfaceTypes(fresh);
  korvel::RegisterGameTypes(fresh);
  EXPECT_EQ(fresh.Names(), names);
  EXPECT_EQ(ComponentRegistry::Global().Names(), names) << "the test main registers the same set";

  // Engine and game types side by side: one name each, and each made object maps back to it.
  EXPECT_THAT(names, ::testing::IsSupersetOf({"Button", "Camera", "Canvas", "ContentManager", "DelayedEventHandler",
                                              "LoadingSceneSystem", "NetworkManager", "RectTransform", "SpawnPool"}));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.find("::"), std::string::npos);
    EXPECT_EQ(name, ComponentRegistry::UnqualifiedName(name));
    const engine::ComponentType* type = fresh.Find(name);
    ASSERT_NE(type, nullptr);
    std::unique_ptr<engine::Component> sample = type->create();
    ASSERT_NE(fresh.TypeOf(sample.get()), nullptr);
    EXPECT_EQ(fresh.TypeOf(sample.get())->name, name);
  }
}

// Types the generated main and planet scenes already name whose components are still to be
// built. Only unregistered names belong here (the test below fails for a registered one), so a
// registered type that goes missing is never excused.
const std::set<std::string> kStillToCome = {};

// Every component type the game's own scenes (data/scenes) name.
std::set<std::string> GameSceneTypes() {
  std::set<std::string> types;
  for (const auto& file : SceneFiles()) {
    if (file.generic_string().find("/data/scenes/") == std::string::npos) continue;
    std::ifstream in(file);
    const engine::Json doc = engine::Json::parse(in, nullptr, false);
    if (!doc.is_discarded()) CollectTypes(doc, types);
  }
  return types;
}

TEST(RegistrationTest, TypesStillToComeAreUnregisteredAndNamedByTheScenes) {
  const std::set<std::string> named = GameSceneTypes();
  ASSERT_FALSE(named.empty());
  for (const std::string& type : kStillToCome) {
    EXPECT_EQ(ComponentRegistry::Global().Find(type), nullptr) << type << " is registered: drop it from the list";
    EXPECT_EQ(named.count(type), 1u) << type << " is named by no scene: drop it from the list";
  }
}

TEST(RegistrationTest, EveryComponentTypeTheScenesNameIsRegistered) {
  // Components of the engine's own tests, registered by those test programs only.
  const std::set<std::string> testOnly = {"Probe", "PoolProbe", "ShopController"};
  const std::vector<std::filesystem::path> files = SceneFiles();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    std::ifstream in(file);
    const engine::Json doc = engine::Json::parse(in, nullptr, false);
    // Test fixtures include a scene that is not JSON on purpose; the game's own scenes must read.
    if (doc.is_discarded() && file.generic_string().find("/tests/fixtures/") != std::string::npos) continue;
    ASSERT_FALSE(doc.is_discarded()) << file;
    std::set<std::string> types;
    CollectTypes(doc, types);
    for (const std::string& type : types) {
      // A scene fixture that checks how a load treats an unknown type names it on purpose.
      if (testOnly.count(type) != 0 || type == "NoSuchComponent" || kStillToCome.count(type) != 0) continue;
      EXPECT_NE(ComponentRegistry::Global().Find(type), nullptr) << file.generic_string() << " names " << type;
    }
  }
}

using RegistrationDeathTest = ::testing::Test;

TEST_F(RegistrationDeathTest, ANameOrTypeRegisteredTwiceAbortsWithAMarkedLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ComponentRegistry r;
        r.Add<First>("Panel");
        r.Add<Second>("Panel");
      },
      "#### Component name \"Panel\" is registered twice");
  EXPECT_DEATH(
      {
        ComponentRegistry r;
        r.Add<First>("Panel");
        r.Add<First>("Window");
      },
      "#### Component type of \"Window\" is already registered as \"Panel\"");
  EXPECT_DEATH(
      {
        ComponentRegistry r;
        ENGINE_REGISTER_HANDLER(r, First, Open);
        ENGINE_REGISTER_HANDLER(r, First, Open);
      },
      "#### Handler \"Open\" is registered twice");
}

}  // namespace

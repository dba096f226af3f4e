/*
 * Loads fixture scenes and templates and checks what ends up in the object tree, which hooks ran,
 * and what was logged. Probe components do the observing: each hook adds "label:Hook" to a
 * process-wide log, and Awake also notes which references and children it could already see.
 * Asynchronous loads and unloads only advance while frames are stepped, so the tests step the
 * runtime and read the operation's state in between. The fixture clears the call log and sets the
 * scenes root anew for each test, since both outlive a single one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/template.h"
#include "engine/core/testing.h"
#include "probe.h"

namespace coretest {
namespace {

using engine::GameObject;
using engine::LoadSceneMode;
using engine::SceneManager;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SceneTest : public engine::testing::RuntimeFixture {
 protected:
  // Runs before each test body. Without the clear, CallsOf would also return hooks recorded by
  // earlier tests under the same label.
  SceneTest() {
    Calls().clear();
    SceneManager::SetScenesRoot(KORVEL_TEST_FIXTURES "/engine/scenes");
  }

  // Finds a probe by "Root/Child/..." in the loaded scenes. "World/PlacedGem/Shine" is split at
  // its first slash into the root "World" and the path "PlacedGem/Shine" below it. If one root of
  // that name lacks the path, the search goes on with the next. Objects kept by DontDestroyOnLoad
  // are not covered, as sceneCount leaves their scene out.
  static Probe* ProbeAt(const std::string& path, bool includeInactive = true) {
    const size_t slash = path.find('/');
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
      for (GameObject* root : SceneManager::GetSceneAt(i).GetRootGameObjects()) {
        if (root->name() != path.substr(0, slash)) continue;
        // Without a slash the root itself is meant, and there is nothing to look up below it.
        engine::Transform* t =
            slash == std::string::npos ? root->transform() : root->transform()->Find(path.substr(slash + 1));
        if (t != nullptr && (includeInactive || t->gameObject()->activeInHierarchy())) {
          return t->gameObject()->GetComponent<Probe>();
        }
      }
    }
    return nullptr;
  }

  // Sorted, so callers can compare which probes exist without depending on the search order. A
  // null pointer shows up as "<null>" instead of being dropped.
  static std::vector<std::string> Labels(const std::vector<Probe*>& probes) {
    std::vector<std::string> out;
    for (Probe* p : probes) out.push_back(p ? p->Label : "<null>");
    std::sort(out.begin(), out.end());
    return out;
  }

  // Steps no frame if the operation is already done. The limit turns an operation that never ends
  // into a test failure instead of a hang.
  void StepUntilDone(const engine::AsyncOperation& op, int maxFrames = 20) {
    for (int i = 0; i < maxFrames && !op.isDone(); ++i) Step();
    // A fatal assertion returns from the function it stands in, so a failure here ends this helper
    // and not the calling test.
    ASSERT_TRUE(op.isDone());
  }
};

TEST_F(SceneTest, FieldsAndReferencesAreInPlaceBeforeAwake) {
  // Has to exist before the load, because the messages checked below are logged while the scene is
  // built.
  engine::LogCapture log;
  ASSERT_TRUE(SceneManager::LoadScene("Main").IsValid());

  Probe* sys = ProbeAt("System");
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->Value, 3);
  EXPECT_EQ(sys->awakeSawTarget, "Base02") << "a path may name an inactive object";
  ASSERT_TRUE(sys->Other.alive());
  EXPECT_EQ(sys->Other->Label, "b1") << "#id of a component";
  std::vector<std::string> list;
  for (const auto& r : sys->List) list.push_back(r ? r->Label : "<null>");
  // The unresolved entry keeps its place in the list, so the positions of the other entries stay
  // as authored.
  EXPECT_THAT(list, ElementsAre("b3", "b1", "b2", "<null>")) << "authored order, unresolved left null";
  EXPECT_TRUE(log.Contains("reference \"World/Missing\" not found"));
  EXPECT_FLOAT_EQ(sys->Offset.z, -3.0f);
  EXPECT_EQ(sys->Prefab.name(), "Gem");

  // Authored inactive objects and disabled components.
  EXPECT_THAT(CallsOf("b2"), IsEmpty());
  // A disabled component still gets Awake but no OnEnable, while one on an inactive object gets
  // neither. No frame has been stepped yet, so Start is missing even for b1.
  EXPECT_THAT(CallsOf("b3"), ElementsAre("Awake"));
  EXPECT_THAT(CallsOf("b1"), ElementsAre("Awake", "OnEnable"));

  // Order and transforms as authored.
  GameObject* world = GameObject::Find("World");
  ASSERT_NE(world, nullptr);
  std::vector<std::string> children;
  for (engine::Transform* c : world->transform()->children()) children.push_back(c->gameObject()->name());
  EXPECT_THAT(children, ElementsAre("Base01", "Base02", "Base03", "PlacedGem", "Broken"));
  EXPECT_FLOAT_EQ(GameObject::Find("World/Base01")->transform()->position().x, 10.0f);
  const glm::vec3 fwd = GameObject::Find("World/Base03")->transform()->forward();
  EXPECT_NEAR(fwd.x, 1.0f, 1e-5f);

  // A template instance: renamed, moved, and overridden from the scene.
  Probe* gem = ProbeAt("World/PlacedGem");
  Probe* shine = ProbeAt("World/PlacedGem/Shine");
  ASSERT_TRUE(gem && shine);
  EXPECT_EQ(gem->Target.get(), shine->gameObject()) << "template paths start below the template's root";
  EXPECT_EQ(shine->Target->name(), "Base01") << "override fields resolve in the scene";
  EXPECT_EQ(shine->Label, "placed shine");
  EXPECT_FLOAT_EQ(gem->transform()->localPosition().z, 5.0f);

  // Broken parts are reported and skipped; the rest of the object loads.
  EXPECT_TRUE(log.Contains("#### Scene \"Main\": unknown component type \"NoSuchComponent\""));
  EXPECT_TRUE(log.Contains("member \"Value\""));
  ASSERT_NE(ProbeAt("World/Broken"), nullptr);
  // The bad "Value" member did not stop the same component's Label from being read.
  EXPECT_EQ(ProbeAt("World/Broken")->Label, "broken");
}

TEST_F(SceneTest, AdditiveLoadHoldsAtNinetyPercentUntilReleased) {
  ASSERT_TRUE(SceneManager::LoadScene("Other").IsValid());
  engine::AsyncOperation op = SceneManager::LoadSceneAsync("PlanetScenes/Planet_01", LoadSceneMode::Additive);
  // Set before the first frame, so the load cannot activate its scene while the progress is being
  // sampled.
  op.SetAllowSceneActivation(false);
  int completed = 0;
  auto sub = op.OnCompleted([&](const engine::AsyncOperation& done) {
    ++completed;
    EXPECT_FALSE(done.failed());
  });
  EXPECT_FALSE(op.isDone());

  std::vector<float> progress;
  // More frames than this load needs, so the last samples show it standing at the hold point.
  for (int i = 0; i < 10; ++i) {
    Step();
    progress.push_back(op.progress());
  }
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.back(), 0.9f);
  EXPECT_FALSE(op.isDone());
  EXPECT_THAT(CallsOf("planet"), IsEmpty()) << "held back: nothing wakes";
  // Inactive objects are included in this search, so it shows that the held scene's objects cannot
  // be found at all, not merely that they are asleep.
  EXPECT_THAT(Labels(engine::FindObjectsOfType<Probe>(true)), ElementsAre("other"));
  EXPECT_EQ(SceneManager::sceneCount(), 1);

  op.SetAllowSceneActivation(true);
  // One frame is enough after the release: activation, the completion callback and the scene's
  // first Update all fall in it.
  Step();
  EXPECT_TRUE(op.isDone());
  EXPECT_FLOAT_EQ(op.progress(), 1.0f);
  EXPECT_EQ(completed, 1);
  // Activation comes early in the frame, so the scene already starts and updates in it.
  EXPECT_THAT(CallsOf("planet"), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate"));
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Other") << "an additive load keeps the active scene";
  EXPECT_EQ(op.scene().path(), "PlanetScenes/Planet_01");
  EXPECT_EQ(op.scene().name(), "Planet_01");

  // Its template field names a template of another file.
  GameObject* crate = engine::Instantiate(ProbeAt("PlanetRoot")->Prefab);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetComponent<Probe>()->Value, 9);
  // Without a parent the copy goes to the active scene, not to the scene whose probe held the
  // template.
  EXPECT_EQ(crate->scene().name(), "Other");
}

TEST_F(SceneTest, SingleLoadReplacesScenesButKeepsDontDestroyOnLoad) {
  ASSERT_TRUE(SceneManager::LoadScene("Other").IsValid());
  GameObject* keeper = GameObject::Create("Keeper");
  // Awake records under the current Label, so the object stays inactive until the label has been
  // set.
  keeper->SetActive(false);
  keeper->AddComponent<Probe>()->Label = "keeper";
  keeper->SetActive(true);
  GameObject* child = GameObject::Create("KeeperChild", keeper->transform());
  engine::DontDestroyOnLoad(child);  // keeps the whole root
  GameObject::Create("Temp");
  // Handles rather than raw pointers, because they can still be asked after the load whether their
  // target exists.
  engine::Ref<GameObject> keeperRef(keeper);
  engine::Ref<GameObject> otherRoot(GameObject::Find("OtherRoot"));

  engine::AsyncOperation op = SceneManager::LoadSceneAsync("Planet_01", LoadSceneMode::Single);
  StepUntilDone(op);
  EXPECT_FALSE(op.failed());
  // One Update and one LateUpdate: the old scene ran a whole frame while the load was under way
  // and was torn down before its next Update.
  EXPECT_THAT(CallsOf("other"),
              ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate", "OnDisable", "OnDestroy"));
  EXPECT_FALSE(otherRoot.alive());
  EXPECT_EQ(GameObject::Find("Temp"), nullptr);
  ASSERT_TRUE(keeperRef.alive());
  EXPECT_EQ(keeper->scene().name(), "DontDestroyOnLoad");
  EXPECT_EQ(CallsOf("keeper").back(), "LateUpdate") << "kept objects keep running";
  // The scene that holds the kept objects is not counted.
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Planet_01");
  EXPECT_THAT(Labels(engine::FindObjectsOfType<Probe>()), ElementsAre("keeper", "planet"));
  EXPECT_EQ(engine::FindObjectOfType<Probe>()->Label, "planet") << "loaded scenes come before kept objects";
}

TEST_F(SceneTest, InstantiatedTemplatesAreIndependentCopies) {
  ASSERT_TRUE(SceneManager::LoadScene("Main").IsValid());
  const engine::Template gem = ProbeAt("System")->Prefab;
  engine::Transform* world = GameObject::Find("World")->transform();
  // Drops what loading the scene recorded, so the exact list below holds the two copies' hooks
  // alone.
  Calls().clear();

  GameObject* a = engine::Instantiate(gem, world);
  // glm takes w first, so this is the identity rotation.
  GameObject* b = engine::Instantiate(gem, glm::vec3(0, 0, -7), glm::quat(1, 0, 0, 0));
  ASSERT_TRUE(a && b);
  // Parents come before children, and each object gets both Awake and OnEnable before the next one
  // wakes.
  EXPECT_THAT(Calls(), ElementsAre("gem:Awake", "gem:OnEnable", "shine:Awake", "shine:OnEnable", "gem:Awake",
                                   "gem:OnEnable", "shine:Awake", "shine:OnEnable"))
      << "each copy woke before Instantiate returned";
  // The count takes in the probe's own object: gem and its child shine make 2. The whole copy was
  // therefore built before the first Awake ran.
  EXPECT_EQ(a->GetComponent<Probe>()->childProbesSeenInAwake, 2);

  for (GameObject* copy : {a, b}) {
    Probe* root = copy->GetComponent<Probe>();
    Probe* shine = copy->transform()->Find("Shine")->gameObject()->GetComponent<Probe>();
    EXPECT_EQ(root->Target.get(), shine->gameObject()) << "internal references stay inside the copy";
    EXPECT_EQ(shine->Target.get(), copy);
  }
  EXPECT_EQ(a->transform()->parent(), world);
  EXPECT_FLOAT_EQ(a->transform()->position().x, 10.0f) << "template values are local to the parent";
  EXPECT_FLOAT_EQ(b->transform()->position().z, -7.0f);

  GameObject* off = GameObject::Create("Off");
  off->SetActive(false);
  Calls().clear();
  GameObject* sleeping = engine::Instantiate(gem, off->transform());
  EXPECT_THAT(Calls(), IsEmpty()) << "nothing wakes under an inactive parent";
  off->SetActive(true);
  // Awake was put off until the parent became active, and it still saw the whole copy.
  EXPECT_EQ(sleeping->GetComponent<Probe>()->childProbesSeenInAwake, 2);

  const engine::Template fromJson = engine::Template::FromJson(
      engine::Json::parse(R"({"name": "Loose", "components": [{"type": "Probe", "fields": {"Value": 4}}]})"), "Loose");
  EXPECT_EQ(engine::Instantiate(fromJson)->GetComponent<Probe>()->Value, 4);
  EXPECT_EQ(engine::Instantiate(engine::Template::Load("Items#Crate"))->GetComponent<Probe>()->Value, 9);
}

// A float ends near 3.4e38, so 1e39 and -1e300 are valid JSON numbers that a float cannot hold.
// One such element refuses the whole member: position keeps its default and does not take the 2
// and 3. The object itself and its component are still created.
TEST_F(SceneTest, NumbersBeyondTheFloatRangeAreRefused) {
  engine::LogCapture log;
  const engine::Template t = engine::Template::FromJson(engine::Json::parse(R"({
      "name": "Far", "position": [1e39, 2, 3], "scale": -1e300, "rotationQuat": [0, 0, 1e39, 1],
      "components": [{"type": "Probe", "fields": {"Value": 4, "Offset": [1, 1e39, 0]}}]})"),
                                                        "Far");
  GameObject* go = engine::Instantiate(t);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->transform()->localPosition(), glm::vec3(0.0f)) << "a refused member changes nothing";
  EXPECT_EQ(go->transform()->localScale(), glm::vec3(1.0f));
  EXPECT_EQ(go->transform()->localRotation(), glm::quat(1, 0, 0, 0));
  EXPECT_TRUE(log.Contains("\"position\" of \"Far\""));
  EXPECT_TRUE(log.Contains("\"scale\" of \"Far\""));
  EXPECT_TRUE(log.Contains("\"rotationQuat\" of \"Far\""));
  EXPECT_TRUE(log.Contains("member \"Offset[1]\": number out of range"));
  // The valid 1 in front of the bad element is not kept either.
  EXPECT_EQ(go->GetComponent<Probe>()->Offset, glm::vec3(0.0f));
}

TEST_F(SceneTest, FailedLoadsEndTheOperation) {
  ASSERT_TRUE(SceneManager::LoadScene("Other").IsValid());
  engine::LogCapture log;
  // The last two names point outside the scenes root, one through ".." and one as an absolute
  // path. They have to end just like a load of a missing scene.
  for (const char* name : {"Missing", "NotJson", "../engine/scenes/Main", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    // Otherwise the message from an earlier name would satisfy the check for this one.
    log.Clear();
    engine::AsyncOperation op = SceneManager::LoadSceneAsync(name, LoadSceneMode::Single);
    bool reported = false;
    auto sub = op.OnCompleted([&](const engine::AsyncOperation& done) { reported = done.failed(); });
    StepUntilDone(op);
    EXPECT_TRUE(op.failed());
    EXPECT_TRUE(reported);
    EXPECT_TRUE(log.Contains("#### Scene load of"));
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // The old scene is still active, so a single load must not remove anything before the new
    // scene has proved loadable.
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Other") << "a failed single load replaces nothing";
  }
}

TEST_F(SceneTest, UnloadCompletesAndTheLastSceneStays) {
  ASSERT_TRUE(SceneManager::LoadScene("Other").IsValid());
  const engine::Scene planet = SceneManager::LoadScene("Planet_01", LoadSceneMode::Additive);
  ASSERT_TRUE(planet.isLoaded());

  engine::AsyncOperation op = SceneManager::UnloadSceneAsync(planet.path());
  bool done = false;
  auto sub = op.OnCompleted([&](const engine::AsyncOperation& o) { done = !o.failed(); });
  EXPECT_FALSE(op.isDone());
  EXPECT_THAT(CallsOf("planet"), ElementsAre("Awake", "OnEnable")) << "unloading starts with the next frame";
  Step();
  EXPECT_TRUE(done);
  // No Start or Update in the list: the unload came before the frame reached them, so the scene
  // went from waking straight to its end.
  EXPECT_THAT(CallsOf("planet"), ElementsAre("Awake", "OnEnable", "OnDisable", "OnDestroy"));
  EXPECT_FALSE(planet.isLoaded());
  EXPECT_EQ(SceneManager::sceneCount(), 1);

  // Only one scene is left by now. The request still completes, but as a failure, and the scene
  // keeps its objects.
  engine::AsyncOperation last = SceneManager::UnloadSceneAsync(SceneManager::GetActiveScene());
  StepUntilDone(last);
  EXPECT_TRUE(last.failed());
  EXPECT_NE(GameObject::Find("OtherRoot"), nullptr);
}

TEST_F(SceneTest, LargeScenesBuildOverSeveralFrames) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvel_core_scene_test";
  std::filesystem::create_directories(dir);
  engine::Json objects = engine::Json::array();
  for (int i = 0; i < 1500; ++i) {
    std::string name = "N";  // appended: g++ 12 misreports `"N" + std::to_string(i)` (-Wrestrict)
    name += std::to_string(i);
    objects.push_back({{"name", name}});
  }
  // The stream is a temporary, closed at the end of this statement, so the file is fully written
  // before the load reads it.
  std::ofstream(dir / "Big.json") << engine::Json{{"objects", objects}}.dump();
  // Replaces the fixture folder for the rest of this test; the fixture's constructor sets it back
  // for the next one.
  SceneManager::SetScenesRoot(dir.string());

  engine::AsyncOperation op = SceneManager::LoadSceneAsync("Big", LoadSceneMode::Single);
  std::vector<float> progress;
  // The sample limit keeps a load that never finishes from looping forever.
  while (!op.isDone() && progress.size() < 50) {
    Step();
    progress.push_back(op.progress());
  }
  ASSERT_TRUE(op.isDone());
  EXPECT_GE(progress.size(), 4u) << "a frame builds a bounded number of objects";
  // The sample before the last is still below the 0.9 hold point, so the last objects were built
  // and the scene activated in one and the same frame.
  EXPECT_LT(progress[progress.size() - 2], 0.9f);
  EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1500);
  // Index 1499 is the last object written, so building in portions kept the file's order.
  EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects()[1499]->name(), "N1499");
  std::filesystem::remove_all(dir);
}

// Needs Probe to be in the global registry already. The list mirrors the chain of calls in
// Probe::describe, so adding, renaming or moving a field there means changing it here too.
TEST(ComponentRegistryTest, ListsFieldsInDescribeOrder) {
  const auto fields = engine::ComponentRegistry::Global().DescribeFields("Probe");
  std::vector<std::string> names;
  for (const auto& f : fields) names.push_back(f.name + ":" + f.typeName);
  EXPECT_THAT(names, ElementsAre("Label:string", "Value:int32", "Target:ref<GameObject>", "Other:ref<Probe>",
                                 "List:list<ref<Probe>>", "Prefab:template", "Offset:vector3"));
  EXPECT_EQ(engine::ComponentRegistry::Global().Find("NoSuchComponent"), nullptr);
}

}  // namespace
}  // namespace coretest

// The decorations: sprite-sheet frames, once-per-loop animation messages, sound waves and gem
// drops, on objects built in code and driven by the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/world/animator.h"
#include "engine/world/pool.h"
#include "engine/world/renderer.h"
#include "engine/world/testing.h"
#include "ui/small_effects.h"

namespace korvel {
namespace {

// Builds each decoration on a bare game object, moves the manual clock and reads the outcome from
// public fields, materials, transforms and the spawn pool. Fields are filled before the clock
// first moves, so the components run with the values under test. Prefabs come from Blank as
// templates holding only a name, and Listener records the messages that AnimationEvent sends to
// its own object. The expected numbers follow from rate times elapsed time, so a changed step
// length means working them out again.
class SmallEffectsTest : public engine::testing::WorldFixture {};

// Counts the messages it is sent.
class Listener : public engine::Component, public engine::IMessageReceiver {
 public:
  std::vector<std::string> heard;
  bool OnMessage(std::string_view name) override {
    // The view does not own its characters, so the name is copied into a string that can be read
    // after the call has returned.
    heard.emplace_back(name);
    return true;
  }
};

engine::Template Blank(const std::string& name) {
  // The name is spliced into the JSON unescaped, so it must hold no quotes or backslashes.
  return engine::Template::FromJson(engine::Json::parse("{\"name\": \"" + name + "\"}"));
}

TEST_F(SmallEffectsTest, ASpriteSheetStartsAtFrameOneAndWrapsRowByRowFromTheTop) {
  engine::GameObject* go = engine::GameObject::Create("Sheet");
  auto* renderer = go->AddComponent<engine::Renderer>();
  auto* sheet = go->AddComponent<AnimatedTexture>();
  sheet->columns = 2;
  sheet->rows = 2;
  sheet->framesPerSecond = 10;
  Step();
  const auto& material = renderer->material();
  EXPECT_EQ(material->mainTextureScale(), glm::vec2(0.5f, 0.5f));
  // With 2 by 2 cells, u is half the column and v is 0.5 for the top row and 0 for the bottom one.
  // The list therefore follows indexes 1, 2, 3, 0 and 1 again: index 2 is column 0 of the bottom
  // row, (0, 0).
  const glm::vec2 expected[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
  for (const glm::vec2& offset : expected) {
    EXPECT_EQ(material->mainTextureOffset(), offset) << "frame " << sheet->index;
    // At 10 frames per second 0.1 s is exactly one frame. Stepping after the check lets the first
    // entry cover the starting frame.
    StepSeconds(0.1);
  }
}

TEST_F(SmallEffectsTest, ASingleFrameSheetStaysOnItsFrame) {
  engine::GameObject* go = engine::GameObject::Create("Sheet");
  auto* renderer = go->AddComponent<engine::Renderer>();
  auto* sheet = go->AddComponent<AnimatedTexture>();
  sheet->columns = 1;
  sheet->rows = 1;
  StepSeconds(1);
  EXPECT_EQ(sheet->index, 0);
  EXPECT_EQ(renderer->material()->mainTextureOffset(), glm::vec2(0.0f, 0.0f));
}

TEST_F(SmallEffectsTest, AnAnimationMessageGoesOutOncePerLoopOfTheWatchedClip) {
  engine::GameObject* go = engine::GameObject::Create("Dish");
  auto* animator = go->AddComponent<engine::Animator>();
  auto controller = std::make_shared<engine::AnimatorController>();
  engine::AnimatorLayerDef layer;
  engine::AnimatorStateDef spin;
  spin.name = "Spin";
  spin.clips.push_back({"Spin", 1.0f, true});
  engine::AnimatorStateDef idle;
  idle.name = "Idle";
  idle.clips.push_back({"Idle", 1.0f, true});
  // Spin comes first and is the state that runs without a call to Play.
  layer.states = {spin, idle};
  controller->layers.push_back(layer);
  animator->SetController(controller);
  auto* listener = go->AddComponent<Listener>();
  auto* event = go->AddComponent<AnimationEvent>();
  event->animationName = "Spin";
  event->eventTime = 0.5f;
  event->methodsNames = {"ShootSoundWave", "Blink"};
  // The clip lasts one second, so the event time is passed at 0.5, 1.5 and 2.5 s: three passes
  // with two names each, in the listed order.
  StepSeconds(3.0);
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"ShootSoundWave", "Blink", "ShootSoundWave", "Blink",
                                                       "ShootSoundWave", "Blink"}));
  listener->heard.clear();
  animator->Play("Idle");
  StepSeconds(2.0);
  EXPECT_TRUE(listener->heard.empty()) << "another clip sends nothing";
  EXPECT_EQ(event->stateLoop, -1) << "and clears the memory, so the next pass fires again";
}

TEST_F(SmallEffectsTest, OnlyTheLatestSoundWaveGrowsAndEachVanishesAfterItsLifeTime) {
  engine::GameObject* go = engine::GameObject::Create("Radar");
  auto* wave = go->AddComponent<SoundWave>();
  wave->soundWavePrefab = Blank("Wave");
  wave->expansionSpeed = 10;
  wave->lifeTime = 5;
  Step();
  wave->ShootSoundWave();
  engine::GameObject* first = wave->waveInstance.get();
  ASSERT_NE(first, nullptr);
  // The next shot replaces waveInstance, so the test keeps its own reference, which can still be
  // asked whether the object lives after it is destroyed.
  engine::Ref<engine::GameObject> firstRef = first;
  StepSeconds(1);
  wave->ShootSoundWave();
  engine::Ref<engine::GameObject> secondRef = wave->waveInstance.get();
  const float frozen = first->transform()->localScale().x;
  // Scale starts at 1 and grows by 10 per second: 1 + 10 * 1 = 11, with room for a few frames of
  // difference.
  EXPECT_NEAR(frozen, 11.0f, 0.3f);
  StepSeconds(2);
  EXPECT_FLOAT_EQ(firstRef->transform()->localScale().x, frozen) << "an older wave stops growing";
  EXPECT_NEAR(secondRef->transform()->localScale().x, 21.0f, 0.3f);
  // The clock is now 5.1 s past the first shot but only 4.1 s past the second, so just the first
  // has outlived its 5 seconds.
  StepSeconds(2.1);
  EXPECT_FALSE(firstRef.alive());
  EXPECT_TRUE(secondRef.alive());
  StepSeconds(1);
  EXPECT_FALSE(secondRef.alive());
}

TEST_F(SmallEffectsTest, AGemDrillerDropsAGemAtItsSpawnPointEveryInterval) {
  engine::GameObject* parent = engine::GameObject::Create("Spawned");
  engine::GameObject* point = engine::GameObject::Create("SpawnPoint");
  point->transform()->SetPosition({3, 1, 4});
  engine::GameObject* go = engine::GameObject::Create("GemDriller");
  auto* driller = go->AddComponent<GemDrillerController>();
  driller->SpawnInterval = 5;
  driller->GemPrefab = Blank("Gem");
  driller->SpawnPoint = point;
  driller->SpawnedParent = parent;
  StepSeconds(4.9);
  EXPECT_EQ(parent->transform()->childCount(), 0);
  StepSeconds(0.2);
  ASSERT_EQ(parent->transform()->childCount(), 1);
  EXPECT_EQ(parent->transform()->GetChild(0)->position(), glm::vec3(3, 1, 4));
  // The clock stands at 15.1 s, so drops have come at 5, 10 and 15 s.
  StepSeconds(10);
  EXPECT_EQ(parent->transform()->childCount(), 3);
  // Left running it reuses its oldest gems from the pool instead of making new ones without end.
  StepSeconds(200);
  // At 215.1 s about 43 intervals have passed, so this holds only while kMaxSpawned is no larger
  // than that.
  EXPECT_EQ(parent->transform()->childCount(), static_cast<int>(GemDrillerController::kMaxSpawned));
  engine::SpawnPool* pool = engine::Pools::Find(GemDrillerController::kPoolName);
  ASSERT_NE(pool, nullptr);
  EXPECT_LE(pool->spawnedCount() + pool->readyCount(), static_cast<int>(GemDrillerController::kMaxSpawned) + 1);
}

}  // namespace
}  // namespace korvel

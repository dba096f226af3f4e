/*
 * Drives the animator, named messages, particles, textures and audio through their public calls
 * and checks the values they report back. The PresentationTest cases build objects in a test
 * world, then let time pass with Step or StepSeconds before reading results. The texture case
 * needs no world and is a plain TEST. The audio case stops the global time scale, which the
 * fixture puts back.
 */
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/world/animator.h"
#include "engine/world/audio.h"
#include "engine/world/messages.h"
#include "engine/world/particles.h"
#include "engine/world/texture.h"
#include "engine/world/testing.h"

namespace engine {
namespace {

class PresentationTest : public testing::WorldFixture {
 protected:
  // The time scale is global and the audio test sets it to 0. Restoring it here also covers a test
  // that leaves early on a failed ASSERT, so the next one does not start with time stopped.
  ~PresentationTest() override { Time::SetTimeScale(1.0f); }
};

// A bug-like controller: "state" 0 -> Idle, 7 -> Walk, -1 leaves the state alone.
std::shared_ptr<AnimatorController> BugController() {
  auto c = std::make_shared<AnimatorController>();
  c->parameters.push_back({"state", 0});
  AnimatorLayerDef layer;
  layer.states.push_back({"Idle", {{"idle", 2.0f, true}}, 1.0f});
  layer.states.push_back({"Walk", {{"walk", 0.5f, true}}, 1.0f});
  layer.transitions.push_back({"", "Idle", {{"state", AnimatorConditionOp::Equals, 0}}});
  layer.transitions.push_back({"", "Walk", {{"state", AnimatorConditionOp::Equals, 7}}});
  c->layers.push_back(layer);
  return c;
}

TEST_F(PresentationTest, AnimatorFollowsIntegerParametersAndCountsLoops) {
  auto* anim = GameObject::Create("Bug")->AddComponent<Animator>();
  anim->SetController(BugController());
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
  // The Step below gives the animator a frame with "state" at 7. Writing -1 straight after it
  // would leave no frame in which Walk's condition holds.
  anim->SetInteger("state", 7);
  Step();
  anim->SetInteger("state", -1);
  StepSeconds(1.25);
  AnimatorStateInfo info = anim->GetCurrentAnimatorStateInfo();
  EXPECT_EQ(info.name, "Walk");
  // normalizedTime counts whole loops and does not wrap at 1. The tolerance of 0.1 loop is 0.05 s
  // of this clip.
  EXPECT_NEAR(info.normalizedTime, 2.5f, 0.1f);  // 1.25 s of a 0.5 s loop
  EXPECT_EQ(anim->GetCurrentAnimatorClipInfo()[0].name, "walk");
  // The third argument is in loops, not seconds: 0.5 is 1 s into the 2 s idle clip. It shows at
  // once, with no Step in between.
  EXPECT_TRUE(anim->Play("Idle", 0, 0.5f));
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-5f);
  EXPECT_FALSE(anim->Play("Fly"));
  EXPECT_EQ(anim->GetInteger("missing"), 0);
}

class Shooter final : public Component, public IMessageReceiver {
 public:
  // False means the name is not known here, and SendMessage leaves this component out of its
  // count.
  bool OnMessage(std::string_view name) override {
    if (name != "ShootSoundWave") return false;
    ++shots;
    return true;
  }
  int shots = 0;
};

TEST_F(PresentationTest, NamedMessagesReachComponentsThatKnowThem) {
  GameObject* go = GameObject::Create("Wave");
  auto* a = go->AddComponent<Shooter>();
  auto* b = go->AddComponent<Shooter>();
  // Both components know the message, so a count of 1 shows that a disabled one is passed over.
  b->SetEnabled(false);
  EXPECT_EQ(SendMessage(go, "ShootSoundWave"), 1);
  EXPECT_EQ(SendMessage(go, "Unknown"), 0);
  EXPECT_EQ(a->shots, 1);
  EXPECT_EQ(b->shots, 0);
}

TEST_F(PresentationTest, ParticlesRunAtTheirSimulationSpeed) {
  GameObject* go = GameObject::Create("Smoke");
  auto* ps = go->AddComponent<ParticleSystem>();
  auto* child = GameObject::Create("Sparks", go->transform())->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());  // plays on awake
  ps->Stop();
  EXPECT_FALSE(child->isPlaying());
  ps->Play();
  // Stop and Play on the parent reach the child system, but the speed does not: after 0.5 s the
  // parent stands at 1.5 and the child at 0.5.
  ps->SetSimulationSpeed(3.0f);
  StepSeconds(0.5);
  EXPECT_NEAR(ps->time(), 1.5f, 0.06f);
  EXPECT_NEAR(child->time(), 0.5f, 0.06f);
}

TEST(Texture, ReadsWrapAndBlockWritesRoundHalvesToEven) {
  Texture2D t(4, 3, TextureFormat::ARGB32);
  t.SetPixel(0, 0, Color(1, 0, 0, 1));
  t.SetPixel(3, 2, Color(0, 0, 1, 1));
  EXPECT_EQ(t.GetPixel32(4, 3), Color32(255, 0, 0, 255));  // one beyond the top right repeats to (0, 0)
  EXPECT_EQ(t.GetPixel32(-1, -1), Color32(0, 0, 255, 255));

  // 0.5 / 255 steps: 2.5 -> 2, 3.5 -> 4, 254.5 -> 254; above 1 saturates.
  std::vector<Color> block = {Color(2.5f / 255, 3.5f / 255, 254.5f / 255, 1.7f), Color(0, 0, 0, -1)};
  ASSERT_TRUE(t.SetPixels(1, 1, 2, 1, block));
  EXPECT_EQ(t.GetPixel32(1, 1), Color32(2, 4, 254, 255));
  EXPECT_EQ(t.GetPixel32(2, 1), Color32(0, 0, 0, 0));
  EXPECT_FALSE(t.SetPixels(3, 0, 2, 1, block));  // would leave the texture
  EXPECT_EQ(t.GetPixels(0, 0, 4, 3).size(), 12u);
  // Block reads do not wrap as GetPixel32 does: columns 2 to 5 leave a texture 4 wide, so nothing
  // is returned.
  EXPECT_TRUE(t.GetPixels(2, 2, 4, 4).empty());
  uint64_t before = t.revision();
  t.Apply();
  EXPECT_EQ(t.revision(), before + 1);

  auto tex = std::make_shared<Texture2D>(8, 8);
  auto sprite = Sprite::Create(tex, {0, 0, 8, 8}, {0.5f, 0.5f});
  EXPECT_EQ(sprite->texture(), tex);
}

TEST_F(PresentationTest, AudioOneShotsAndMixerDecibels) {
  AudioClips::Register("BugSplatter", 0.5f);
  auto* src = GameObject::Create("HUD Audio")->AddComponent<AudioSource>();
  src->PlayOneShot("BugSplatter", 1.8f);
  ASSERT_EQ(src->oneShotHistory().size(), 1u);
  EXPECT_EQ(src->oneShotHistory()[0].clip, "BugSplatter");
  EXPECT_FLOAT_EQ(src->oneShotHistory()[0].volumeScale, 1.8f);
  // The clip lasts 0.5 s, so after 0.6 s the one-shot must be gone even though scaled time stands
  // still. The scale stays at 0 for the looping clip below as well.
  Time::SetTimeScale(0.0f);  // sound runs on real time
  StepSeconds(0.6);
  EXPECT_TRUE(src->activeOneShots().empty());

  src->SetClip(AudioClips::Register("Hum", 2.0f));
  src->SetLoop(true);
  src->SetPitch(3.0f);
  src->Play();
  StepSeconds(1.0);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 1.0f, 0.06f);  // 3 s of clip at pitch 3 wrapped once

  auto mixer = AudioMixer::Get("Main");
  mixer->Expose("MusicVolume", 0.0f);
  // Starts away from the expected 0, so a GetFloat that wrote nothing would be noticed.
  float db = 1;
  EXPECT_TRUE(mixer->GetFloat("MusicVolume", db));
  EXPECT_EQ(db, 0.0f);
  // 20 * log10(0.0001) is -80 dB.
  EXPECT_TRUE(mixer->SetFloat("MusicVolume", LinearToDecibels(0.0001f)));
  mixer->GetFloat("MusicVolume", db);
  EXPECT_NEAR(db, -80.0f, 1e-3f);
  EXPECT_NEAR(DecibelsToLinear(-6.0206f), 0.5f, 1e-4f);
  EXPECT_FALSE(mixer->SetFloat("Unknown", 0.0f));
  EXPECT_EQ(AudioMixer::Get("Main"), mixer);
}

}  // namespace
}  // namespace engine

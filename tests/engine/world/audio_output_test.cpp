// The sources' sound as an output hears it: voices that start, change and stop, and one-shots.
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/world/audio.h"
#include "engine/world/testing.h"

namespace engine {
namespace {

class AudioOutputTest : public testing::WorldFixture {
 protected:
  void SetUp() override { SetAudioOutput(&out); }
  // The output is registered by address and is a member of the fixture, so it is taken out before
  // the fixture is destroyed.
  void TearDown() override { SetAudioOutput(nullptr); }
  RecordingAudioOutput out;
};

TEST_F(AudioOutputTest, AVoiceFollowsItsSourceFromPlayToStopAndOneShotsAreHeardWithTheirPitch) {
  auto* src = GameObject::Create("Track")->AddComponent<AudioSource>();
  src->SetClip(AudioClips::Get("Music/Track1"));
  src->SetLoop(true);
  src->SetVolume(0.5f);
  EXPECT_TRUE(out.voices().empty()) << "nothing sounds before it plays";
  src->Play();
  ASSERT_EQ(out.voices().size(), 1u);
  EXPECT_EQ(out.voices()[0].second.clip, "Music/Track1");
  // Pitch and volume are changed on a voice that is already sounding, and reach the output without
  // another Play.
  src->SetPitch(1.2f);
  src->SetVolume(0.25f);
  EXPECT_FLOAT_EQ(out.voices()[0].second.pitch, 1.2f);
  EXPECT_FLOAT_EQ(out.voices()[0].second.volume, 0.25f);
  src->SetMute(true);
  // Muting keeps the voice and sets its volume to 0, unlike Pause below, which removes it.
  EXPECT_FLOAT_EQ(out.voices()[0].second.volume, 0.0f);
  src->SetMute(false);
  src->PlayOneShot("Notification", 0.5f);
  ASSERT_EQ(out.shotCount(), 1);
  EXPECT_EQ(out.shots()[0].clip, "Notification");
  // The shot's own volume is multiplied by the source's: 0.5 x 0.25 = 0.125. Its pitch is the
  // source's.
  EXPECT_FLOAT_EQ(out.shots()[0].volume, 0.125f);
  EXPECT_FLOAT_EQ(out.shots()[0].pitch, 1.2f);
  src->Pause();
  EXPECT_TRUE(out.voices().empty());
  src->UnPause();
  EXPECT_EQ(out.voices().size(), 1u);
  src->gameObject()->SetActive(false);
  EXPECT_TRUE(out.voices().empty()) << "a disabled source falls silent";
}

TEST_F(AudioOutputTest, AClipPlayedOnceFallsSilentWhenItEnds) {
  AudioClips::Register("Blip", 0.5f);
  auto* src = GameObject::Create("Sfx")->AddComponent<AudioSource>();
  src->SetClip(AudioClips::Get("Blip"));
  src->Play();
  ASSERT_EQ(out.voices().size(), 1u);
  // The clip lasts 0.5 seconds and the source was not set to loop, so 0.6 seconds takes it past
  // its end.
  StepSeconds(0.6);
  EXPECT_TRUE(out.voices().empty());
  EXPECT_FALSE(src->isPlaying());
}

}  // namespace
}  // namespace engine

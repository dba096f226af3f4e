// The random events as the player meets them: the HUD's event button, the anomaly popup and its two
// starts (the long one through a rewarded video), and the music that speeds up while an event runs,
// all pressed through the input system at their screen points.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/numbers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input.h"
#include "events/random_events_manager.h"
#include "services/ad_manager.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/ui/interface_fixture.h"
#include "ui/anomaly_popup.h"
#include "ui/background_music.h"
#include "ui/progress_bar.h"
#include "ui/screen_parts.h"

namespace korvel {
namespace {

using Type = RandomEventsManager::RandomEventType;

// Plays random events from the offer to their end by pressing the HUD button and the popup's
// buttons, then checks the popup texts, the saved counters, the quest list and the music. SetUp
// builds the widgets the events manager writes to and a music player with two tracks that watches
// the same manager. Offer forces an event of one type, PressAt opens and starts it, and stepped
// seconds carry it to its end. The last case uses the music object just to run mixer fades.
class RandomEventsScreenTest : public testing::InterfaceFixture {
 protected:
  // The base fixture comes first because the HUD, the events manager and the wallet used below
  // belong to it. The widgets and the music are wired up before the planet is loaded.
  void SetUp() override {
    InterfaceFixture::SetUp();
    // The event button and the event bar on the HUD, as the main scene carries them.
    using namespace screen;
    engine::Transform* hud = realHud->transform();
    GameObject* button = Node("EventButton", hud, {0, 0.5f}, {0, 0.5f}, {16, 160}, {300, 104});
    events->AnomalyButtonBackground = AddImage(button, kButton);
    events->EventButton = button->AddComponent<engine::Button>();
    // The click is bound by method name, so renaming that method on the manager also means
    // changing this string.
    engine::BindClick(events->EventButton.get(), events, "OnAnomalyButton");
    events->AnomalyButtonText =
        TextAt("AnomalyButtonText", button->transform(), {1, 0.5f}, {1, 0.5f}, {-8, 0}, {200, 72}, "", kFont);
    events->AnomalyDisappearanceProgressbar = Bar("AnomalyDisappearanceProgressbar", button->transform());
    events->progressBar = Bar("EventBar", hud);
    events->AnomalyIcon = "UI/Anomaly";
    // Hidden at the start, so that a visible button later proves that an offer switched it on.
    button->SetActive(false);
    music_ = engine::GameObject::Create("BackgroundMusic")->AddComponent<BackgroundMusicCrossFader>();
    music_->randomEvents = events;
    // Two tracks are the fewest that can show a change. They loop, so a track does not run out
    // while the player waits for its next change.
    for (int i = 0; i < 2; ++i) {
      auto* track = engine::GameObject::Create("Track" + std::to_string(i))->AddComponent<engine::AudioSource>();
      track->SetLoop(true);
      track->SetVolume(1);
      music_->Tracks.emplace_back(track);
    }
    LoadPlanet01();
    // The list is optional in the savegame and has to exist before an entry can be added.
    if (!Savegame::Data.FinishedTutorials) Savegame::Data.FinishedTutorials.emplace();
    Savegame::Data.FinishedTutorials->push_back("Planet_01");  // every tutorial gate is open
    wallet->ChangeResources(ResourceType::IronOre, 1'000'000);
    ASSERT_NE(bases["FIRST_BASE"]->BuyNewBuilding(BuildingId::IronDriller, 0, false).value, nullptr);
    Step();
  }

  // Builds a progress bar with its fill image as a child and hands that image to the controller.
  // Both bars share one size and offset, since the tests read just their fill and whether they are
  // shown.
  ProgressBarController* Bar(const std::string& name, engine::Transform* parent) {
    GameObject* go = screen::Node(name, parent, {0.5f, 1}, {0.5f, 1}, {0, -190}, {500, 40});
    auto* bar = go->AddComponent<ProgressBarController>();
    GameObject* fill = screen::Fill("FillerBar", go->transform());
    bar->FillerBar = screen::AddImage(fill, screen::kGold, nullptr, false);
    return bar;
  }

  // An offer of the given type, as a won roll would make it.
  void Offer(Type type) {
    // A very high chance and a table with one entry leave a single possible result. The loop waits
    // up to 40 * 0.25 = 10 seconds and stops as soon as the offer is there. A failed ASSERT leaves
    // this helper but not the calling test.
    events->RandomEventAppearanceChance = 1000;
    events->AppearanceChanceNormal = {{type, 1.0f}};
    for (int i = 0; i < 40 && events->OfferedEvent() != type; ++i) StepSeconds(0.25);
    ASSERT_EQ(events->OfferedEvent(), type);
  }

  // A finger's press and release at the widget's screen point (it must be on top there).
  void PressAt(engine::GameObject* widget) {
    // The frame after the press lets the input system deliver it, so callers can check the result
    // directly.
    engine::testing::PressWidget(runtime(), widget);
    Step();
  }

  AnomalyPopupController* Popup() { return realPopups->AnomalyPopup.get(); }
  // Returns null when the popup has no child of that name.
  engine::GameObject* PopupChild(const std::string& name) {
    engine::Transform* t = Popup()->transform()->Find(name);
    return t != nullptr ? t->gameObject() : nullptr;
  }

  using GameObject = engine::GameObject;
  BackgroundMusicCrossFader* music_ = nullptr;
};

TEST_F(RandomEventsScreenTest, TheEventButtonOpensThePopupAndItsStartRunsTheAnomalyWithFasterMusic) {
  // The HUD's quest list makes way for the event button and the event bar, and comes back after.
  GameObject* questList = realHud->QuestList.get();
  ASSERT_NE(questList, nullptr);
  EXPECT_TRUE(questList->activeInHierarchy());
  Offer(Type::Anomaly);
  EXPECT_EQ(events->QuestList.get(), questList) << "the list the HUD built";
  EXPECT_FALSE(questList->activeSelf()) << "hidden while the event button shows";
  GameObject* button = events->EventButton->gameObject();
  EXPECT_TRUE(button->activeInHierarchy());
  EXPECT_EQ(events->AnomalyButtonText->text(), "Anomaly detected!");
  EXPECT_EQ(events->AnomalyButtonBackground->color(), colors->Action);
  // The offer has just appeared, so almost none of its time has run out.
  EXPECT_NEAR(events->AnomalyDisappearanceProgressbar->FillAmount(), 1.0f, 0.01f);
  PressAt(button);
  EXPECT_FALSE(button->activeSelf());
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Anomaly);
  EXPECT_EQ(Popup()->Headline->text(), "Anomaly detected");
  EXPECT_EQ(Popup()->Duration->text(), "20 s");
  const float speed = content->ServerConfig().AnomalySpeedFactor;
  // The factor is rounded before it is multiplied, so the text shows whole hundreds: a factor of 3
  // gives "300 %", and 2.5 would give "200 %".
  EXPECT_EQ(Popup()->SpeedBonus->text(), std::to_string(engine::RoundHalfEvenToInt(speed) * 100) + " %");
  EXPECT_EQ(Popup()->ProductionBonus->text(), "x " + std::to_string(content->ServerConfig().AnomalyResourceBoost));
  // The tutorial event is already stored once the popup has opened, before the start button is
  // pressed.
  EXPECT_TRUE(std::find(Savegame::Data.CustomEvents->begin(), Savegame::Data.CustomEvents->end(),
                        TutorialEventId::FirstAnomalyStarted) != Savegame::Data.CustomEvents->end());
  PressAt(PopupChild("StartButton"));
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  EXPECT_EQ(Savegame::Data.Progress->Anomalies, 1);
  EXPECT_FLOAT_EQ(music_->CurrentTrack()->pitch(), BackgroundMusicCrossFader::kEventPitch);
  Step();
  EXPECT_TRUE(events->AnomalyIsActive());
  EXPECT_TRUE(events->progressBar.gameObject()->activeSelf());
  EXPECT_FALSE(questList->activeSelf()) << "hidden while the event bar shows";
  // Half of the 20 seconds gives a fill of 0.5, and the tolerance of 0.02 allows 0.4 seconds. The
  // next wait goes just past the end.
  StepSeconds(10);
  EXPECT_NEAR(events->progressBar->FillAmount(), 0.5f, 0.02f);
  StepSeconds(10.1);
  EXPECT_FALSE(events->AnomalyIsActive());
  EXPECT_FALSE(events->progressBar.gameObject()->activeSelf());
  EXPECT_TRUE(questList->activeInHierarchy()) << "back once the anomaly is over";
  EXPECT_FLOAT_EQ(music_->CurrentTrack()->pitch(), 1.0f);
}

TEST_F(RandomEventsScreenTest, AFrenzyAfterAnAnomalyShowsItsOwnTextsNotTheAnomalysBonuses) {
  Offer(Type::Anomaly);
  PressAt(events->EventButton->gameObject());
  // Closing must end the offer without counting an anomaly, which the last check of this test
  // confirms.
  PressAt(PopupChild("CloseButton"));
  Step();
  EXPECT_EQ(events->activeEvent, Type::None) << "closing without a start ends the offer";
  EXPECT_TRUE(realHud->QuestList->activeInHierarchy()) << "the quest list is back once the offer ends";
  events->AppearanceChanceNormal = {{Type::BugFrenzy, 1.0f}};
  // Clears the wait between events, so the second offer can come within the time Offer allows.
  events->CooldownTimer = 0;
  Offer(Type::BugFrenzy);
  EXPECT_EQ(events->AnomalyButtonText->text(), "Bug swarm detected!");
  EXPECT_EQ(events->AnomalyButtonBackground->color(), colors->KorvelBlueDark);
  PressAt(events->EventButton->gameObject());
  EXPECT_EQ(Popup()->Headline->text(), "Bug activity detected");
  // The popup object is the one that showed the anomaly before, so its bonus rows have to be
  // hidden again for a frenzy.
  EXPECT_FALSE(Popup()->SpeedBonus->gameObject()->activeSelf());
  EXPECT_FALSE(Popup()->ProductionBonus->gameObject()->activeSelf());
  EXPECT_EQ(Popup()->Duration->text(), "20 s");
  PressAt(PopupChild("StartButton"));
  EXPECT_EQ(Savegame::Data.Progress->BugSwarms, 1);
  EXPECT_EQ(Savegame::Data.Progress->Anomalies, 0);
}

TEST_F(RandomEventsScreenTest, TheLongStartNeedsARewardedVideo) {
  // Set before the ad manager is created, so that it starts without a video.
  platform_.ads.available = false;
  auto* ads = central_->AddComponent<AdManager>();
  Step();
  Offer(Type::Anomaly);
  PressAt(events->EventButton->gameObject());
  KorvelStandardButton* ad = Popup()->AdButton.get();
  EXPECT_FALSE(ad->Active()) << "no video ready";
  platform_.ads.available = true;
  // Changing the flag alone notifies nobody; the event tells the listeners that a video is ready.
  platform_.ads.OnAvailabilityChanged.Raise(true);
  Step();
  ASSERT_TRUE(ad->Active());
  PressAt(ad->gameObject());
  // The press has requested one video and nothing more: the counter stays at 0 and the popup stays
  // open until the reward arrives.
  ASSERT_EQ(platform_.ads.shows.size(), 1u);
  EXPECT_EQ(Savegame::Data.Progress->Anomalies, 0) << "nothing before the reward";
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Anomaly);
  // The callbacks arrive as opened, rewarded, closed within one frame, and the event is expected
  // to have started two frames later.
  platform_.ads.OnOpened.Raise();
  platform_.ads.OnRewarded.Raise(engine::AdPlacement{"DefaultRewardedVideo", "", 1});
  platform_.ads.OnClosed.Raise();
  StepFrames(2);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  EXPECT_EQ(Savegame::Data.Progress->Anomalies, 1);
  EXPECT_TRUE(events->anomalyDurationIsBoosted);
  EXPECT_TRUE(events->AnomalyIsActive());
  // Thirty seconds are past the normal 20 but short of the boosted 40, so a running event proves
  // the longer duration.
  StepSeconds(30);
  EXPECT_TRUE(events->AnomalyIsActive()) << "the long event runs 40 seconds";
  (void)ads;
}

TEST_F(RandomEventsScreenTest, TheMusicChangesTrackEveryThirtySecondsButNotDuringAnAnomaly) {
  music_->SetGlobalSoundVolume(0.8f);
  StepSeconds(0.5);
  EXPECT_EQ(music_->currentTrack, 0);
  EXPECT_FLOAT_EQ(music_->Tracks[1]->volume(), 0.0f);
  // Together with the half second before, this passes the 30 second mark and starts the change to
  // the second track.
  StepSeconds(30);
  EXPECT_EQ(music_->currentTrack, 1);
  StepSeconds(3.1);  // the cross-fade is over: the old track sits just above silence
  EXPECT_FLOAT_EQ(music_->Tracks[1]->volume(), 0.8f);
  EXPECT_NEAR(music_->Tracks[0]->volume(), 0.0001f, 1e-6f);
  Offer(Type::Anomaly);
  PressAt(events->EventButton->gameObject());
  PressAt(PopupChild("StartButton"));
  Step();
  const int during = music_->currentTrack;
  // The normal 20 seconds would end before a track change is due. With 40, the wait of 35 seconds
  // covers a whole track while the event still runs.
  events->activeEventDuration = 40;  // longer than a track
  StepSeconds(35);
  EXPECT_EQ(music_->currentTrack, during) << "no change while the anomaly runs";
  // 35 + 6 = 41 seconds, just past the event's end. The overdue change then happens without
  // waiting for another 30 seconds.
  StepSeconds(6);
  EXPECT_FALSE(events->AnomalyIsActive());
  EXPECT_NE(music_->currentTrack, during) << "the change follows at once";
  for (const auto& t : music_->Tracks) EXPECT_FLOAT_EQ(t->pitch(), 1.0f);
}

TEST_F(RandomEventsScreenTest, AFrenzyThatSeesATrackChangeLeavesNoTrackRaised) {
  Offer(Type::BugFrenzy);
  PressAt(events->EventButton->gameObject());
  PressAt(PopupChild("StartButton"));
  Step();
  ASSERT_TRUE(events->BugSwarmIsActive());
  // A frenzy of 20 seconds is shorter than a track, so the timer is moved to its limit to force a
  // change while the event runs.
  music_->fadeTimer = music_->trackDuration;  // a change during the frenzy
  Step();
  EXPECT_FLOAT_EQ(music_->CurrentTrack()->pitch(), BackgroundMusicCrossFader::kEventPitch)
      << "the incoming track plays the frenzy too";
  // Past the 20 seconds of the frenzy. Both tracks are checked, since the outgoing one was playing
  // at the raised pitch as well.
  StepSeconds(21);
  ASSERT_FALSE(events->BugSwarmIsActive());
  for (const auto& t : music_->Tracks) EXPECT_FLOAT_EQ(t->pitch(), 1.0f);
}

TEST_F(RandomEventsScreenTest, MixerFadesRunInDecibelsBetweenSilenceAndFull) {
  auto mixer = std::make_shared<engine::AudioMixer>("Master");
  mixer->Expose("MusicVolume", 0.0f);
  music_->StartRoutine(FadeMixerGroup::StartMixerFade(mixer, "MusicVolume", 1.0f, 0.0f));
  StepSeconds(0.5);
  float db = 0;
  ASSERT_TRUE(mixer->GetFloat("MusicVolume", db));
  // The fade is linear in volume, not in decibels. Halfway from 1 to 0.0001 the volume is about
  // 0.5, or -6 dB, while a fade linear in decibels would be at -40.
  EXPECT_NEAR(db, 20.0f * std::log10(0.5f + 0.5f * 0.0001f), 0.5f);
  StepSeconds(1);
  mixer->GetFloat("MusicVolume", db);
  // Silence is held at a volume of 0.0001 because the logarithm of 0 has no finite value: 20 *
  // log10(0.0001) = -80.
  EXPECT_NEAR(db, -80.0f, 0.01f);
  // A target of 5 is limited to full volume, so the fade ends at 0 dB; without the limit it would
  // reach about 14 dB.
  music_->StartRoutine(FadeMixerGroup::StartMixerFade(mixer, "MusicVolume", 1.0f, 5.0f));
  StepSeconds(1.5);
  mixer->GetFloat("MusicVolume", db);
  EXPECT_NEAR(db, 0.0f, 1e-4);
}

}  // namespace
}  // namespace korvel

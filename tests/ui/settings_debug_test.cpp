// The settings popup and the debug popup as the player meets them: sliders, switches, tabs and
// buttons pressed through the input system at their screen points, time through the manual clock.
// Also the device log's keeping rules and the small widgets the two popups are built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "services/notification_manager.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/ui/interface_fixture.h"
#include "tests/ui/ui_test_fixture.h"
#include "ui/cheat_popup.h"
#include "ui/device_log.h"
#include "ui/settings_popup.h"
#include "ui/small_widgets.h"
#include "ui/switches.h"

namespace korvel {
namespace {

using engine::GameObject;

class SettingsScreenTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01();
    Step();
  }

  // Gives null for a path that does not exist, which a test below uses to show that a widget was
  // never built. Inactive widgets are found too.
  GameObject* Find(const std::string& path) {
    engine::Transform* t = interface_->transform()->Find(path);
    return t != nullptr ? t->gameObject() : nullptr;
  }

  void PressAt(GameObject* widget) {
    engine::testing::PressWidget(runtime(), widget);
    Step();
  }

  // A press at `fraction` of a widget's width, on its middle line.
  void PressAlong(GameObject* widget, float fraction) {
    // A fatal check in a helper leaves only the helper, so the test itself goes on after a missing
    // widget.
    ASSERT_NE(widget, nullptr);
    // The layout is brought up to date first, or the press could land where the widget used to be.
    engine::Canvas::ForceUpdateCanvases();
    glm::vec3 corners[4];
    engine::GetRectTransform(widget)->GetWorldCorners(corners);
    // For a widget from x = 200 to x = 600, a fraction of 0.25 presses at x = 300.
    const glm::vec2 point{corners[0].x + (corners[2].x - corners[0].x) * fraction, (corners[0].y + corners[2].y) / 2};
    // Press and release arrive in the same frame, so a slider must take its value from the press
    // alone, without a drag.
    engine::Input::PushPointerDown(0, point);
    engine::Input::PushPointerUp(0, point);
    Step();
  }

  SettingsPopupControllerNew* OpenSettings() {
    PressAt(Find("HUD/TopBar/SettingsButton"));
    // Not a fatal check, since those can only be used in functions that return nothing. Callers
    // that use the popup check the pointer themselves where it matters.
    EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Settings);
    Step();
    return realPopups->SettingsPopup.get();
  }

  // A reference into the live save, fetched anew by each call, so a check sees what the last press
  // wrote. The save must already hold a Quality block.
  Savegame::QualitySettings& Quality() { return *Savegame::Data.Quality; }
};

TEST_F(SettingsScreenTest, MusicSliderAndQualitySwitchWriteTheSaveAndQualityAppliesOnceAfterTheLastMove) {
  SettingsPopupControllerNew* popup = OpenSettings();
  ASSERT_NE(popup, nullptr);
  // Start-up may have applied the quality already, so the test compares with this count rather
  // than with zero.
  const int appliedBefore = system->appliedQuality().applyCount;

  PressAlong(Find("Popups/SettingsPopup/SoundTab/VolumeSlider"), 0.25f);
  // The value comes from a screen point, hence the tolerance. The checks after it compare with the
  // saved value, so the save, the sound and the label must agree with each other.
  EXPECT_NEAR(Quality().SoundVolume, 0.25f, 0.02f);
  EXPECT_FLOAT_EQ(music->volume, Quality().SoundVolume);  // the music follows at once
  EXPECT_EQ(popup->SoundVolumeValueText->text(), SettingsPopupControllerNew::PercentText(Quality().SoundVolume));
  PressAlong(Find("Popups/SettingsPopup/SoundTab/FXVolumeSlider"), 0.75f);
  EXPECT_NEAR(Quality().FXVolume, 0.75f, 0.02f);
  ASSERT_NE(realHud->HudAudioSource(), nullptr);
  EXPECT_FLOAT_EQ(realHud->HudAudioSource()->volume(), Quality().FXVolume);

  // Quality: to the lowest level, then back to the highest within 0.6 s.
  PressAlong(Find("Popups/SettingsPopup/SoundTab/QualitySlider"), 0.02f);
  // The slider has three levels: a press near the left end gives 0, the middle 1 and the right end
  // 2. The level and the values that belong to it are in the save at once; only applying them
  // waits.
  EXPECT_EQ(Quality().QualityLevel, 0);
  EXPECT_FLOAT_EQ(Quality().Resolution, 0.6f);
  EXPECT_FALSE(Quality().Shadows);
  EXPECT_FALSE(Quality().FpsSixty);
  // The second move comes 0.3 s after the first and starts the 0.6 s wait again. At the first
  // check 0.8 s have passed since the first move but only 0.5 s since the second, so nothing may
  // be applied yet. After another 0.4 s the wait is over.
  StepSeconds(0.3);
  PressAlong(Find("Popups/SettingsPopup/SoundTab/QualitySlider"), 0.98f);
  EXPECT_EQ(Quality().QualityLevel, 2);
  StepSeconds(0.5);
  EXPECT_EQ(system->appliedQuality().applyCount, appliedBefore) << "applied before 0.6 s had passed";
  StepSeconds(0.4);
  // One more than before, although the level moved twice: the passing visit to the lowest level is
  // never applied.
  EXPECT_EQ(system->appliedQuality().applyCount, appliedBefore + 1);
  EXPECT_EQ(system->appliedQuality().targetFrameRate, 60);
  EXPECT_FLOAT_EQ(system->appliedQuality().renderScale, 0.8f);

  // Kept through the savegame's text, as a restart reads it.
  PressAt(Find("Popups/SettingsPopup/CloseButton"));
  // Parsed into a separate object, so a field lost in the text cannot be hidden by the value still
  // held in the live save.
  Savegame::SavegameData reread;
  ASSERT_TRUE(Savegame::Parse(Savegame::Serialize(Savegame::Data), reread));
  ASSERT_TRUE(reread.Quality);
  EXPECT_FLOAT_EQ(reread.Quality->SoundVolume, Quality().SoundVolume);
  EXPECT_FLOAT_EQ(reread.Quality->FXVolume, Quality().FXVolume);
  EXPECT_EQ(reread.Quality->QualityLevel, 2);
  EXPECT_FLOAT_EQ(reread.Quality->Resolution, 0.8f);

  // Reopened, the controls show what the save holds.
  popup = OpenSettings();
  EXPECT_FLOAT_EQ(popup->VolumeSlider->value(), Quality().SoundVolume);
  // The quality slider's value is the level itself, as a float.
  EXPECT_FLOAT_EQ(popup->QualitySlider->value(), 2.0f);
}

TEST_F(SettingsScreenTest, ClosingBeforeTheDelayKeepsTheLevelWithoutApplyingIt) {
  OpenSettings();
  const int appliedBefore = system->appliedQuality().applyCount;
  PressAlong(Find("Popups/SettingsPopup/SoundTab/QualitySlider"), 0.5f);
  EXPECT_EQ(Quality().QualityLevel, 1);
  EXPECT_FLOAT_EQ(Quality().Resolution, 0.7f);
  // Closed one frame after the move, well inside the 0.6 s wait.
  PressAt(Find("Popups/SettingsPopup/CloseButton"));
  // One second is past the wait, so an apply that outlived the popup would show up in the count.
  StepSeconds(1.0);
  EXPECT_EQ(system->appliedQuality().applyCount, appliedBefore);
  EXPECT_EQ(Quality().QualityLevel, 1);
}

TEST_F(SettingsScreenTest, AFirstStartsDetectionFinishingAfterThePlayersChoiceOnlyRecommends) {
  // Puts the save in the state of a first start, so that the check on the next line has a
  // detection to begin.
  Savegame::Data.Quality->AutoLevel = Savegame::QualitySettingsGraphicsLevel::Undetected;
  system->CheckQualityAutoDetection();
  OpenSettings();
  // The choice has to fall while the detection is running, so it is made after the start and
  // before the long wait.
  PressAlong(Find("Popups/SettingsPopup/SoundTab/QualitySlider"), 0.02f);
  ASSERT_EQ(Quality().QualityLevel, 0);
  StepSeconds(20);
  // Shows that the detection did finish. Without this, the unchanged level below would prove
  // nothing.
  EXPECT_NE(Quality().AutoLevel, Savegame::QualitySettingsGraphicsLevel::Undetected);
  EXPECT_EQ(Quality().QualityLevel, 0);
  EXPECT_FLOAT_EQ(Quality().Resolution, 0.6f);
}

TEST_F(SettingsScreenTest, TheMainNotificationSwitchGreysTheOthersAndTheRemindersFollowTheSwitches) {
  SettingsPopupControllerNew* popup = OpenSettings();
  PressAt(Find("Popups/SettingsPopup/NotificationsTabButton"));
  // Tabs count from 0, and this one comes after the sound tab.
  EXPECT_EQ(popup->ActiveTab(), 1);
  EXPECT_FALSE(Find("Popups/SettingsPopup/SoundTab")->activeSelf());

  PressAt(Find("Popups/SettingsPopup/NotificationsTab/MainNotifications"));
  EXPECT_FALSE(Quality().AllowNotifications);
  EXPECT_FALSE(popup->DroneNotifications->IsEnabled());
  PressAt(Find("Popups/SettingsPopup/NotificationsTab/DroneNotifications"));
  // The drone switch is shown as disabled, but its saved choice stays true: the main switch greys
  // the others without overwriting them, so they come back as they were.
  EXPECT_TRUE(Quality().DroneNotifications) << "a greyed switch took the tap";
  PressAt(Find("Popups/SettingsPopup/CloseButton"));
  // Closing the popup brings the pending reminders in line with the switches. With the main switch
  // off none may remain, and the direct call below must add none either.
  EXPECT_TRUE(platform_.notifications.Pending().empty());
  NotificationManager().ScheduleStorage(engine::DateTime::ParseIso8601("2027-01-01T10:00:00").value());
  EXPECT_TRUE(platform_.notifications.Pending().empty());

  OpenSettings();
  PressAt(Find("Popups/SettingsPopup/NotificationsTabButton"));
  PressAt(Find("Popups/SettingsPopup/NotificationsTab/MainNotifications"));
  // The storage switch takes the tap only because the main one was turned on again just before it.
  PressAt(Find("Popups/SettingsPopup/NotificationsTab/StorageNotifications"));
  EXPECT_TRUE(Quality().AllowNotifications);
  EXPECT_FALSE(Quality().StorageNotifications);
  PressAt(Find("Popups/SettingsPopup/CloseButton"));
  ASSERT_EQ(platform_.notifications.Pending().size(), 1u);  // the retention reminder
  NotificationManager().ScheduleStorage(engine::DateTime::ParseIso8601("2027-01-01T10:00:00").value());
  NotificationManager().ScheduleDrones(engine::DateTime::ParseIso8601("2027-01-01T10:00:00").value());
  // The retention reminder and the drones make two. The storage call added nothing, because its
  // own switch is off while the main one is on.
  ASSERT_EQ(platform_.notifications.Pending().size(), 2u);
  EXPECT_EQ(platform_.notifications.Pending().back().category, NotificationManager::kDrones.category);
}

TEST_F(SettingsScreenTest, TheAccountTabShowsNoSecretAndCopiesTheHandleWithAnIndicatorForItsLastTap) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // The handle is the part before the colon. A stored value without a colon shows nothing at all,
  // because the whole of it may be the secret, and an empty part before the colon shows as empty.
  for (const Case& c : std::vector<Case>{{"user-7:secret-7", "user-7"}, {"secret-only", ""}, {":x", ""}}) {
    platform_.secureStorage.Set(NetworkManager::kCredentialsKey, c.stored);
    EXPECT_EQ(SettingsPopupControllerNew::ShownUserHandle(), c.shown) << c.stored;
  }
  // The loop leaves ":x" in the storage, so a full value is put back before the popup reads it.
  platform_.secureStorage.Set(NetworkManager::kCredentialsKey, "user-7:secret-7");
  SettingsPopupControllerNew* popup = OpenSettings();
  PressAt(Find("Popups/SettingsPopup/AccountTabButton"));
  EXPECT_EQ(popup->UserHandleText->text(), "user-7");
  // The about line credits both icon sets with their licences.
  GameObject* about = Find("Popups/SettingsPopup/AccountTab/AboutText");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->activeInHierarchy());
  const std::string credits = about->GetComponent<engine::Text>()->text();
  for (const char* part : {"game-icons.net", "CC BY 3.0", "Twemoji", "CC BY 4.0"}) {
    EXPECT_NE(credits.find(part), std::string::npos) << part;
  }
  GameObject* indicator = Find("Popups/SettingsPopup/AccountTab/CopiedIndicator");
  PressAt(Find("Popups/SettingsPopup/AccountTab/UserHandleText"));
  EXPECT_EQ(platform_.clipboard.GetText(), "user-7");
  EXPECT_TRUE(indicator->activeSelf());
  StepSeconds(1.0);
  PressAt(Find("Popups/SettingsPopup/AccountTab/UserHandleText"));
  // Now 2 s after the first tap but only 1 s after the second. The second tap must have started
  // the 1.5 s again, or the indicator would be gone.
  StepSeconds(1.0);
  EXPECT_TRUE(indicator->activeSelf()) << "hidden 1.5 s after the first tap instead of the last";
  // Brings the time since the last tap to about 1.6 s, just past the 1.5 s.
  StepSeconds(0.6);
  EXPECT_FALSE(indicator->activeSelf());
}

TEST_F(SettingsScreenTest, OnlyHttpsInviteLinksWithARealHostOpen) {
  struct Case {
    const char* link;
    bool opens;
  };
  // The scheme must be https in either case and a host must follow it. Other schemes, an empty
  // host, a user part before "@", spaces and backslashes are refused.
  const std::vector<Case> cases = {
      {"https://discord.gg/korvel", true},
      {"HTTPS://discord.gg/x?y=1", true},
      {"", false},
      {"http://discord.gg/korvel", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https://good@evil.example", false},
      {"https://a b.example", false},
      {"https:\\\\evil.example", false},
      {"intent://x#Intent;end", false},
  };
  // The same table is run twice: here against the check alone, below through the button, so that
  // the button is shown to use the check.
  for (const Case& c : cases) EXPECT_EQ(SettingsPopupControllerNew::IsSafeInviteLink(c.link), c.opens) << c.link;

  SettingsPopupControllerNew* popup = OpenSettings();
  PressAt(Find("Popups/SettingsPopup/AccountTabButton"));
  EXPECT_FALSE(popup->JoinDiscordButton->activeSelf()) << "the packed content has no invite link";
  // Shown by force so that the presses reach it. The link must be checked when the button is
  // pressed, not only when the popup decides whether to show it.
  popup->JoinDiscordButton->SetActive(true);
  for (const Case& c : cases) {
    popup->DiscordInviteLink = c.link;
    // The list of opened links grows over the whole loop, so each round compares with its own
    // start.
    const size_t before = platform_.url.opened.size();
    PressAt(Find("Popups/SettingsPopup/AccountTab/JoinDiscordButton"));
    EXPECT_EQ(platform_.url.opened.size(), before + (c.opens ? 1 : 0)) << c.link;
  }
}

// ---- debug popup ------------------------------------------------------------------------------

class DebugPopupTest : public SettingsScreenTest {
 protected:
  // The flag is cleared in the constructor because the base SetUp runs later and must find it
  // already off. SetUp below queues the registration reply itself.
  explicit DebugPopupTest(bool debugUser = true) : debugUser_(debugUser) { autoRegister_ = false; }

  void SetUp() override {
    engine::Json reply = engine::Json::parse(testing::ReplyForRegistration());
    // The usual registration reply with only the debug flag changed, so both kinds of user start
    // the same way otherwise.
    reply["user"]["debugMode"] = debugUser_;
    // Queued before the base SetUp, whose start-up consumes it. Queued later, the user would not
    // be known as a debug user or an ordinary one.
    platform_.http.QueueReply(200, reply.dump());
    InterfaceFixture::SetUp();
    // Added once the base SetUp has made the central object. Only lines logged after this point
    // are kept, so tests log their own errors later.
    log_ = central_->AddComponent<DeviceLogController>();
    LoadPlanet01();
    Step();
  }

  bool debugUser_;
  DeviceLogController* log_ = nullptr;
};

// Runs the same start with the debug flag off in the registration reply.
class NonDebugPopupTest : public DebugPopupTest {
 protected:
  NonDebugPopupTest() : DebugPopupTest(false) {}
};

TEST_F(NonDebugPopupTest, AnOrdinaryUserGetsNoOverlayNoPopupAndNoActionRuns) {
  // The overlay is missing from the tree, not merely hidden, since Find would return a hidden one.
  EXPECT_EQ(Find("HUD/DebugOverlay"), nullptr);
  realPopups->ShowCheatPopup();
  Step();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  CheatPopupController* popup = realPopups->CheatPopup.get();
  // The popup object does exist for an ordinary user. It has to stay inactive, which is why the
  // rest of the test tries to get around the normal way of opening it.
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->gameObject()->activeSelf());

  // Put on screen some other way, the popup takes itself off again at once, so a finger at its
  // buttons' places reaches none of them and nothing runs.
  const size_t sent = platform_.http.requests().size();
  const int64_t copper = wallet->GetResource(ResourceType::Copper);
  popup->selectedResource = ResourceType::Copper;  // a grant that ran would show in the wallet
  popup->gameObject()->SetActive(true);
  Step();
  EXPECT_FALSE(popup->gameObject()->activeSelf());
  for (const char* button : {"Resources/Copper", "Grant1m", "finish_base01", "DeleteAccount", "UploadLog"}) {
    GameObject* widget = Find(std::string("Popups/CheatPopup/") + button);
    ASSERT_NE(widget, nullptr) << button;
    // The buttons are inactive now but still have a place on screen, so the input is pushed at
    // that point directly instead of through PressAt.
    const glm::vec2 point = engine::GetRectTransform(widget)->ScreenCenter();
    engine::Input::PushPointerDown(0, point);
    engine::Input::PushPointerUp(0, point);
    Step();
  }
  Step();
  // The checks together cover the buttons pressed: the wallet for the grant, the request count for
  // whatever talks to the backend, quitting for the prepared savegame and the kept credentials for
  // the account deletion.
  EXPECT_EQ(wallet->GetResource(ResourceType::Copper), copper);
  EXPECT_EQ(platform_.http.requests().size(), sent);
  EXPECT_FALSE(platform_.app.quitting());
  EXPECT_TRUE(platform_.secureStorage.Has(NetworkManager::kCredentialsKey));
}

TEST_F(DebugPopupTest, ResourcePickerGrantsTheSelectedResourceOnly) {
  PressAt(Find("HUD/DebugOverlay/CheatButton"));
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Cheat);
  CheatPopupController* popup = realPopups->CheatPopup.get();
  const int64_t copper = wallet->GetResource(ResourceType::Copper);
  const int64_t iron = wallet->GetResource(ResourceType::IronOre);

  // Iron is picked first so that Copper has an earlier choice to replace. A picker that kept both
  // would change the iron amount below.
  PressAt(Find("Popups/CheatPopup/Resources/IronOre"));
  PressAt(Find("Popups/CheatPopup/Resources/Copper"));
  EXPECT_EQ(popup->selectedResource, ResourceType::Copper);
  EXPECT_FALSE(popup->buttons[0]->isActive());
  PressAt(Find("Popups/CheatPopup/Grant1k"));
  EXPECT_EQ(wallet->GetResource(ResourceType::Copper), copper + 1000);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), iron);

  PressAt(Find("Popups/CheatPopup/Resources/Copper"));  // pressed again: nothing selected
  EXPECT_EQ(popup->selectedResource, ResourceType::None);
  PressAt(Find("Popups/CheatPopup/Grant1m"));
  // Still only the first 1000 more: with nothing selected, the larger grant must not fall back on
  // the last resource chosen.
  EXPECT_EQ(wallet->GetResource(ResourceType::Copper), copper + 1000);
}

TEST_F(DebugPopupTest, APreparedSavegameQuitsWithoutUploadOnlyWhenTheBackendAgrees) {
  PressAt(Find("HUD/DebugOverlay/CheatButton"));
  // The reply has to be waiting before the press, because the press sends the request. This one is
  // a refusal, so the game must neither quit nor give up its save on exit.
  platform_.http.QueueReply(500, "{}");
  PressAt(Find("Popups/CheatPopup/finish_base01"));
  StepFrames(3);
  ASSERT_NE(platform_.http.LastRequest(), nullptr);
  EXPECT_EQ(platform_.http.LastRequest()->method, "GET");
  EXPECT_NE(platform_.http.LastRequest()->url.find("/cheatsave/finish_base01"), std::string::npos);
  EXPECT_FALSE(platform_.app.quitting());
  EXPECT_FALSE(system->SkipSaveOnExit);

  platform_.http.QueueReply(200, "{}");
  PressAt(Find("Popups/CheatPopup/finish_base01"));
  StepFrames(3);
  // The save on exit is skipped so that the old local state does not replace the prepared savegame
  // on the backend.
  EXPECT_TRUE(system->SkipSaveOnExit);
  EXPECT_TRUE(platform_.app.quitting());
  // Looks at every request since the start. The prepared savegame's own address does not match,
  // because in "/cheatsave/" the slash stands before "cheat" and not before "save".
  for (const auto& sent : platform_.http.requests()) EXPECT_EQ(sent.request.url.find("/save"), std::string::npos);
}

TEST_F(DebugPopupTest, TheErrorReportCarriesTheHeaderAndEveryKeptEntryWithoutSecrets) {
  // Two ways a value can appear in a line, as key=value and as JSON, both of which must be masked
  // in the report.
  engine::Log::Error("upload failed for sessiontoken=abc123 and \"secret\":\"s3cr3t\"");
  PressAt(Find("HUD/DebugOverlay/CheatButton"));
  PressAt(Find("Popups/CheatPopup/UploadLog"));
  Step();
  ASSERT_NE(platform_.http.LastRequest(), nullptr);
  const std::string& body = platform_.http.LastRequest()->body;
  EXPECT_NE(platform_.http.LastRequest()->url.find("/bucketlog"), std::string::npos);
  // rfind with position 0 matches only at the very start, so the header must be the first thing in
  // the body.
  EXPECT_EQ(body.rfind("**** proc count: ", 0), 0u);
  // The header closes with a row of 37 equals signs, and the first entry after it is the one the
  // log writes when it is enabled.
  EXPECT_NE(body.find(" ****" + std::string(37, '=') + "\n#### This is an error test log entry\n"), std::string::npos);
  EXPECT_NE(body.find("sessiontoken=***"), std::string::npos);
  EXPECT_EQ(body.find("abc123"), std::string::npos);
  EXPECT_EQ(body.find("s3cr3t"), std::string::npos);
}

// ---- device log and small widgets ---------------------------------------------------------------

class DeviceLogTest : public testing::UiTest {};

TEST_F(DeviceLogTest, KeepsErrorsAndMarkedLinesBoundedAndRedacted) {
  auto* log = engine::GameObject::Create("Central")->AddComponent<DeviceLogController>();
  ASSERT_EQ(log->EntryCount(), 1u);  // the test entry it logs when enabled
  // The entry written on enabling is kept but not counted, so a fresh log does not look as if
  // something had gone wrong.
  EXPECT_FALSE(log->HasExceptions());
  struct Case {
    engine::LogLevel level;
    std::string message;
    bool kept;
    bool counted;
  };
  // Errors are kept and counted with or without the "####" mark. Warnings and info lines are kept
  // only with the mark and never counted.
  const std::vector<Case> cases = {
      {engine::LogLevel::Error, "#### broken thing", true, true},
      {engine::LogLevel::Error, "plain error", true, true},
      {engine::LogLevel::Warn, "#### marked warning", true, false},
      {engine::LogLevel::Info, "#### milestone", true, false},
      {engine::LogLevel::Info, "plain info", false, false},
      {engine::LogLevel::Warn, "plain warning", false, false},
  };
  for (const Case& c : cases) {
    const size_t entries = log->EntryCount();
    const int errors = log->exceptionCounter;
    log->HandleLog(c.level, c.message);
    EXPECT_EQ(log->EntryCount(), entries + (c.kept ? 1 : 0)) << c.message;
    EXPECT_EQ(log->exceptionCounter, errors + (c.counted ? 1 : 0)) << c.message;
  }
  EXPECT_TRUE(log->HasExceptions());

  // The key stays and its value becomes "***", up to the closing quote, the space or the "&",
  // whatever the key's case. A key word without a value, or a line without a key, passes
  // unchanged.
  const std::vector<std::pair<std::string, std::string>> redactions = {
      {R"({"sessiontoken":"tok-1","userid":"u"})", R"({"sessiontoken":"***","userid":"u"})"},
      {"sessiontoken: tok-2 rest", "sessiontoken: *** rest"},
      {"Credentials=u:secret&x=1", "Credentials=***&x=1"},
      {"digest_salt = TestSalt-14chr", "digest_salt = ***"},
      {"saved 3 buildings", "saved 3 buildings"},
      {"token", "token"},
  };
  for (const auto& [in, out] : redactions) EXPECT_EQ(RedactSecrets(in), out) << in;

  // Adds 50 more than the limit on top of what the cases left, so the log has to drop entries
  // while its size stays at the limit.
  for (size_t i = 0; i < DeviceLogController::kMaxEntries + 50; ++i) log->HandleLog(engine::LogLevel::Error, "e");
  EXPECT_EQ(log->EntryCount(), DeviceLogController::kMaxEntries);
  EXPECT_GT(log->DroppedCount(), 0u);
  log->HandleLog(engine::LogLevel::Error, std::string(DeviceLogController::kMaxEntryChars * 3, 'x'));
  // A message three times too long is cut rather than refused, even though the log is already
  // full, and it becomes the newest entry.
  EXPECT_LE(log->GetErrors().back().size(), DeviceLogController::kMaxEntryChars + 4);
}

TEST_F(DeviceLogTest, AFeedbackTextRisesFallsFadesAndGoesAfterThreeSeconds) {
  engine::Text* text = Label("Feedback");
  auto* feedback = text->gameObject()->AddComponent<TextFeedbackController>();
  feedback->TextDisplay = text;
  // Tracks the object without the test touching it after it has been destroyed.
  engine::Ref<GameObject> object(text->gameObject());
  StepSeconds(0.5);
  EXPECT_EQ(text->transform()->localPosition().y, 0.0f) << "moved before Init";
  feedback->Init(1234);
  EXPECT_EQ(text->text(), "+ 1234");
  // Only a range is checked: the starting speed lies from 14 up to, but not including, 18.
  EXPECT_GE(feedback->velocity().y, 14.0f);
  EXPECT_LT(feedback->velocity().y, 18.0f);
  const float startY = text->transform()->localPosition().y;
  StepSeconds(0.3);
  EXPECT_GT(text->transform()->localPosition().y, startY);
  // Now 1.2 s after Init: the text has passed its highest point and faded out, but the object must
  // still exist.
  StepSeconds(0.9);
  EXPECT_LT(feedback->velocity().y, 0.0f);
  EXPECT_FLOAT_EQ(text->color().a, 0.0f);
  ASSERT_TRUE(object.alive());
  // Brings the time since Init to 3.1 s, just past the three seconds.
  StepSeconds(1.9);
  EXPECT_FALSE(object.alive());
}

TEST_F(DeviceLogTest, AResourceButtonTogglesAndReportsNoneWhenPressedAgain) {
  engine::Image* panel = Panel("Button", {100, 40});
  auto* button = panel->gameObject()->AddComponent<ResourceSelectButton>();
  button->BackgroundPanel = panel;
  button->SetResourceType(ResourceType::Copper);
  std::vector<ResourceType> seen;
  engine::Subscription sub = button->OnSelectionChanged.Subscribe([&](ResourceType r) { seen.push_back(r); });
  // Called directly, without the input system, so only the button's own state and event are
  // tested.
  button->ButtonHit();
  EXPECT_TRUE(button->isActive());
  EXPECT_EQ(panel->color(), button->SelectedBackgroundColor);
  button->ButtonHit();
  EXPECT_FALSE(button->isActive());
  EXPECT_EQ(panel->color(), button->UnselectedBackgroundColor);
  // The second press reports None instead of Copper again, so a listener can store what it
  // receives without knowing whether the button was on.
  EXPECT_EQ(seen, (std::vector<ResourceType>{ResourceType::Copper, ResourceType::None}));
}

}  // namespace
}  // namespace korvel

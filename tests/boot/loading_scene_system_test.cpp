// The boot flow from a cold start to a loading planet, on the fake platform with a scripted backend.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "tests/boot/boot_test_support.h"

namespace korvel {
namespace {

using Boot = LoadingSceneSystem::BootState;

constexpr const char* kTryAgain = "Canvas/CanNotConnect/TryAgainButton";

// A null planet leaves the PlanetScene member out altogether, which is a different case from
// naming a planet that does not exist.
engine::Json ServerSave(const char* planet) {
  engine::Json save = {{"SavegameVersion", 11},
                       {"Bases", {{"BASE_01_01", {{"BoughtBuildings", engine::Json::object()}}}}},
                       {"Wallet", {{"Resources", {{"IronOre", 77}}}}}};
  if (planet != nullptr) save["PlanetScene"] = planet;
  return save;
}

struct BootCase {
  const char* name;
  // Also selects the route: true expects a login at "/login" with login type 0, false a
  // registration at "/register" with login type 1 after the consent click.
  bool storedAccount;     // installed, consent given, credentials stored
  long loginStatus;       // reply to "/login" or "/register"; 0: no reply at all
  engine::Json savegame;  // the account's server savegame
  long contentStatus;
  Boot expected;
  const char* planet;  // planet the boot loads ("" when it never gets there)
  const char* panel;   // the panel shown at the end ("" for none)
};

void PrintTo(const BootCase& c, std::ostream* os) { *os << c.name; }

// Serves the table-driven test and the single TEST_F cases below. Those have no parameter, so they
// must not call GetParam().
class BootPathTest : public testing::BootFixture, public ::testing::WithParamInterface<BootCase> {};

// Walks one row of the table: prepare the device, script the two replies, boot, accept consent on
// a fresh install, run the frames, then compare state, planet and visible panel. The login request
// is expected once even when it fails, so the boot must not retry by itself.
TEST_P(BootPathTest, EndsInTheExpectedState) {
  const BootCase& c = GetParam();
  KorvelSystem central;  // on no object: the loaded scene only counts as the planet
  KorvelSystem::SetInstanceForTesting(&central);
  if (c.storedAccount) {
    Install();
    Consent();
    StoreCredentials("u1:secret-u1");
  }
  const char* path = c.storedAccount ? "/login" : "/register";
  // With status 0 no reply is registered, so the request stays open until the time-out below ends
  // the wait.
  if (c.loginStatus != 0) {
    Reply(path, c.loginStatus,
          c.loginStatus == 200 ? testing::LoginReply("u1", c.storedAccount ? 0 : 1, c.savegame) : R"({"error":"no"})");
  }
  Reply("/content/1", c.contentStatus, c.contentStatus == 200 ? testing::ContentReply() : R"({"error":"no"})");

  LoadingSceneSystem* boot = Boot();
  ASSERT_NE(boot, nullptr);
  // A finished boot destroys its object, which would leave the raw pointer dangling. The Ref
  // yields null instead, and the checks below use that to tell a finished boot from a stopped one.
  const engine::Ref<LoadingSceneSystem> bootRef(boot);
  if (!c.storedAccount) {
    ASSERT_EQ(boot->State(), Boot::Consent);
    EXPECT_EQ(Calls("/register"), 0) << "nothing is sent before consent";
    ASSERT_NE(engine::EventSystem::Click(engine::GameObject::Find("Canvas/PrivacyDialog/AcceptButton")), nullptr);
  }
  Frames(60);
  if (c.loginStatus == 0) StepSeconds(LoadingSceneSystem::kLoginTimeoutSeconds + 1);

  EXPECT_EQ(Calls(path), 1);
  if (LoadingSceneSystem* still = bootRef.get()) {
    EXPECT_EQ(still->State(), c.expected);
    EXPECT_EQ(still->PlanetToLoad(), c.planet);
  } else {
    EXPECT_EQ(c.expected, Boot::Done) << "only a finished boot removes its object";
  }
  for (const char* panel : {"Canvas/CanNotConnect", "Canvas/DidNotLoadTryAgain", "Canvas/PrivacyDialog"}) {
    // Checks the hidden panels as well as the shown one. An empty c.panel equals none of the
    // paths, so then the three must be inactive.
    EXPECT_EQ(Active(panel), std::string(c.panel) == panel) << panel;
  }
  if (c.expected == Boot::Done) {
    EXPECT_TRUE(central.IsPlanetLoaded());
    EXPECT_EQ(central.GetCurrentPlanetID(), c.planet);
    EXPECT_EQ(LoadingSceneSystem::Instance(), nullptr) << "the boot object goes once the planet is loaded";
  }
}

// "Planet_99" and a save without a planet both fall back to "Planet_01". In ContentFails the login
// succeeds, so the planet is already chosen when the content reply of 500 stops the boot. The
// connection failures stop before that and leave the planet empty.
const BootCase kBootCases[] = {
    {"FreshInstallRegisters", false, 200, nullptr, 200, Boot::Done, "Planet_01", ""},
    {"StoredAccountLogsIn", true, 200, ServerSave("Planet_03"), 200, Boot::Done, "Planet_03", ""},
    {"UnknownPlanetLoadsTheFirst", true, 200, ServerSave("Planet_99"), 200, Boot::Done, "Planet_01", ""},
    {"SaveWithoutPlanetLoadsTheFirst", true, 200, ServerSave(nullptr), 200, Boot::Done, "Planet_01", ""},
    {"RefusedLogin", true, 500, nullptr, 200, Boot::CannotConnect, "", "Canvas/CanNotConnect"},
    {"RefusedRegistration", false, 500, nullptr, 200, Boot::CannotConnect, "", "Canvas/CanNotConnect"},
    {"NoReplyTimesOut", true, 0, nullptr, 200, Boot::CannotConnect, "", "Canvas/CanNotConnect"},
    {"ContentFails", true, 200, nullptr, 500, Boot::DidNotLoad, "Planet_01", "Canvas/DidNotLoadTryAgain"},
};

INSTANTIATE_TEST_SUITE_P(Paths, BootPathTest, ::testing::ValuesIn(kBootCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without Install() the boot sees a fresh install. It clears the settings and the stale
// credentials and writes the current build version before consent is given. Accepting then
// registers, stores "u7:secret-u7" and starts the ads with consent.
TEST_F(BootPathTest, AFreshInstallWipesTheSettingsOnceAndStoresTheNewAccount) {
  StoreCredentials("stale:account");
  platform_.settings.SetInt("Leftover", 3);
  Reply("/register", 200, testing::LoginReply("u7", 1));
  Reply("/content/1", 200, testing::ContentReply());
  LoadingSceneSystem* boot = Boot();
  EXPECT_FALSE(platform_.settings.HasKey("Leftover"));
  EXPECT_EQ(platform_.settings.GetString(LoadingSceneSystem::kBuildVersionKey), "1.2.3");
  EXPECT_FALSE(Credentials().has_value());
  // Capturing begins before the accept handler runs, so the messages of the registration that
  // receives the secret are included.
  engine::LogCapture log;
  boot->OnAcceptButton();
  Frames(5);
  EXPECT_FALSE(platform_.settings.GetString(LoadingSceneSystem::kPrivacyAcceptedKey).empty());
  EXPECT_EQ(Credentials(), "u7:secret-u7");
  EXPECT_FALSE(log.Contains("secret-u7")) << "the secret is never logged";
  EXPECT_EQ(platform_.ads.appKeys.size(), 1u);
  EXPECT_EQ(platform_.ads.consent, true);
}

TEST_F(BootPathTest, ARefusedLoginIsRetriedFromThePanelWithTheSameCredentials) {
  KorvelSystem central;  // on no object: the loaded scene only counts as the planet
  KorvelSystem::SetInstanceForTesting(&central);
  Install();
  Consent();
  StoreCredentials("u1:secret-u1");
  // A 503 says nothing about the account, so the credentials must survive it. The retry is
  // expected to send "secret-u1" again.
  Reply("/login", 503, R"({"error":"busy"})");
  Reply("/content/1", 200, testing::ContentReply());
  Boot();
  Frames(5);
  ASSERT_TRUE(Active("Canvas/CanNotConnect"));
  // Has to replace the 503 before the click, because the responder looks the reply up when the
  // request is made.
  Reply("/login", 200, testing::LoginReply("u1", 0));
  ASSERT_NE(engine::EventSystem::Click(engine::GameObject::Find(kTryAgain)), nullptr);
  Frames(60);
  EXPECT_EQ(Calls("/login"), 2);
  EXPECT_EQ(engine::Json::parse(LastBodyOf("/login")).value("secret", ""), "secret-u1");
  EXPECT_TRUE(central.IsPlanetLoaded());
}

// No reply for "/register" is scripted, so the registration stays open past the time-out. The
// player's retry must wait for that same request, since a second one could create a second
// account. When the late reply arrives, the boot leaves the panel and continues once, although two
// attempts were waiting for it.
TEST_F(BootPathTest, AReplyAfterTheTimeOutStillContinuesAndARetriedRegistrationIsNotSentTwice) {
  KorvelSystem central;  // on no object: the loaded scene only counts as the planet
  KorvelSystem::SetInstanceForTesting(&central);
  Install();
  Consent();
  Reply("/content/1", 200, testing::ContentReply());
  LoadingSceneSystem* boot = Boot();
  StepSeconds(LoadingSceneSystem::kLoginTimeoutSeconds + 1);
  ASSERT_EQ(boot->State(), Boot::CannotConnect);
  // The player retries while the first registration is still under way.
  ASSERT_NE(engine::EventSystem::Click(engine::GameObject::Find(kTryAgain)), nullptr);
  Frames(2);
  EXPECT_EQ(Calls("/register"), 1) << "a second account must not be created";
  const auto pending = platform_.http.UnansweredIds();
  ASSERT_EQ(pending.size(), 1u);
  // Answers the original request by its id. Scripting a reply for the path would be meant for new
  // requests, and none is expected here.
  platform_.http.Respond(pending[0], engine::FakeHttpClient::Finished(200, testing::LoginReply("u1", 1)));
  Frames(60);
  EXPECT_EQ(Calls("/content/1"), 1) << "the after-login steps run once";
  EXPECT_EQ(Credentials(), "u1:secret-u1");
  EXPECT_TRUE(central.IsPlanetLoaded());
}

// The legacy save is sent in both passes, but the server's login type decides what happens to the
// file. Type 1 leaves it in place; type 2 means the server took it over, so it moves to the
// migration backup.
TEST_F(BootPathTest, TheLegacySaveGoesWithTheRegistrationAndMovesOnlyWhenMigrated) {
  for (int loginType : {1, 2}) {
    SCOPED_TRACE(loginType);
    platform_.dataFolder.Delete(Savegame::MigrationBackupFileName);
    platform_.dataFolder.WriteText(Savegame::SaveFileName, ServerSave("Planet_02").dump());
    Install();
    Consent();
    // The first pass stored credentials for "u1". Left in place, they would make the second pass
    // log in instead of registering.
    platform_.secureStorage.Delete(NetworkManager::kCredentialsKey);
    Reply("/register", 200, testing::LoginReply("u1", loginType));
    Reply("/content/1", 200, testing::ContentReply());
    calls_.clear();
    LoadingSceneSystem* boot = Boot();
    Frames(5);
    // front() is this pass's registration only because ClearRecords() empties the request list at
    // the end of the previous pass.
    const engine::Json body = engine::Json::parse(platform_.http.requests().front().request.body);
    EXPECT_EQ(body["OldSavegame"]["PlanetScene"], "Planet_02");
    EXPECT_EQ(platform_.dataFolder.Exists(Savegame::SaveFileName), loginType != 2);
    EXPECT_EQ(platform_.dataFolder.Exists(Savegame::MigrationBackupFileName), loginType == 2);
    engine::Destroy(boot->gameObject());
    platform_.http.ClearRecords();
    Frames(2);
  }
}

TEST_F(BootPathTest, AServerSaveTheGameCannotReadIsBackedUpAndTheLoginStands) {
  KorvelSystem central;  // on no object: the loaded scene only counts as the planet
  KorvelSystem::SetInstanceForTesting(&central);
  Install();
  Consent();
  StoreCredentials("u1:secret-u1");
  engine::Json save = ServerSave("Planet_02");
  // A quest name the game does not know makes the whole savegame unreadable. The login still
  // counts: the boot goes on without data and loads "Planet_01", not the save's "Planet_02", while
  // the text is kept in a backup file.
  save["ClaimedQuests"] = {"QuestFromANewerBuild"};
  Reply("/login", 200, testing::LoginReply("u1", 0, save));
  Reply("/content/1", 200, testing::ContentReply());
  Boot();
  Frames(60);
  EXPECT_EQ(central.GetCurrentPlanetID(), "Planet_01");
  EXPECT_FALSE(Savegame::HasData());
  EXPECT_TRUE(central.IsPlanetLoaded());
  bool backedUp = false;
  for (const auto& [name, text] : platform_.dataFolder.files())
    backedUp |= name.find("unreadable") != std::string::npos;
  EXPECT_TRUE(backedUp);
}

// A pending restore is tried in place of the stored account. If its login is refused, the pending
// entry is dropped, the stored "u1" stays and no new account replaces it. The next attempt logs in
// as "u1" again. The second half shows the success path, where "u2" takes over the stored
// credentials.
TEST_F(BootPathTest, AFailedAccountRestoreKeepsTheStoredAccount) {
  Install();
  Consent();
  StoreCredentials("u1:secret-u1");
  GameServicesManager::PendingRestoreCredentials() = "u2:secret-u2";
  Reply("/login", 401, R"({"error":"unknown"})");
  LoadingSceneSystem* boot = Boot();
  Frames(5);
  EXPECT_EQ(boot->State(), Boot::CannotConnect);
  EXPECT_EQ(Credentials(), "u1:secret-u1");
  EXPECT_FALSE(GameServicesManager::PendingRestoreCredentials().has_value());
  Reply("/login", 200, testing::LoginReply("u1", 0));
  boot->ConnectAndLoadScene();
  Frames(3);
  EXPECT_NE(LastBodyOf("/login").find("secret-u1"), std::string::npos) << "the retry uses the old account";

  // A restore whose login succeeds replaces the stored credentials.
  GameServicesManager::PendingRestoreCredentials() = "u2:secret-u2";
  // The first boot object must be gone before the scene is loaded again, so that the second Boot()
  // returns a new instance.
  engine::Destroy(boot->gameObject());
  Frames(2);
  Reply("/login", 200, testing::LoginReply("u2", 0));
  Boot();
  Frames(5);
  EXPECT_EQ(Credentials(), "u2:secret-u2");
}

TEST(LoadingScenePercentage, ShowsAtMostOneDecimal) {
  const std::pair<float, const char*> cases[] = {{0.0f, "0 %"},      {0.25f, "25 %"}, {0.4321f, "43.2 %"},
                                                 {0.445f, "44.5 %"}, {1.0f, "100 %"}, {1.7f, "100 %"}};
  for (const auto& [fill, text] : cases) EXPECT_EQ(LoadingSceneSystem::PercentageText(fill), text) << fill;
}

}  // namespace
}  // namespace korvel

// The boot never locks a player out and never drops progress kept on the device: spoiled legacy
// saves, a damaged settings file, an account the server no longer knows, and a savegame the
// server never confirmed before the last exit.
#include <gtest/gtest.h>

#include <string>

#include "backend/stored_credentials.h"
#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "save/local_save.h"
#include "tests/boot/boot_test_support.h"

namespace korvel {
namespace {

using Boot = LoadingSceneSystem::BootState;

// The iron ore amount serves as a marker: each test gives its competing savegames different
// amounts and then reads which one was sent or played. Version 11 is the form the scripted server
// accepts.
engine::Json Save(int64_t ironOre, const char* saved, const char* planet = "Planet_02") {
  return {{"SavegameVersion", 11},
          {"PlanetScene", planet},
          {"PlanetStarted", "2026-12-20T00:00:00Z"},
          {"Saved", saved},
          {"Bases", {{"BASE_01_01", {{"BoughtBuildings", engine::Json::object()}}}}},
          {"Wallet", {{"Resources", {{"IronOre", ironOre}}}}}};
}

// Returns -1 both without a wallet and without an iron ore entry, so missing progress cannot pass
// for a real amount of 0.
int64_t IronOre() {
  if (!Savegame::Data.Wallet) return -1;
  auto it = Savegame::Data.Wallet->Resources.find(ResourceType::IronOre);
  return it == Savegame::Data.Wallet->Resources.end() ? -1 : it->second;
}

// Adds what the tests of kept progress share: a planet-counting KorvelSystem and a good content
// reply. A test then scripts the login, registration or upload it is about, prepares the device
// with Installed(), StoreCredentials() or KeepCopy(), and starts the boot. Device state has to be
// in place before the boot runs.
class KeptProgressBootTest : public testing::BootFixture {
 protected:
  void SetUp() override {
    BootFixture::SetUp();
    KorvelSystem::SetInstanceForTesting(&central_);
    Reply("/content/1", 200, testing::ContentReply());
  }

  // Install and consent given, so the boot goes straight to the server.
  void Installed() {
    Install();
    Consent();
  }
  // Puts a savegame on the device as an earlier session would have left it. acknowledged tells
  // whether the server had confirmed it. Without a written time the field keeps its default, the
  // "not known" case. A failed write ends this helper but not the calling test, because
  // ASSERT_TRUE returns from the current function.
  void KeepCopy(const std::string& userid, bool acknowledged, const engine::Json& save, const char* written = nullptr) {
    LocalSave copy;
    copy.userid = userid;
    copy.acknowledged = acknowledged;
    copy.text = save.dump(2);
    if (written != nullptr) copy.written = *engine::DateTime::ParseIso8601(written);
    ASSERT_TRUE(LocalSave::Write(copy));
  }
  bool SomeFileHolds(const std::string& text) const {
    // Compares whole contents and ignores names, so an untouched original and a renamed backup
    // both count, while a reformatted copy does not.
    for (const auto& [name, content] : platform_.dataFolder.files())
      if (content == text) return true;
    return false;
  }
  // Boots and runs 60 frames with stderr logging muted, since these tests provoke errors on
  // purpose. Logging is switched back on for whatever runs next.
  void Run() {
    Boot();
    engine::Log::SetStderrEnabled(false);
    Frames(60);
    engine::Log::SetStderrEnabled(true);
  }

  KorvelSystem central_;  // on no object: the loaded scene only counts as the planet
};

// ---- spoiled legacy saves ---------------------------------------------------------------------

struct LegacyCase {
  const char* name;
  std::string text;
};

// GoogleTest finds this overload through the type's namespace, so it must stay beside LegacyCase.
// Failures then show the case name instead of the struct's bytes.
void PrintTo(const LegacyCase& c, std::ostream* os) { *os << c.name; }

class SpoiledLegacySaveTest : public KeptProgressBootTest, public ::testing::WithParamInterface<LegacyCase> {};

// A legacy save the server refuses must cost the player neither the account nor the file. The
// scripted server answers 400 while the body holds "OldSavegame" and 200 once it does not. The
// boot may send the save once and register again without it, or leave it out from the start; both
// stay within the limit of two registrations.
TEST_P(SpoiledLegacySaveTest, RegistersWithoutItAndKeepsTheFile) {
  const LegacyCase& c = GetParam();
  Installed();
  platform_.dataFolder.WriteText(Savegame::SaveFileName, c.text);
  // The server refuses every savegame sent along, as it does for these forms.
  platform_.http.SetResponder([this](const engine::HttpRequest& r) -> std::optional<engine::HttpResult> {
    // This responder replaces the fixture's, so it has to count requests itself and answer
    // "/content/1" too; the replies_ table is not consulted here.
    ++calls_[PathOf(r.url)];
    if (PathOf(r.url) == "/register") {
      if (r.body.find("OldSavegame") != std::string::npos)
        return engine::FakeHttpClient::Finished(400, R"({"error":"savegame version is not 11"})");
      return engine::FakeHttpClient::Finished(200, testing::LoginReply("u1", 1));
    }
    if (PathOf(r.url) == "/content/1") return engine::FakeHttpClient::Finished(200, testing::ContentReply());
    return std::nullopt;
  });
  Run();
  EXPECT_TRUE(central_.IsPlanetLoaded()) << "never a lock-out";
  EXPECT_EQ(Credentials(), "u1:secret-u1");
  EXPECT_EQ(LastBodyOf("/register").find("OldSavegame"), std::string::npos);
  EXPECT_TRUE(SomeFileHolds(c.text)) << "the file is kept, in place or as a backup";
  // Kept aside, it is not sent again: one refused registration at most.
  EXPECT_LE(Calls("/register"), 2);
}

// Starts from a well-formed save and changes one member, so a failing case points at that member
// alone.
std::string SaveWith(const char* member, const engine::Json& value) {
  engine::Json save = Save(5, "2026-12-20T00:00:00Z");
  save[member] = value;
  return save.dump();
}

// The forms cover old versions, a missing version, JSON that is not an object, and times more than
// four years past the server's 2026-12-26. The texts are stored as strings because the test
// compares the kept file character by character.
const LegacyCase kLegacyCases[] = {
    {"Version10", SaveWith("SavegameVersion", 10)},
    {"Version9", R"({"SavegameVersion": 9, "Bases": {}})"},
    {"EmptyObject", "{}"},
    {"Null", "null"},
    {"SavedFarAhead", SaveWith("Saved", "2031-01-01T00:00:00Z")},
    {"PlanetStartedFarAhead", SaveWith("PlanetStarted", "2031-01-01T00:00:00Z")},
};

INSTANTIATE_TEST_SUITE_P(Forms, SpoiledLegacySaveTest, ::testing::ValuesIn(kLegacyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- damaged settings -----------------------------------------------------------------------------

TEST_F(KeptProgressBootTest, ADamagedSettingsFileKeepsTheAccount) {
  // The store found its file unreadable and started empty: no build version, no consent.
  platform_.settings.SetUnreadableFileKeptAside(true);
  // The credentials sit in secure storage and survive the loss of the settings file. On a plain
  // fresh install the boot drops them; here the unreadable-file flag tells it that an account may
  // exist, so the boot logs in.
  StoreCredentials("u1:secret-u1");
  Reply("/login", 200, testing::LoginReply("u1", 0, Save(40, "2026-12-26T05:00:00Z")));
  LoadingSceneSystem* boot = Boot();
  ASSERT_EQ(boot->State(), Boot::Consent) << "consent is asked again";
  ASSERT_NE(engine::EventSystem::Click(engine::GameObject::Find("Canvas/PrivacyDialog/AcceptButton")), nullptr);
  Frames(60);
  // A registration here would create a second account and leave the player's 40 iron ore behind on
  // the first.
  EXPECT_EQ(Calls("/register"), 0);
  EXPECT_EQ(Calls("/login"), 1);
  EXPECT_EQ(Credentials(), "u1:secret-u1");
  EXPECT_EQ(platform_.settings.GetString(LoadingSceneSystem::kBuildVersionKey), "1.2.3");
  EXPECT_TRUE(central_.IsPlanetLoaded());
  EXPECT_EQ(IronOre(), 40);
}

// ---- an account the server no longer knows -------------------------------------------------------

TEST_F(KeptProgressBootTest, ARefusedLoginRegistersAgainWithTheDevicesLastSave) {
  Installed();
  StoreCredentials("u1:secret-u1");
  // Two saves compete on the device: the kept copy with 900 iron ore and the legacy file with 3.
  // The different amounts show which one went into the registration.
  KeepCopy("u1", true, Save(900, "2026-12-26T05:00:00Z"));
  platform_.dataFolder.WriteText(Savegame::SaveFileName, Save(3, "2026-01-01T00:00:00Z").dump());
  // A 401 means the account is gone, unlike a 500 or 503, which leaves the boot at the connection
  // panel. It leads to one registration carrying the kept copy. The new "u2" credentials then
  // replace the stored ones, and the refused pair moves to kRefusedKey.
  Reply("/login", 401, R"({"error":"unknown user or wrong secret"})");
  Reply("/register", 200, testing::LoginReply("u2", 2, Save(900, "2026-12-26T05:00:00Z")));
  Run();
  EXPECT_EQ(Calls("/login"), 1) << "no login loop";
  EXPECT_EQ(Calls("/register"), 1);
  const engine::Json sent = engine::Json::parse(LastBodyOf("/register"));
  EXPECT_EQ(sent["OldSavegame"]["Wallet"]["Resources"]["IronOre"], 900) << "the device's copy, not the legacy file";
  EXPECT_EQ(Credentials(), "u2:secret-u2");
  EXPECT_EQ(platform_.secureStorage.Get(StoredCredentials::kRefusedKey), "u1:secret-u1");
  // Login type 2 otherwise moves the legacy file to the migration backup. It must stay here,
  // because the migrated progress came from the kept copy.
  EXPECT_TRUE(platform_.dataFolder.Exists(Savegame::SaveFileName)) << "the legacy file was not what was taken";
  EXPECT_TRUE(central_.IsPlanetLoaded());
  EXPECT_EQ(IronOre(), 900);
  ASSERT_TRUE(LocalSave::Read().has_value());
  EXPECT_EQ(LocalSave::Read()->userid, "u2");
  EXPECT_TRUE(LocalSave::Read()->acknowledged);
}

// With no credentials there is nothing to log in with, so the boot registers at once. The kept
// copy is sent along although it belongs to "u1" and the new account is "u2".
TEST_F(KeptProgressBootTest, LostCredentialsRegisterWithTheDevicesLastSave) {
  Installed();
  KeepCopy("u1", true, Save(321, "2026-12-26T05:00:00Z"));
  Reply("/register", 200, testing::LoginReply("u2", 2, Save(321, "2026-12-26T05:00:00Z")));
  Run();
  const engine::Json sent = engine::Json::parse(LastBodyOf("/register"));
  EXPECT_EQ(sent["OldSavegame"]["Wallet"]["Resources"]["IronOre"], 321);
  EXPECT_EQ(IronOre(), 321);
}

// ---- a savegame the server never confirmed --------------------------------------------------------

struct UnconfirmedCase {
  const char* name;
  long uploadStatus;  // 0: no reply at all
  // Compared with the server savegame's 05:00 when the upload brings no decision: 05:10 makes the
  // copy newer, 04:00 makes it older.
  const char* copySaved;
  const char* copyWritten;  // when the copy was kept (nullptr: not known)
  // 555 means the device's copy was played, 100 the server's savegame.
  int64_t playedIronOre;
  bool copyLeft;  // a copy is still on the device
  bool copyConfirmed;
  const char* playedSaved;  // the played save's time, from which time away counts (nullptr: not checked)
};

void PrintTo(const UnconfirmedCase& c, std::ostream* os) { *os << c.name; }

class UnconfirmedSaveTest : public KeptProgressBootTest, public ::testing::WithParamInterface<UnconfirmedCase> {};

// The login returns a savegame while the device holds an unconfirmed one, so the boot uploads its
// copy once and lets the answer choose. Status 200 plays the copy and confirms it. Status 409 or
// 400 plays the server's savegame and leaves no current copy. Without a reply, or with a 503, the
// later Saved time wins and the copy stays unconfirmed.
TEST_P(UnconfirmedSaveTest, IsUploadedOnceAndTheServersOrderDecides) {
  const UnconfirmedCase& c = GetParam();
  Installed();
  StoreCredentials("u1:secret-u1");
  KeepCopy("u1", false, Save(555, c.copySaved), c.copyWritten);
  Reply("/login", 200, testing::LoginReply("u1", 0, Save(100, "2026-12-26T05:00:00Z")));
  if (c.uploadStatus == 200) Reply("/save", 200, R"({"savedTS":"2026-12-26T05:19:00Z"})");
  if (c.uploadStatus != 0 && c.uploadStatus != 200) Reply("/save", c.uploadStatus, R"({"error":"no"})");
  Boot();
  engine::Log::SetStderrEnabled(false);
  // These frames bring the login through and send the upload before the clock jumps. That way the
  // time-out hits the unanswered upload and not the login.
  Frames(10);
  if (c.uploadStatus == 0) StepSeconds(LoadingSceneSystem::kLoginTimeoutSeconds + 1);
  Frames(60);
  engine::Log::SetStderrEnabled(true);
  EXPECT_EQ(Calls("/save"), 1);
  EXPECT_EQ(engine::Json::parse(LastBodyOf("/save"))["Wallet"]["Resources"]["IronOre"], 555);
  EXPECT_TRUE(central_.IsPlanetLoaded());
  EXPECT_EQ(IronOre(), c.playedIronOre);
  // An assertion that stops the test, because the check below dereferences the copy and may run
  // only when one exists.
  ASSERT_EQ(LocalSave::Read().has_value(), c.copyLeft);
  if (c.copyLeft) {
    EXPECT_EQ(LocalSave::Read()->acknowledged, c.copyConfirmed);
  }
  if (c.playedSaved != nullptr) {
    EXPECT_EQ(Savegame::Data.Saved, *engine::DateTime::ParseIso8601(c.playedSaved));
  }
}

// The first two cases differ only in the written time. Without one, Saved becomes the server's
// savedTS of 05:19; with one, it becomes the written 05:15, so the minutes since the copy was kept
// still count as time away.
const UnconfirmedCase kUnconfirmedCases[] = {
    {"StoredPlaysTheCopy", 200, "2026-12-26T05:10:00Z", nullptr, 555, true, true, "2026-12-26T05:19:00Z"},
    {"TimeAwayCountsFromWhenTheCopyWasKept", 200, "2026-12-26T05:10:00Z", "2026-12-26T05:15:00Z", 555, true, true,
     "2026-12-26T05:15:00Z"},
    {"ServerHoldsNewerPlaysTheServers", 409, "2026-12-26T04:00:00Z", nullptr, 100, false, false, nullptr},
    {"RefusedIsKeptAsBackup", 400, "2026-12-26T05:10:00Z", nullptr, 100, false, false, nullptr},
    {"NoReplyPlaysTheNewerCopy", 0, "2026-12-26T05:10:00Z", "2026-12-26T05:15:00Z", 555, true, false,
     "2026-12-26T05:15:00Z"},
    {"ServerErrorPlaysTheNewerServerSave", 503, "2026-12-26T04:00:00Z", nullptr, 100, true, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Replies, UnconfirmedSaveTest, ::testing::ValuesIn(kUnconfirmedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An upload needs a copy that is both unconfirmed and from the logged-in account. Each pass breaks
// one condition: "u1" is already confirmed, and "u9" is another account.
TEST_F(KeptProgressBootTest, AConfirmedCopyOrAnotherAccountsCopyIsNotUploaded) {
  for (const auto& [userid, acknowledged] : {std::pair{"u1", true}, std::pair{"u9", false}}) {
    SCOPED_TRACE(userid);
    Installed();
    StoreCredentials("u1:secret-u1");
    KeepCopy(userid, acknowledged, Save(555, "2026-12-26T05:10:00Z"));
    Reply("/login", 200, testing::LoginReply("u1", 0, Save(100, "2026-12-26T05:00:00Z")));
    // Counts carry over between passes of one test, so they are cleared to keep the exact
    // comparisons below valid.
    calls_.clear();
    LoadingSceneSystem* boot = Boot();
    Frames(5);
    EXPECT_EQ(Calls("/save"), 0);
    EXPECT_EQ(Calls("/content/1"), 1);
    // The boot removes its own object when it finishes, so the old pointer is used only if the
    // live instance is still the same one.
    if (LoadingSceneSystem* still = LoadingSceneSystem::Instance(); still == boot) engine::Destroy(boot->gameObject());
    Frames(2);
  }
}

}  // namespace
}  // namespace korvel

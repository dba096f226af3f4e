// The network manager against the real backend server on a loopback port, over real HTTP.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "backend/backend_client.h"
#include "backend/backend_settings.h"
#include "backend/network_manager.h"
#include "backend/stored_credentials.h"
#include "content/content_manager.h"
#include "core/testing/process_state.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/testing.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/game_services.h"
#include "engine/platform/identity_token.h"
#include "engine/platform/platform.h"
#include "save/local_save.h"
#include "save/savegame.h"
#include "server/config.h"
#include "server/server.h"
#include "server/store.h"
#include "server/time_util.h"

namespace korvel {
namespace {

// Given to both the server and the game settings, because the server checks the digest of a POST
// with its own salt. The last test changes one side and gets 403.
constexpr const char* kSalt = "E2eSalt-14char";
constexpr const char* kIdentityKey = "identity-key-for-backend-tests";

// Owns one fresh directory for the life of a test and removes it with everything in it.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the final name over the six X's, so it needs a writable buffer. If it fails,
    // path_ stays empty, SetUp stops the test and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-backend-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Each test gets its own server, database and network manager. Requests go through the real HTTP
// client, while the device, the secure storage and, unless a test swaps them, the game services
// are fakes.
class BackendEndToEndTest : public engine::testing::RuntimeFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    server::Config config;
    config.host = "127.0.0.1";
    // Port 0 lets the system choose a free one, so runs side by side don't collide. Start returns
    // the port in use, which goes into the base URL below; a result of 0 means it failed.
    config.port = 0;
    config.dbPath = folder_.path() + "/korvel.db";
    config.dataDir = std::string(KORVEL_SOURCE_DIR) + "/data";
    config.digestSalt = kSalt;
    config.identityKey = kIdentityKey;
    config.secretHashIterations = 1000;  // real, not slow
    config.workerThreads = 2;
    std::string error;
    const int port = server_.Start(config, &error);
    ASSERT_NE(port, 0) << error;
    dbPath_ = config.dbPath;

    platform_.device.values.deviceModel = "Test Phone";
    platform_.device.values.systemLanguage = "English";
    // Works on a copy of the fake services and replaces only the HTTP client.
    engine::Platform services = platform_.services();
    services.http = &http_;
    scoped_.emplace(services);

    // The reset runs before the settings, hooks and save dates below are put in place, so it can't
    // wipe them.
    testing::ResetProcessState();
    BackendSettings settings;
    settings.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    settings.digestSalt = kSalt;
    SetBackendSettings(settings);
    NetworkManager::services.isPlanetLoaded = [] { return true; };
    // A fixed creation date that the first test finds again in the save the server hands back.
    Savegame::Data.Created = *engine::DateTime::ParseIso8601("2026-12-01T10:00:00Z");
    Savegame::Data.PlanetStarted = Savegame::Data.Created;
    manager_ = engine::GameObject::Create("Network")->AddComponent<NetworkManager>();
  }

  // Undoes SetUp in reverse: the game's state goes while the platform is still installed, then the
  // platform, then the server.
  void TearDown() override {
    testing::ResetProcessState();
    scoped_.reset();
    server_.Stop();
  }

  // Pumps real completions until `done` holds; false after the bounded wait.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 15) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Waiting briefly keeps the loop from spinning. The condition is tested before the deadline,
      // so one that is met by the last Pump still counts as success.
      http_.WaitForCompletion(0.1);
      http_.Pump();
    }
    return true;
  }
  // A request sent from inside a completion raises the count before the next check, so a chain of
  // requests is followed to its end. The test with the fresh database relies on this.
  bool PumpUntilIdle() {
    return PumpUntil([] { return BackendClient::PendingCount() == 0; });
  }

  // Sends one operation and waits for its status (nullopt when it never called back).
  std::optional<int64_t> Await(const std::function<void(NetworkManager::Callback)>& send) {
    // Status 0 and nullopt are different answers: 0 means the callback ran although no reply
    // arrived, as it does for the save during the outage.
    std::optional<int64_t> status;
    send([&status](ResponseObject& r) { status = r.StatusCode; });
    PumpUntilIdle();
    return status;
  }

  // Members are destroyed in reverse order, so the platform scope goes before the clients it
  // points to, and the folder goes last, after the server that keeps its database there.
  TempFolder folder_;
  server::Server server_;
  std::string dbPath_;
  engine::FakePlatform platform_;
  engine::CurlHttpClient http_;
  std::optional<engine::ScopedPlatform> scoped_;
  NetworkManager* manager_ = nullptr;
};

// Walks one account through its whole life. Each step uses what the one before left: the
// registered credentials log in again, the save comes back in that login, and the message it
// brings is then claimed.
TEST_F(BackendEndToEndTest, RegisterLoginSaveLoadContentAndClaimAMessageOnce) {
  // Register.
  auto status = Await([&](auto cb) { manager_->Register(nullptr, "not collected", cb); });
  ASSERT_EQ(status, 200);
  ASSERT_NE(manager_->GetLoginResponse(), nullptr);
  // Copied because the later login replaces the response, while the old token, userid and secret
  // are still needed after that.
  const LoginUser registered = *manager_->GetLoginResponse()->user;
  EXPECT_EQ(manager_->GetLoginResponse()->loginType, LoginType::Registered);
  EXPECT_TRUE(registered.Savegame.is_null());
  // Credentials are kept as userid and secret joined by a colon and split at the first one, so an
  // id containing a colon would be cut in the wrong place.
  EXPECT_EQ(registered.userid.find(':'), std::string::npos);
  ASSERT_TRUE(NetworkManager::HasGameStartupTime());
  const engine::DateTime anchor = NetworkManager::ServerLoginTime();

  // Save: the server's stored time comes back into the savegame.
  Savegame::Data.PlanetScene = "Planet_01";
  status = Await([&](auto cb) { manager_->Save(cb, 0); });
  ASSERT_EQ(status, 200);
  EXPECT_GT(Savegame::Data.Saved, engine::DateTime());

  // A message for this player, then a fresh login that carries it and the stored save.
  {
    std::string error;
    // Opens the running server's own database file a second time to plant the message. The block
    // closes this store again before the next login.
    auto store = server::OpenSqliteStore(dbPath_, 1, &error);
    ASSERT_NE(store, nullptr) << error;
    server::MessageRecord message{"welcome", "Hello", R"([{"Resource":"Premium","Value":50}])"};
    ASSERT_TRUE(store->AddMessage(registered.userid, message, server::SystemNowMillis()));
  }
  status = Await([&](auto cb) { manager_->Login(registered.userid, registered.secret, cb); });
  ASSERT_EQ(status, 200);
  const LoginUser& user = *manager_->GetLoginResponse()->user;
  EXPECT_NE(user.sessiontoken, registered.sessiontoken);
  Savegame::SavegameData stored;
  ASSERT_TRUE(Savegame::ParseJson(user.Savegame, stored));
  // Compares a date that went through the upload, the database and the login reply, so the save
  // was really stored and not just accepted.
  EXPECT_EQ(stored.Created, Savegame::Data.Created);
  ASSERT_TRUE(user.serverMessages.has_value());
  ASSERT_TRUE(user.serverMessages->contains("welcome"));
  EXPECT_EQ(user.serverMessages->at("welcome").Items->at(0).Value, 50);
  // A second login in the same run must not move the startup time taken from the first.
  EXPECT_EQ(NetworkManager::ServerLoginTime(), anchor);

  // Content of the packed set, each text as a string member.
  status = Await([&](auto cb) { manager_->LoadContent("1", cb); });
  ASSERT_EQ(status, 200);
  ASSERT_NE(manager_->GetLoadedContent(), nullptr);
  EXPECT_TRUE(manager_->GetLoadedContent()->contains("buildings"));
  EXPECT_TRUE(manager_->ContentHasLoadedOkay());
  // The hook is checked before it is called. It must return the same pointer the manager holds,
  // not a copy of the content.
  ASSERT_TRUE(ContentManager::services.loadedContent);
  EXPECT_EQ(ContentManager::services.loadedContent(), manager_->GetLoadedContent());

  // The first claim is granted, the second refused.
  EXPECT_EQ(Await([&](auto cb) { manager_->ClaimMessage("welcome", cb); }), 200);
  // After the accepted claim the message is gone from the login data on the game's side too; the
  // 409 that follows is the server's own refusal.
  EXPECT_FALSE(manager_->GetLoginResponse()->user->serverMessages->contains("welcome"));
  EXPECT_EQ(Await([&](auto cb) { manager_->ClaimMessage("welcome", cb); }), 409);
}

// Three bad tokens come first and must leave the account unlinked; a valid one for the same id
// then links it. The order also shows that earlier refusals don't block a later success.
TEST_F(BackendEndToEndTest, GameServicesIdsAreLinkedOnlyWithAValidIdentityToken) {
  ASSERT_EQ(Await([&](auto cb) { manager_->Register(nullptr, "not collected", cb); }), 200);
  // Token expiry is counted in seconds while the server's clock gives milliseconds. now + 600 is
  // thus ten minutes ahead, and now - 5 has already passed.
  const int64_t now = server::SystemNowMillis() / 1000;
  platform_.gameServices.player = engine::GameServicesPlayer{"gp-42", "Player"};
  auto pair = engine::MakeIdentityKeyPair();
  ASSERT_TRUE(pair.has_value());
  // The game services offer only the public key. The private one stays in the test, which signs
  // the tokens with it.
  platform_.gameServices.key = pair->publicKey;

  struct Case {
    const char* name;
    std::string token;
  };
  const std::string valid = engine::IssueSignedIdentityToken("gp-42", now + 600, pair->privateKey);
  std::string tampered = valid;
  // Replaces one character near the end with a different one: an A becomes B, anything else
  // becomes A. The changed token therefore can't equal the valid one.
  tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';
  engine::Log::SetStderrEnabled(false);
  for (const Case& c : {Case{"tampered", tampered},
                        Case{"expired", engine::IssueSignedIdentityToken("gp-42", now - 5, pair->privateKey)},
                        Case{"shared key of another server", engine::IssueIdentityToken("gp-42", now + 600, "k2")}}) {
    SCOPED_TRACE(c.name);
    platform_.gameServices.token = c.token;
    bool calledBack = false;
    manager_->ConnectGP("gp-42", [&](const ConnectGPResponeDTO&) { calledBack = true; });
    ASSERT_TRUE(PumpUntilIdle());
    // A refused ConnectGP doesn't call back, so the test waits until nothing is pending and checks
    // a flag. ResetGP does report its status, which shows the 403 for the same token.
    EXPECT_FALSE(calledBack);
    EXPECT_EQ(Await([&](auto cb) { manager_->ResetGP("gp-42", cb); }), 403);
    EXPECT_EQ(manager_->GetLoginResponse()->user->GPID, "");
  }
  engine::Log::SetStderrEnabled(true);

  platform_.gameServices.token = valid;
  std::optional<ConnectGPResponeDTO> reply;
  manager_->ConnectGP("gp-42", [&](const ConnectGPResponeDTO& r) { reply = r; });
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->Status, ConnectGPStatus::OkNew);
  EXPECT_EQ(manager_->GetLoginResponse()->user->GPID, "gp-42");
}

// The game's own local game-services layer on two installs of one player, and a third party
// that knows the player's id and the older clients' shared key.
TEST_F(BackendEndToEndTest, ASecondDeviceOfThePlayerRestoresItsAccountAndNoOneElseCan) {
  engine::DiskDataFolder playerFolder(std::filesystem::path(folder_.path()) / "player");
  // The game's own local layer takes the place of the fake. It keeps its data in playerFolder,
  // which the second install below opens again.
  engine::LocalGameServices device(playerFolder, {});
  engine::Platform services = platform_.services();
  services.http = &http_;
  services.gameServices = &device;
  scoped_.reset();
  scoped_.emplace(services);
  device.SignIn();
  device.Update();
  const std::string gpid = device.player().id;

  // Clears the old reply first, so that a refused connect, which never calls back, leaves it empty
  // instead of showing the previous answer.
  auto connect = [&](std::optional<ConnectGPResponeDTO>& reply) {
    reply.reset();
    manager_->ConnectGP(gpid, [&](const ConnectGPResponeDTO& r) { reply = r; });
    return PumpUntilIdle();
  };
  ASSERT_EQ(Await([&](auto cb) { manager_->Register(nullptr, "not collected", cb); }), 200);
  // Kept by value, as the two registrations that follow replace the login response.
  const std::string owner = manager_->GetLoginResponse()->user->userid;
  std::optional<ConnectGPResponeDTO> reply;
  ASSERT_TRUE(connect(reply));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->Status, ConnectGPStatus::OkNew);

  // Someone else's account: a token for the player's id minted with the shipped key.
  ASSERT_EQ(Await([&](auto cb) { manager_->Register(nullptr, "not collected", cb); }), 200);
  // Back to the fake services, where the test can choose id, token and key freely. The token names
  // the right id, has ten minutes left and is signed with the key the server was started with, but
  // no public key goes with it.
  services.gameServices = &platform_.gameServices;
  scoped_.reset();
  scoped_.emplace(services);
  platform_.gameServices.player = engine::GameServicesPlayer{gpid, "Player"};
  platform_.gameServices.token = engine::IssueIdentityToken(gpid, server::SystemNowMillis() / 1000 + 600, kIdentityKey);
  platform_.gameServices.key.clear();
  engine::Log::SetStderrEnabled(false);
  ASSERT_TRUE(connect(reply));
  EXPECT_FALSE(reply.has_value()) << "refused: no credentials handed out";
  EXPECT_EQ(Await([&](auto cb) { manager_->ResetGP(gpid, cb); }), 403);
  engine::Log::SetStderrEnabled(true);

  // The player's second install (its game-services record and key came along) gets the
  // first account's credentials, and they log in.
  ASSERT_EQ(Await([&](auto cb) { manager_->Register(nullptr, "not collected", cb); }), 200);
  // A second object on the same folder plays the other device. The account just registered is a
  // third one, so the id is already linked elsewhere and the answer is Conflict, not OkNew.
  engine::LocalGameServices secondDevice(playerFolder, {});
  services.gameServices = &secondDevice;
  scoped_.reset();
  scoped_.emplace(services);
  secondDevice.SignIn();
  secondDevice.Update();
  ASSERT_TRUE(connect(reply));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->Status, ConnectGPStatus::Conflict);
  // The credentials come as userid, colon, secret: "user-1:secret-1" would split into user-1 and
  // secret-1. Only the first colon separates, so one inside the secret would do no harm.
  const size_t colon = reply->ConflictCreds.find(':');
  ASSERT_NE(colon, std::string::npos);
  EXPECT_EQ(reply->ConflictCreds.substr(0, colon), owner);
  EXPECT_EQ(Await([&](auto cb) { manager_->Login(owner, reply->ConflictCreds.substr(colon + 1), cb); }), 200);
  EXPECT_EQ(manager_->GetLoginResponse()->user->GPID, gpid);
}

// The server's database made afresh while the game runs, then the server down for an upload and
// up again: the session's progress reaches the server each time, through the real server's checks.
TEST_F(BackendEndToEndTest, ProgressSurvivesAFreshServerDatabaseAndAnOutage) {
  // The test reads the device's copy of the save back through LocalSave, so the save code needs a
  // data folder.
  Savegame::services.dataFolder = &platform_.dataFolder;
  // Stops the server and starts another on the given database. A new path means an empty database,
  // a known one brings its accounts back. The port may change, so the base URL is set again; the
  // salt stays the same.
  auto restart = [&](const std::string& db) {
    server_.Stop();
    server::Config config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.dbPath = db;
    config.dataDir = std::string(KORVEL_SOURCE_DIR) + "/data";
    config.digestSalt = kSalt;
    config.identityKey = kIdentityKey;
    config.secretHashIterations = 1000;
    config.workerThreads = 2;
    std::string error;
    const int port = server_.Start(config, &error);
    ASSERT_NE(port, 0) << error;
    BackendSettings settings = CurrentBackendSettings();
    settings.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    SetBackendSettings(settings);
  };
  ASSERT_EQ(Await([&](auto cb) { manager_->Register(nullptr, "not collected", cb); }), 200);
  const LoginUser first = *manager_->GetLoginResponse()->user;
  // Puts the credentials where the manager looks for them, in the joined form, so that the
  // replacement further down has a pair to set aside.
  platform_.secureStorage.Set(NetworkManager::kCredentialsKey, first.userid + ":" + first.secret);
  Savegame::Data.PlanetScene = "Planet_01";
  Savegame::Data.Progress = std::make_shared<Savegame::ProgressData>();
  // The count marks each stage: 5 for the first database, 6 for the fresh one, 7 for the outage.
  // The value read at the end tells which upload arrived.
  Savegame::Data.Progress->UFOsCaught = 5;
  ASSERT_EQ(Await([&](auto cb) { manager_->Save(cb, 0); }), 200);
  ASSERT_TRUE(LocalSave::Read().has_value());
  EXPECT_TRUE(LocalSave::Read()->acknowledged);

  // A fresh database: the session and the account are unknown; the upload still gets through.
  restart(folder_.path() + "/fresh.db");
  Savegame::Data.Progress->UFOsCaught = 6;
  engine::Log::SetStderrEnabled(false);
  // One call to Save covers the whole recovery. The fresh database knows no such session, the
  // manager ends up with a new account, and the 200 belongs to the save that finally got through.
  EXPECT_EQ(Await([&](auto cb) { manager_->Save(cb, 0); }), 200);
  engine::Log::SetStderrEnabled(true);
  const LoginUser second = *manager_->GetLoginResponse()->user;
  EXPECT_NE(second.userid, first.userid);
  // The new pair takes over the normal key, while the refused one is kept under its own key and
  // not lost.
  EXPECT_EQ(platform_.secureStorage.Get(NetworkManager::kCredentialsKey), second.userid + ":" + second.secret);
  EXPECT_EQ(platform_.secureStorage.Get(StoredCredentials::kRefusedKey), first.userid + ":" + first.secret);

  // Down for an upload: kept on the device, unconfirmed; up again: the copy goes to the server.
  server_.Stop();
  Savegame::Data.Progress->UFOsCaught = 7;
  engine::Log::SetStderrEnabled(false);
  EXPECT_EQ(Await([&](auto cb) { manager_->Save(cb, 0); }), 0);
  engine::Log::SetStderrEnabled(true);
  std::optional<LocalSave> copy = LocalSave::Read();
  ASSERT_TRUE(copy.has_value());
  EXPECT_FALSE(copy->acknowledged);
  // The same file as before the outage, so the second account still exists and can log in.
  restart(folder_.path() + "/fresh.db");
  // With the progress in memory wiped, the 7 checked below can come only from the copy on the
  // device.
  Savegame::Data = Savegame::SavegameData();  // a new start of the game
  ASSERT_EQ(Await([&](auto cb) { manager_->Login(second.userid, second.secret, cb); }), 200);
  ASSERT_EQ(Await([&](auto cb) { manager_->UploadLocalSave(copy->text, cb); }), 200);
  EXPECT_TRUE(LocalSave::Read()->acknowledged);
  // Logs in once more because the login reply is how the stored save is read back from the server.
  ASSERT_EQ(Await([&](auto cb) { manager_->Login(second.userid, second.secret, cb); }), 200);
  Savegame::SavegameData stored;
  ASSERT_TRUE(Savegame::ParseJson(manager_->GetLoginResponse()->user->Savegame, stored));
  ASSERT_NE(stored.Progress, nullptr);
  EXPECT_EQ(stored.Progress->UFOsCaught, 7);
  // Sent again, the older copy is refused by the server's order.
  copy->text = Savegame::Serialize([&] {
    // The same save, dated one minute before the stored one; nothing else differs, so the 409
    // comes from the date alone.
    Savegame::SavegameData older = stored;
    older.Saved = older.Saved - engine::TimeSpan::FromSeconds(60);
    return older;
  }());
  engine::Log::SetStderrEnabled(false);
  EXPECT_EQ(Await([&](auto cb) { manager_->UploadLocalSave(copy->text, cb); }), 409);
  engine::Log::SetStderrEnabled(true);
}

// Registers while the salts still agree, so a valid session exists and the 403 is due to the
// digest. Only the game's salt changes; the server keeps the one it was started with.
TEST_F(BackendEndToEndTest, APostSignedWithAnotherSaltIsRefused) {
  ASSERT_EQ(Await([&](auto cb) { manager_->Register(nullptr, "not collected", cb); }), 200);
  BackendSettings settings = CurrentBackendSettings();
  settings.digestSalt = "OtherSalt-14ch";
  SetBackendSettings(settings);
  engine::Log::SetStderrEnabled(false);
  EXPECT_EQ(Await([&](auto cb) { manager_->Save(cb, 0); }), 403);
  engine::Log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace korvel

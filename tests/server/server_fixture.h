#pragma once
// A backend server on a loopback port with its own database, data folder and manual clock,
// and a client that sends requests the way the game does.

#include "server/client.h"
#include "server/config.h"
#include "server/server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>

namespace korvel::server::testing {

using Json = nlohmann::ordered_json;

inline constexpr const char* kTestSalt = "TestSalt-14chr";
inline constexpr const char* kTestIdentityKey = "identity-key-for-tests";

// A fresh folder under the system temp folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& relative, const std::string& text) const;

 private:
  std::string path_;
};

// Every row of every table, in a stable order, so a test can tell "nothing changed".
std::string DatabaseFingerprint(const std::string& dbPath);

// One value of the first row of a query on the database (tests read what was stored).
std::string QueryText(const std::string& dbPath, const std::string& sql);

// A savegame text in the game's indented form.
std::string MakeSavegame(const std::string& planetStarted, const std::string& saved, int buildings = 3,
                         const std::string& planet = "Planet_01");

// The copy the server keeps of an uploaded savegame text: the same, with "Saved" set to the time
// of the upload's reply (`savedTS`).
Json StoredCopy(const std::string& uploaded, const std::string& replyBody);

// A logged-in account as the game keeps it.
struct Account {
  std::string userid, secret, token;
};

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Restart-free: changes before Start() take effect; tests that need other settings set
  // them in their body and call StartServer().
  void StartServer();

  // Headers in the game's order: Content-Type, korvelenv, storeenv, [saveerrorcount,]
  // [userhandle,] [sessiontoken,] [digest].
  static HeaderList PostHeaders(const std::string& body, const std::string& userhandle, const std::string& token,
                                const std::string& salt = kTestSalt);
  static HeaderList GetHeaders(const std::string& userhandle, const std::string& token,
                               const std::string& language = "");

  ClientReply Post(const std::string& path, const std::string& body, const Account* who);
  ClientReply Get(const std::string& path, const Account* who);

  Account Register(
      const std::string& body = "{\"Referrer\":\"not collected\",\"Device\":\"Desktop\",\"Language\":\"English\"}");
  ClientReply Login(const std::string& userid, const std::string& secret);
  // Logs in and returns the account with its new session token.
  Account LoginAccount(const std::string& userid, const std::string& secret);
  void MakeDebugUser(const std::string& userid);

  std::string DbPath() const { return dir_.File("korvel.db"); }
  void AdvanceSeconds(int64_t s) { now_ += s * 1000; }
  int64_t NowMillis() const { return now_; }

  TempDir dir_;
  Config config_;
  Server server_;
  std::unique_ptr<Client> client_;
  std::atomic<int64_t> now_{1'798'262'307'123};  // 2026-12-26T05:18:27.123Z
};

}  // namespace korvel::server::testing

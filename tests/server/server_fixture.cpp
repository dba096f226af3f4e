#include "tests/server/server_fixture.h"

#include "server/protocol.h"
#include "server/store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel::server::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvel-server-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

namespace {

struct Db {
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
  }
  ~Db() { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

}  // namespace

std::string DatabaseFingerprint(const std::string& dbPath) {
  Db d(dbPath);
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(d.db,
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  std::ostringstream out;
  for (const std::string& t : tables) {
    out << "[" << t << "]\n";
    std::string sql = "SELECT * FROM \"" + t + "\" ORDER BY rowid";
    sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* v = sqlite3_column_text(st, c);
        out << (v ? reinterpret_cast<const char*>(v) : "NULL") << "|";
      }
      out << "\n";
    }
    sqlite3_finalize(st);
  }
  return out.str();
}

std::string QueryText(const std::string& dbPath, const std::string& sql) {
  Db d(dbPath);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return "<bad query>";
  std::string out = "<no row>";
  if (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* v = sqlite3_column_text(st, 0);
    out = v ? reinterpret_cast<const char*>(v) : "NULL";
  }
  sqlite3_finalize(st);
  return out;
}

Json StoredCopy(const std::string& uploaded, const std::string& replyBody) {
  Json stored = Json::parse(uploaded);
  stored["Saved"] = Json::parse(replyBody)["savedTS"];
  return stored;
}

std::string MakeSavegame(const std::string& planetStarted, const std::string& saved, int buildings,
                         const std::string& planet) {
  Json save = Json::object();
  save["SavegameVersion"] = 11;
  save["Loaded"] = "0001-01-01T00:00:00";
  save["Saved"] = saved;
  save["Created"] = "2026-12-01T10:00:00Z";
  save["PlanetStarted"] = planetStarted;
  save["PlanetScene"] = planet;
  Json town = Json::object();
  Json bought = Json::object();
  for (int i = 0; i < buildings; ++i) {
    Json rec = Json::object();
    rec["ProductionT1"] = Json{{"ProductionTimer", 0.5 + i}};
    rec["ActiveRecipe"] = "IronBar";
    rec["SavegameIndex"] = i;
    bought[std::to_string(i)] = rec;
  }
  town["BoughtBuildings"] = Json{{"IronMine", bought}};
  save["Bases"] = Json{{"BASE_01", town}};
  save["Wallet"] = Json{{"Resources", Json{{"SteelBar", 0}, {"IronOre", 20}, {"Premium", 5}}}};
  return save.dump(2);
}

void ServerFixture::SetUp() {
  config_ = Config{};
  config_.host = "127.0.0.1";
  config_.port = 0;
  config_.dbPath = DbPath();
  config_.dataDir = dir_.File("data");
  config_.digestSalt = kTestSalt;
  config_.identityKey = kTestIdentityKey;
  // Secrets are long random values; the hash cost only has to be real, not slow, in tests.
  config_.secretHashIterations = 1000;
  config_.workerThreads = 4;
  config_.clock = [this] { return now_.load(); };
}

void ServerFixture::StartServer() {
  std::string error;
  int port = server_.Start(config_, &error);
  ASSERT_NE(port, 0) << error;
  client_ = std::make_unique<Client>("127.0.0.1", port, server_.tls(), 10);
}

void ServerFixture::TearDown() {
  client_.reset();
  server_.Stop();
}

HeaderList ServerFixture::PostHeaders(const std::string& body, const std::string& userhandle, const std::string& token,
                                      const std::string& salt) {
  HeaderList h = {{"Content-Type", "application/json"},
                  {"korvelenv", "Development"},
                  {"storeenv", "Store"},
                  {"saveerrorcount", "0"}};
  if (!userhandle.empty()) h.emplace_back("userhandle", userhandle);
  if (!token.empty()) h.emplace_back("sessiontoken", token);
  h.emplace_back("digest", PayloadDigest(body, salt));
  return h;
}

HeaderList ServerFixture::GetHeaders(const std::string& userhandle, const std::string& token,
                                     const std::string& language) {
  HeaderList h = {{"Content-Type", "application/json"}, {"korvelenv", "Development"}, {"storeenv", "Store"}};
  if (!userhandle.empty()) h.emplace_back("userhandle", userhandle);
  if (!token.empty()) h.emplace_back("sessiontoken", token);
  if (!language.empty()) h.emplace_back("language", language);
  return h;
}

ClientReply ServerFixture::Post(const std::string& path, const std::string& body, const Account* who) {
  return client_->Post(path, PostHeaders(body, who ? who->userid : "", who ? who->token : ""), body);
}

ClientReply ServerFixture::Get(const std::string& path, const Account* who) {
  return client_->Get(path, GetHeaders(who ? who->userid : "", who ? who->token : ""));
}

Account ServerFixture::Register(const std::string& body) {
  ClientReply r = Post("/register", body, nullptr);
  EXPECT_EQ(r.status, 200) << r.body << r.error;
  Json j = Json::parse(r.body, nullptr, false);
  if (j.is_discarded() || !j.contains("user")) return {};
  const Json& u = j["user"];
  return {u.value("userid", ""), u.value("secret", ""), u.value("sessiontoken", "")};
}

ClientReply ServerFixture::Login(const std::string& userid, const std::string& secret) {
  std::string body = Json{{"secret", secret}}.dump();
  return client_->Post("/login", PostHeaders(body, userid, ""), body);
}

Account ServerFixture::LoginAccount(const std::string& userid, const std::string& secret) {
  ClientReply r = Login(userid, secret);
  EXPECT_EQ(r.status, 200) << r.body;
  Json j = Json::parse(r.body, nullptr, false);
  if (j.is_discarded()) return {};
  return {userid, secret, j["user"].value("sessiontoken", "")};
}

void ServerFixture::MakeDebugUser(const std::string& userid) {
  std::string error;
  auto store = OpenSqliteStore(DbPath(), 1, &error);
  ASSERT_TRUE(store) << error;
  ASSERT_TRUE(store->SetDebug(userid, true));
}

}  // namespace korvel::server::testing

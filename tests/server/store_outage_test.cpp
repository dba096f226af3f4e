// A store that fails answers 503 with a Retry-After hint, never the 401 of an unknown account
// or an ended session: through the handlers with a store that fails on demand, and through the
// running server on SQLite and on PostgreSQL (behind a relay that can be cut).
#include "tests/server/server_fixture.h"

#include "server/api.h"
#include "server/protocol.h"
#include "server/store.h"

#include <boost/asio.hpp>
#include <pqxx/pqxx>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace korvel::server::testing {
namespace {

// Every call goes to the real store unless its name is in `failing`; then it reports what a
// store that lost its database reports.
class FailingStore final : public Store {
 public:
  explicit FailingStore(Store& real) : real_(real) {}
  std::set<std::string> failing;

  bool CreateUser(const UserRecord& u, std::string_view t, UnixMillis now,
                  const std::optional<SaveRecord>& first) override {
    return !Fails("CreateUser") && real_.CreateUser(u, t, now, first);
  }
  Lookup<UserRecord> FindUser(std::string_view id) override {
    return Fails("FindUser") ? Lookup<UserRecord>::Failure() : real_.FindUser(id);
  }
  bool SetDebug(std::string_view user, bool debug) override { return real_.SetDebug(user, debug); }
  bool AddSession(std::string_view user, std::string_view t, UnixMillis now, UnixMillis expired, int max) override {
    return !Fails("AddSession") && real_.AddSession(user, t, now, expired, max);
  }
  Lookup<std::vector<SessionRecord>> Sessions(std::string_view user) override {
    return Fails("Sessions") ? Lookup<std::vector<SessionRecord>>::Failure() : real_.Sessions(user);
  }
  bool TouchSession(int64_t id, UnixMillis now) override { return real_.TouchSession(id, now); }
  bool RotateSecret(std::string_view user, std::string_view hash) override { return real_.RotateSecret(user, hash); }
  bool AddCredential(std::string_view user, std::string_view hash, UnixMillis now, int keep) override {
    return real_.AddCredential(user, hash, now, keep);
  }
  Lookup<std::vector<std::string>> CredentialHashes(std::string_view user) override {
    return Fails("CredentialHashes") ? Lookup<std::vector<std::string>>::Failure() : real_.CredentialHashes(user);
  }
  SaveOutcome AddSave(std::string_view user, const SaveRecord& save, bool force, int keep) override {
    return Fails("AddSave") ? SaveOutcome::Failed : real_.AddSave(user, save, force, keep);
  }
  Lookup<SaveRecord> NewestSave(std::string_view user) override {
    return Fails("NewestSave") ? Lookup<SaveRecord>::Failure() : real_.NewestSave(user);
  }
  int CountSaves(std::string_view user) override { return real_.CountSaves(user); }
  bool AddMessage(std::string_view user, const MessageRecord& m, UnixMillis now) override {
    return real_.AddMessage(user, m, now);
  }
  std::vector<MessageRecord> OpenMessages(std::string_view user) override { return real_.OpenMessages(user); }
  ClaimOutcome ClaimMessage(std::string_view user, std::string_view mid, UnixMillis now) override {
    return Fails("ClaimMessage") ? ClaimOutcome::Failed : real_.ClaimMessage(user, mid, now);
  }
  GpLinkResult LinkGpid(std::string_view user, std::string_view gpid) override { return real_.LinkGpid(user, gpid); }
  bool MoveGpid(std::string_view user, std::string_view gpid) override { return real_.MoveGpid(user, gpid); }
  std::optional<std::string> GpidKey(std::string_view gpid) override { return real_.GpidKey(gpid); }
  bool SetGpidKey(std::string_view gpid, std::string_view key, UnixMillis now) override {
    return real_.SetGpidKey(gpid, key, now);
  }
  bool AddAnalytics(std::string_view user, std::string_view type, std::string_view data, UnixMillis now, int keep,
                    UnixMillis expired) override {
    return !Fails("AddAnalytics") && real_.AddAnalytics(user, type, data, now, keep, expired);
  }
  bool AddBucketEntry(std::string_view user, std::string_view kind, std::string_view body, UnixMillis now,
                      int keep) override {
    return real_.AddBucketEntry(user, kind, body, now, keep);
  }

 private:
  bool Fails(const char* name) const { return failing.count(name) > 0; }
  Store& real_;
};

std::string RetryAfter(const ClientReply& r) {
  for (const auto& [name, value] : r.headers)
    if (name == "Retry-After" || name == "retry-after") return value;
  return "";
}

class StoreOutage : public ServerFixture {
 protected:
  ApiResponse Call(Api& api, const std::string& method, const std::string& path, const std::string& body,
                   const Account* who) {
    ApiRequest req;
    req.method = method;
    req.path = path;
    req.body = body;
    req.peerAddress = "127.0.0.1";
    const std::string handle = who ? who->userid : "", token = who ? who->token : "";
    for (auto& h : method == "POST" ? PostHeaders(body, handle, token) : GetHeaders(handle, token))
      req.headers.push_back(h);
    return api.Handle(req);
  }
};

TEST_F(StoreOutage, EveryOperationWhoseStoreFailsIsUnavailableNotRefused) {
  std::string error;
  auto real = OpenSqliteStore(DbPath(), 2, &error);
  ASSERT_TRUE(real) << error;
  FailingStore store(*real);
  Api api(config_, store);

  auto registered = Json::parse(Call(api, "POST", "/register", "{}", nullptr).body);
  Account a{registered["user"]["userid"], registered["user"]["secret"], registered["user"]["sessiontoken"]};
  const std::string save = MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00");
  ASSERT_EQ(Call(api, "POST", "/save", save, &a).status, 200);
  ASSERT_TRUE(real->AddMessage(a.userid, {"m1", "hi", ""}, 1));
  const std::string login = Json{{"secret", a.secret}}.dump();
  const std::string wrongSecret = Json{{"secret", "not-it"}}.dump();
  const std::string analytics = R"({"analytics":{"data":{},"eventtype":"e"}})";

  const Account handleOnly{a.userid, "", ""};  // how a login is sent
  struct Case {
    const char* failing;
    std::string method, path, body;
    const Account* who;
    int healthyStatus;  // the same request while the store works
  } cases[] = {
      {"FindUser", "POST", "/login", login, &handleOnly, 200},
      {"FindUser", "POST", "/save", save, &a, 200},
      {"FindUser", "GET", "/time", "", &a, 200},
      {"Sessions", "POST", "/save", save, &a, 200},
      // The device secrets could not be read, so a wrong first secret proves nothing yet.
      {"CredentialHashes", "POST", "/login", wrongSecret, &handleOnly, 401},
      // A login reply without the stored savegame would start the game over the player's one.
      {"NewestSave", "POST", "/login", login, &handleOnly, 200},
      {"AddSession", "POST", "/login", login, &handleOnly, 200},
      {"AddSave", "POST", "/save", save, &a, 200},
      {"CreateUser", "POST", "/register", "{}", nullptr, 200},
      {"ClaimMessage", "POST", "/claimmessage", R"({"mid":"m1"})", &a, 200},
      {"AddAnalytics", "POST", "/analytics", analytics, &a, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + " " + c.path);
    store.failing = {c.failing};
    ApiResponse r = Call(api, c.method, c.path, c.body, c.who);
    EXPECT_EQ(r.status, status::kServiceUnavailable) << r.body;
    EXPECT_EQ(r.body, R"({"error":"store unavailable"})");
    EXPECT_GT(r.retryAfterSeconds, 0);
    store.failing.clear();
    ApiResponse healthy = Call(api, c.method, c.path, c.body, c.who);
    EXPECT_EQ(healthy.status, c.healthyStatus) << healthy.body;
    EXPECT_EQ(healthy.retryAfterSeconds, 0);
  }

  // Only a real miss is a refusal.
  Account unknown{"0123456789abcdef0123456789abcdef", "", ""};
  ApiResponse r = Call(api, "POST", "/login", login, &unknown);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.body, R"({"error":"unknown user or wrong secret"})");
  Account ended = a;
  ended.token = std::string(64, 'f');
  EXPECT_EQ(Call(api, "POST", "/save", save, &ended).status, 401);
}

// The table a store reads from is gone while the server runs, as after a damaged or
// half-restored database: what needs it answers 503, and all is well once it is back.
TEST_F(StoreOutage, ASqliteStoreThatCannotReadAnswersUnavailableUntilItCanAgain) {
  StartServer();
  Account a = Register();
  const std::string save = MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00");
  ASSERT_EQ(Post("/save", save, &a).status, 200);

  auto exec = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  exec("ALTER TABLE users RENAME TO users_away");
  for (const ClientReply& r : {Post("/save", save, &a), Login(a.userid, a.secret)}) {
    EXPECT_EQ(r.status, 503) << r.body;
    EXPECT_EQ(RetryAfter(r), "30");
  }
  exec("ALTER TABLE users_away RENAME TO users");
  const ClientReply stored = Post("/save", save, &a);
  EXPECT_EQ(stored.status, 200);
  ClientReply login = Login(a.userid, a.secret);
  ASSERT_EQ(login.status, 200) << login.body;
  EXPECT_EQ(Json::parse(login.body)["user"]["Savegame"], StoredCopy(save, stored.body));
  EXPECT_EQ(RetryAfter(login), "");
}

// Relays TCP connections to a target; Cut() closes them all and refuses new ones, as a
// database host that went away, and Restore() listens again on the same port.
class Relay {
 public:
  Relay(std::string host, int port) : target_(boost::asio::ip::make_address(host), static_cast<uint16_t>(port)) {
    Listen(0);
    port_ = acceptor_->local_endpoint().port();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~Relay() {
    Run([this] { CloseAll(); });
    work_.reset();
    io_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  void Cut() {
    Run([this] { CloseAll(); });
  }
  void Restore() {
    Run([this] { Listen(port_); });
  }

 private:
  using tcp = boost::asio::ip::tcp;
  struct Pair {
    tcp::socket client, server;
    std::array<char, 16384> up{}, down{};
    explicit Pair(boost::asio::io_context& io) : client(io), server(io) {}
  };

  // Runs f on the relay's thread and waits for it.
  void Run(std::function<void()> f) {
    std::promise<void> done;
    boost::asio::post(io_, [&] {
      f();
      done.set_value();
    });
    done.get_future().wait();
  }

  void Listen(int port) {
    acceptor_ = std::make_unique<tcp::acceptor>(io_);
    acceptor_->open(tcp::v4());
    acceptor_->set_option(tcp::acceptor::reuse_address(true));
    acceptor_->bind(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)));
    acceptor_->listen();
    Accept();
  }

  void Accept() {
    auto pair = std::make_shared<Pair>(io_);
    acceptor_->async_accept(pair->client, [this, pair](boost::system::error_code ec) {
      if (ec) return;
      boost::system::error_code connectError;
      pair->server.connect(target_, connectError);
      if (connectError) return;
      pairs_.push_back(pair);
      Pump(pair, pair->client, pair->server, pair->up);
      Pump(pair, pair->server, pair->client, pair->down);
      Accept();
    });
  }

  void Pump(std::shared_ptr<Pair> pair, tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
    from.async_read_some(boost::asio::buffer(buffer),
                         [this, pair, &from, &to, &buffer](boost::system::error_code ec, size_t n) {
                           if (ec) return Close(*pair);
                           boost::system::error_code writeError;
                           boost::asio::write(to, boost::asio::buffer(buffer.data(), n), writeError);
                           if (writeError) return Close(*pair);
                           Pump(pair, from, to, buffer);
                         });
  }

  static void Close(Pair& p) {
    boost::system::error_code ignored;
    p.client.close(ignored);
    p.server.close(ignored);
  }

  void CloseAll() {
    boost::system::error_code ignored;
    if (acceptor_) acceptor_->close(ignored);
    for (auto& weak : pairs_)
      if (auto p = weak.lock()) Close(*p);
    pairs_.clear();
  }

  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{io_.get_executor()};
  tcp::endpoint target_;
  std::unique_ptr<tcp::acceptor> acceptor_;
  std::list<std::weak_ptr<Pair>> pairs_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(StoreOutage, APostgresOutageAnswersUnavailableAndTheServerRecovers) {
  const char* env = std::getenv("KORVEL_TEST_POSTGRES_URL");
  if (!env || !*env) GTEST_SKIP() << "KORVEL_TEST_POSTGRES_URL is not set";
  // postgresql://user:password@HOST:PORT/db: the server reaches the database through the relay.
  const std::string url = env;
  const size_t at = url.rfind('@'), colon = url.find(':', at), slash = url.find('/', at);
  ASSERT_TRUE(at != std::string::npos && colon < slash && slash != std::string::npos) << "unexpected URL form";
  Relay relay(url.substr(at + 1, colon - at - 1), std::stoi(url.substr(colon + 1, slash - colon - 1)));
  std::random_device rd;
  const std::string schema = "korvel_outage_" + std::to_string(rd()) + std::to_string(rd());
  pqxx::connection admin(url);
  pqxx::nontransaction(admin).exec("CREATE SCHEMA " + schema);
  config_.dbPath = url.substr(0, at + 1) + "127.0.0.1:" + std::to_string(relay.port()) + url.substr(slash) +
                   "?options=-csearch_path%3D" + schema;
  StartServer();

  Account a = Register();
  const std::string save = MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00");
  ASSERT_EQ(Post("/save", save, &a).status, 200);
  relay.Cut();
  for (const ClientReply& r : {Post("/save", save, &a), Login(a.userid, a.secret), Get("/time", &a)}) {
    EXPECT_EQ(r.status, 503) << r.body;
    EXPECT_EQ(RetryAfter(r), "30");
  }
  relay.Restore();
  const ClientReply stored = Post("/save", save, &a);
  EXPECT_EQ(stored.status, 200);
  ClientReply login = Login(a.userid, a.secret);
  ASSERT_EQ(login.status, 200) << login.body;
  EXPECT_EQ(Json::parse(login.body)["user"]["Savegame"], StoredCopy(save, stored.body));

  client_.reset();
  server_.Stop();
  pqxx::nontransaction(admin).exec("DROP SCHEMA " + schema + " CASCADE");
}

}  // namespace
}  // namespace korvel::server::testing

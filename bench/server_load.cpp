// Load test of the backend server against the in-process server on a loopback port, for a
// bounded time. Three modes:
//   load: N kept-alive players upload savegames of 20-60 KB as fast as they can, each waiting
//         for its reply like the game does (goal: >= 12,000 saves/s at 128 players, p99 <= 10 ms);
//   game: N connected players each upload once every 30 s, starts spread over the period
//         (goal: p99 <= 20 ms at 1,000 players);
//   raw:  the reference without the server: one SQLite transaction per 30 KB row;
//   attack: the load mode while other clients send 100,000-deep bodies, trickle headers one
//         byte at a time and hold idle connections (resident memory should stay flat);
//   servers: K korvel-server processes on one database (--db, a PostgreSQL URL), N kept-alive
//         players spread over them, one row per K of --servers (goals: 1 server, 128 players:
//         >= 6,000 saves/s, p99 <= 30 ms; 4 servers, 512 players: >= 15,000 saves/s, p99 <=
//         50 ms, no errors). scripts/bench-postgres-servers.sh runs it on a throw-away cluster.
// Reports saves per second, the latency spread and the process's resident memory, then checks
// that every accepted save is the one the server serves back.
//
//   bench_server_load [--mode load|game|raw] [--seconds S] [--players N] [--workers W] [--db URL]
//   bench_server_load --mode servers --db URL [--servers 1,2,4] [--players-per-server 128]
//                     [--seconds S] [--workers W] [--server-bin PATH] [--db-pid PID]
#include "server/client.h"
#include "server/config.h"
#include "server/protocol.h"
#include "server/server.h"

#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using korvel::server::Client;
using korvel::server::ClientReply;
using korvel::server::HeaderList;

// Goes into the digest header that Headers() computes and into the server's own settings
// (digestSalt in process, digest_salt in servers.json), so both sides digest with the same salt.
constexpr const char* kSalt = "BenchSalt-14ch";
// Placeholder for the time stamp of the previous save. Fill() finds it by plain text search, so it
// must not occur elsewhere in the template ahead of the "Saved" field.
constexpr const char* kSavedMark = "@@SAVED@@";
// A run of digits, not a word, so that the template holds an unquoted JSON number and stays one
// after Fill() has replaced it; the final check reads it back as a number. The wallet's 123456789
// does not contain it.
constexpr const char* kSequenceMark = "987654321";

// A savegame shaped like a long-running game: several bases full of bought buildings with
// their production state, a large wallet and long progress lists.
std::string MakeSavegameTemplate(int buildingsPerKind) {
  static const char* kResources[] = {"IronOre",   "CopperOre", "Coal",    "Sulfur",  "Oil",     "SteelBar",
                                     "CopperBar", "Plastic",   "Circuit", "Premium", "Silicon", "Gold"};
  static const char* kKinds[] = {"IronMine",  "CopperMine", "CoalMine",  "Smelter",     "Refinery",
                                 "Assembler", "SolarPanel", "Warehouse", "DroneHangar", "RobotFactory"};
  Json save = Json::object();
  save["SavegameVersion"] = 11;
  save["Loaded"] = "2026-12-26T05:00:00.5Z";
  save["Saved"] = kSavedMark;
  save["Created"] = "2026-11-01T10:00:00Z";
  save["FirstInstallVersion"] = "1.4.2";
  save["LatestVersion"] = "1.4.2";
  save["HasGotStartResources"] = true;
  save["PlanetStarted"] = "2026-12-20T08:00:00Z";
  save["PlanetScene"] = "Planet_02";
  save["PlayDurations"] = Json{{"0", {86400.25, 3600.5}}};
  save["Shop"] = Json{{"IsUnlocked", true},
                      {"NextFreeMediumExcursion", "2026-12-26T06:00:00Z"},
                      {"NextFreeLargeExcursion", "2026-12-29T06:00:00Z"},
                      {"LastAdsForGems", "2026-12-26T04:00:00Z"},
                      {"WatchedToday", 2},
                      {"FreeArtifactSupplies", 0}};
  Json bases = Json::object();
  // Three bases with ten kinds each give 30 building records per step of buildingsPerKind, so the
  // arguments 1, 2 and 3 used below make 30, 60 and 90 records.
  for (int b = 1; b <= 3; ++b) {
    Json kinds = Json::object();
    for (const char* kind : kKinds) {
      Json bought = Json::object();
      for (int i = 0; i < buildingsPerKind; ++i) {
        Json loaded = Json::object();
        // Four neighbouring resources per building, wrapping at the 12 entries of kResources.
        // Building 2 gets Coal 2, Sulfur 1002, Oil 2002 and SteelBar 3002. The 12 has to follow
        // the length of the array.
        for (int r = 0; r < 4; ++r) loaded[kResources[(i + r) % 12]] = 1000 * r + i;
        Json rec = Json::object();
        rec["ProductionT2"] = Json{{"LoadedAmount", loaded},       {"ProductionStateTimer", 1.25 + 0.5 * i},
                                   {"RobotArmBought", i % 2 == 0}, {"RobotArmPaused", false},
                                   {"RobotArmRatio", 0.7},         {"RobotArmNewValue", true}};
        rec["ActiveRecipe"] = "SteelBar";
        rec["SavegameIndex"] = i;
        bought[std::to_string(i)] = rec;
      }
      kinds[kind] = bought;
    }
    bases["BASE_0" + std::to_string(b)] = Json{{"BoughtBuildings", kinds}};
  }
  save["Bases"] = bases;
  Json wallet = Json::object();
  for (const char* r : kResources) wallet[r] = 123456789;
  save["Wallet"] = Json{{"Resources", wallet}};
  save["TutorialFinished"] = true;
  save["FinishedTutorials"] = {"Planet_01"};
  save["Progress"] = Json{{"Anomalies", 12},    {"LastAnomaly", "0001-01-01T00:00:00"},
                          {"DroneMissions", 0}, {"UFOsCaught", 3},
                          {"BugsCaught", 40},   {"BigBugsCaught", 2},
                          {"BugSwarms", 1}};
  // The sequence number of the upload, replaced per request to tell saves apart.
  save["Progress"]["DroneMissions"] = std::stoll(kSequenceMark);
  Json steps = Json::array();
  for (int i = 0; i < 60; ++i) steps.push_back("T" + std::to_string(i) + "_Step");
  save["SolvedTutorialSteps"] = steps;
  save["ClaimedQuests"] = Json::array();
  save["Artifacts"] = Json::array();
  for (int i = 0; i < 20; ++i)
    save["Artifacts"].push_back(Json{{"ID", "Artifact" + std::to_string(i)}, {"Rarity", "Rare"}, {"Seen", true}});
  save["AdBoostActive"] = "2026-12-26T05:30:00Z";
  // The indentation is part of the upload's size. The ordered JSON type writes the keys in the
  // order they were added above, so "Saved" comes before everything from the bases on.
  return save.dump(2);
}

// Works on a copy, so the player threads can share one template without locking. Both marks must
// be present: a search that finds nothing would make replace() throw. The time stamp goes in as
// raw text between existing quotes, so it must need no JSON escaping. With sequence 7 the body
// then reads "DroneMissions": 7.
std::string Fill(const std::string& tmpl, const std::string& saved, long long sequence) {
  std::string out = tmpl;
  out.replace(out.find(kSavedMark), std::string(kSavedMark).size(), saved);
  out.replace(out.find(kSequenceMark), std::string(kSequenceMark).size(), std::to_string(sequence));
  return out;
}

// An empty user or token leaves its header out: registration sends neither, login only the user,
// an upload both. The digest covers the exact bytes of the body, so the body must not change
// between this call and the request.
HeaderList Headers(const std::string& body, const std::string& user, const std::string& token) {
  HeaderList h = {
      {"Content-Type", "application/json"}, {"korvelenv", "Release"}, {"storeenv", "Store"}, {"saveerrorcount", "0"}};
  if (!user.empty()) h.emplace_back("userhandle", user);
  if (!token.empty()) h.emplace_back("sessiontoken", token);
  h.emplace_back("digest", korvel::server::PayloadDigest(body, kSalt));
  return h;
}

// State of one simulated player. While the load runs only that player's thread touches it, without
// a lock; the main thread fills it before the threads start and reads it after they are joined.
struct Player {
  std::string id, secret, token;
  // Time stamp from the server's last accepting reply, sent back inside the next upload; the
  // year-one date stands in until there is one.
  std::string savedTS = "0001-01-01T00:00:00";
  // Sequence number of the latest upload that got status 200 with a savedTS in the reply. The
  // check after the run compares it with what the server returns at login.
  long long lastAccepted = -1;
  std::vector<double> latenciesMs;
  long long failures = 0;
  double cpuSeconds = 0;  // this client thread's own processor time
};

// Processor time of the whole process (server and clients), user plus system, in seconds.
double ThreadCpuSeconds() {
  // This clock counts the calling thread alone, so both readings of a difference have to be taken
  // on the same thread.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
  // RUSAGE_SELF adds up all threads of this process but not running child processes. For the
  // in-process server this covers server and players together, and main() subtracts the players'
  // thread times again.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

// Returns a connected blocking socket that the caller must close, or -1. A failed socket() needs
// no test of its own, because connect() on -1 fails as well and leads to the same result.
int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Hostile clients beside the players until `stop`: deep bodies, trickled headers, idle sockets.
void Attack(int port, const std::atomic<bool>& stop, std::atomic<long long>& refused) {
  // The threads below capture this function's parameters by reference, which holds because the
  // function returns only after joining them all.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      Client c("127.0.0.1", port, false, 10);
      // The brackets are balanced, so the body is well-formed JSON of about 200 KB whose only
      // unusual trait is its depth.
      const std::string body = "{\"OldSavegame\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
      while (!stop.load()) {
        // Counts only replies with status 400; any other status and failed requests leave the
        // counter alone.
        if (c.Post("/register", Headers(body, "", ""), body).status == 400) ++refused;
      }
    });
  }
  // One thread looks after all raw sockets: 64 that never send a byte and up to 8 that send one
  // byte per round.
  threads.emplace_back([&] {
    std::vector<int> idle, slow;
    for (int i = 0; i < 64; ++i) idle.push_back(ConnectLoopback(port));
    while (!stop.load()) {
      // Trickling connections are closed at the header deadline; new ones replace them.
      for (int& fd : slow)
        if (fd < 0 || ::send(fd, "x", 1, MSG_NOSIGNAL) != 1) {
          // A failed send means the connection is gone. The slot is set to -1 here and removed
          // further down, so that the list is not changed while it is being walked.
          if (fd >= 0) ::close(fd);
          fd = -1;
        }
      // A failed connect is pushed as -1 too, so this loop ends even when the server accepts
      // nothing. The erase below drops those entries and the next round tries again.
      while (slow.size() < 8) {
        int fd = ConnectLoopback(port);
        // Sends the 21 bytes of the request line and no more. The later "x" bytes only lengthen
        // the first header name, so the header block never ends. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the process.
        if (fd >= 0) ::send(fd, "POST /save HTTP/1.1\r\n", 21, MSG_NOSIGNAL);
        slow.push_back(fd);
      }
      slow.erase(std::remove(slow.begin(), slow.end(), -1), slow.end());
      // Sets the trickle rate of two bytes a second per connection, and also how long this thread
      // may take to notice `stop`.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (int fd : idle)
      if (fd >= 0) ::close(fd);
    for (int fd : slow) ::close(fd);
  });
  for (auto& t : threads) t.join();
}

// Reads the VmRSS line, which Linux gives in kB. The 6 skips "VmRSS:", and atol passes over the
// blanks and stops at the unit. Returns 0 if the line is not found.
long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// One SQLite transaction per 30 KB row, as the server's store is configured (WAL, normal sync).
int RawSqlite(const std::string& dir, double seconds) {
  sqlite3* db = nullptr;
  if (sqlite3_open((dir + "/raw.db").c_str(), &db) != SQLITE_OK) return 1;
  sqlite3_exec(
      db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; CREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB)",
      nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t (b) VALUES (?1)", -1, &ins, nullptr);
  std::string row(30 * 1024, 'x');
  // Fills the row with letters in a fixed pattern instead of one repeated byte: 7919 leaves 15
  // when divided by 26, so it starts with a, p, e.
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<char>('a' + (i * 7919) % 26);
  long long n = 0;
  auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  while (elapsed < seconds) {
    // Takes the write lock at once instead of at the first write. The explicit BEGIN and COMMIT
    // make each row its own transaction, which is the unit being measured.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // SQLITE_STATIC makes SQLite use the buffer without copying it, so `row` must stay alive and
    // unchanged for as long as it is bound.
    sqlite3_bind_blob(ins, 1, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
    sqlite3_step(ins);
    // A statement that has been stepped must be reset before it takes a new binding, so without
    // this the next round's bind would be refused.
    sqlite3_reset(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    ++n;
    // The time is read after the commit, so the loop stores at least one row and the division
    // below never sees zero; main() keeps `seconds` at 0.5 or more.
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  sqlite3_finalize(ins);
  sqlite3_close(db);
  std::printf("raw SQLite reference: %lld rows of 30 KB, one transaction each: %.0f rows/s\n", n,
              static_cast<double>(n) / elapsed);
  return 0;
}

// Picks the nearest rank and does not interpolate. For 100 values and p = 0.99 the index is 0.99 *
// 99 + 0.5 = 98.51, cut to 98, the second largest. nth_element reorders the caller's vector, so
// its order means nothing afterwards. An empty vector gives 0.
double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
  return v[i];
}

// ---- servers mode: several korvel-server processes on one database ----

struct ServerProcess {
  // Zero or less means there is no process to stop, which lets StopServerProcess() run over
  // entries that were never started.
  pid_t pid = -1;
  int port = 0;
};

// Processor seconds (user plus system) of one process, 0 when it is gone.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself hold blanks or a closing parenthesis, so
  // fields can be counted reliably only after the last one. An unreadable file gives an empty text
  // and ends here with 0.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  // After the name: state is field 3, utime 14 and stime 15.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::atof(field.c_str());
  // The kernel counts in clock ticks: at 100 ticks a second, utime 250 and stime 50 make 3.0
  // seconds.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A database server's processor time: its main process and every process it started.
double ProcessTreeCpuSeconds(pid_t root) {
  // Without --db-pid the root is 0, and the database column of the table then shows 0.00.
  if (root <= 0) return 0;
  double sum = ProcessCpuSeconds(root);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only entries of /proc whose names are all digits are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    long ppid = 0;
    // Adds direct children only, one level deep. That fits PostgreSQL, whose main process starts
    // the backends itself.
    if (fields >> state >> ppid && ppid == root) sum += ProcessCpuSeconds(static_cast<pid_t>(std::atol(name.c_str())));
  }
  return sum;
}

// Returns the one-minute and five-minute averages as text, for the last column of the table.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one + " " + five;
}

// Starts `korvel-server --port 0` and reads the port from its "listening on" line.
bool StartServerProcess(const std::string& bin, const std::string& config, const std::string& db,
                        const std::string& dir, int index, ServerProcess& out) {
  const std::string log = dir + "/server" + std::to_string(index) + ".out";
  const std::string errors = dir + "/server" + std::to_string(index) + ".err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // O_TRUNC matters because each row reuses the names by index: an old "listening on" line left in
  // the file could be taken for this server's port.
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {bin, "--port", "0", "--config", config, "--db", db, "--data", dir};
  std::vector<char*> argv;
  // argv only points into the strings of `args`, so `args` must not be changed or destroyed before
  // the spawn. The list has to end with a null pointer.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawn returns the error code itself and takes `bin` as a path, without searching PATH.
  const int rc = posix_spawn(&out.pid, bin.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) {
    std::fprintf(stderr, "cannot start %s\n", bin.c_str());
    return false;
  }
  // Waits up to 600 * 50 ms = 30 seconds. Each round opens the log again and reads it from the
  // start.
  for (int i = 0; i < 600; ++i) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("listening on ", 0) == 0) {
        // The port is what follows the last colon: a line ending in ":40123" gives 40123. Text
        // that is not a number gives 0 and is reported as a failure.
        out.port = std::atoi(line.c_str() + line.rfind(':') + 1);
        return out.port > 0;
      }
    }
    int status = 0;
    // WNOHANG only looks whether the server has already exited; in that case the wait ends early
    // and its error output is shown below.
    if (waitpid(out.pid, &status, WNOHANG) == out.pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream err(errors);
  std::fprintf(stderr, "server %d did not start: %s\n", index,
               std::string((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>()).c_str());
  return false;
}

// Asks for an orderly end and then blocks until the process has exited, which also collects its
// exit status. Clearing the pid makes a second call do nothing.
void StopServerProcess(ServerProcess& p) {
  if (p.pid <= 0) return;
  kill(p.pid, SIGTERM);
  int status = 0;
  waitpid(p.pid, &status, 0);
  p.pid = -1;
}

// Settings of servers mode. main() fills in the command line values, and RunServers() completes
// the binary's path and creates the work directory.
struct ServersOptions {
  std::vector<int> servers = {1, 2, 4};
  int playersPerServer = 128;
  int workers = 32;
  double seconds = 10;
  std::string db, serverBin, dir;
  // Main process of the database server, used only to measure its processor time; 0 leaves that
  // out.
  pid_t dbPid = 0;
};

// One row: K processes, K x playersPerServer players (player i on server i mod K), a second
// of warm-up, then `seconds` measured. Returns the errors (failed plus lost saves) of the row.
long long RunServersRow(const ServersOptions& o, int k, const std::vector<std::string>& templates) {
  const std::string config = o.dir + "/servers.json";
  {
    // The inner block closes the stream, so the whole file is on disk before the first server
    // reads it.
    std::ofstream out(config);
    out << Json{{"digest_salt", kSalt},
                {"registrations_per_hour", 1'000'000},
                {"secret_hash_iterations", 1000},
                {"worker_threads", o.workers}}
               .dump();
  }
  std::vector<ServerProcess> servers(static_cast<size_t>(k));
  bool started = true;
  for (int i = 0; i < k && started; ++i)
    started = StartServerProcess(o.serverBin, config, o.db, o.dir, i, servers[static_cast<size_t>(i)]);
  auto stopAll = [&] {
    for (ServerProcess& s : servers) StopServerProcess(s);
  };
  if (!started) {
    stopAll();
    // A negative result marks a row that could not run; RunServers() counts it as one error.
    return -1;
  }
  // Grows with the number of servers, so each server keeps the same load: 4 servers with 128
  // players each make 512.
  const int players = k * o.playersPerServer;
  std::vector<Player> ps(static_cast<size_t>(players));
  for (int i = 0; i < players; ++i) {
    Player& p = ps[static_cast<size_t>(i)];
    // Spreads the players in turn: with 4 servers, player 6 belongs to server 2, both here and in
    // its upload thread.
    Client c("127.0.0.1", servers[static_cast<size_t>(i % k)].port);
    std::string body = R"({"Referrer":"bench","Device":"bench","Language":"English"})";
    ClientReply r = c.Post("/register", Headers(body, "", ""), body);
    // The false makes the parser return a discarded value instead of throwing on a reply that is
    // not JSON.
    Json j = Json::parse(r.body, nullptr, false);
    if (r.status != 200 || j.is_discarded()) {
      std::fprintf(stderr, "registration failed: %d %s\n", r.status, r.body.c_str());
      stopAll();
      return -1;
    }
    p.id = j["user"]["userid"];
    p.secret = j["user"]["secret"];
    p.token = j["user"]["sessiontoken"];
  }

  // `stop` ends the upload loops, and `measuring` marks the window whose uploads count. Both are
  // only polled and hand over no other data, so relaxed loads suffice; the join is what makes the
  // players' results visible.
  std::atomic<bool> stop{false}, measuring{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < players; ++i) {
    // The index is captured by value because the loop variable moves on while the thread starts.
    threads.emplace_back([&, i] {
      Player& p = ps[static_cast<size_t>(i)];
      Client c("127.0.0.1", servers[static_cast<size_t>(i % k)].port, false, 60);
      long long seq = 0;
      double cpu0 = 0;
      bool counted = false;
      while (!stop.load(std::memory_order_relaxed)) {
        // Takes the templates in turn, so uploads 0, 1 and 2 carry the small, middle and large
        // savegame and upload 3 the small one again. Body and digest are made before the clock
        // starts and do not count as latency.
        std::string body = Fill(templates[static_cast<size_t>(seq) % templates.size()], p.savedTS, seq);
        HeaderList h = Headers(body, p.id, p.token);
        const bool measured = measuring.load(std::memory_order_relaxed);
        if (measured && !counted) {
          // The thread's processor time starts with its first measured upload, which leaves
          // warm-up out of the client figure.
          cpu0 = ThreadCpuSeconds();
          counted = true;
        }
        auto t0 = std::chrono::steady_clock::now();
        ClientReply r = c.Post("/save", h, body);
        auto t1 = std::chrono::steady_clock::now();
        Json j = r.status == 200 ? Json::parse(r.body, nullptr, false) : Json();
        const bool ok = r.status == 200 && j.is_object() && j.contains("savedTS");
        if (ok) {
          p.savedTS = j["savedTS"];
          p.lastAccepted = seq;
        }
        // Only uploads wholly inside the measured window count.
        if (measured && measuring.load(std::memory_order_relaxed)) {
          p.latenciesMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
          if (!ok) ++p.failures;
        } else if (!ok && !stop.load()) {
          // A failure during warm-up or at the edge of the window still counts against the row.
          // Only one that ends after `stop` was set is ignored.
          ++p.failures;
        }
        // Moves on after a failure too, so a number is never used twice and the stored save can be
        // told from every other attempt.
        ++seq;
      }
      if (counted) p.cpuSeconds = ThreadCpuSeconds() - cpu0;
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string load = LoadAverage();
  std::vector<double> cpu0;
  // The starting values are read just before the window opens, in the order of `servers`, so that
  // the differences taken later match by index.
  for (const ServerProcess& s : servers) cpu0.push_back(ProcessCpuSeconds(s.pid));
  const double db0 = ProcessTreeCpuSeconds(o.dbPid);
  const auto start = std::chrono::steady_clock::now();
  measuring = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
  measuring = false;
  // The sleep may last longer than asked, so the rates are worked out from the time that really
  // passed.
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> cpu;
  for (size_t i = 0; i < servers.size(); ++i) cpu.push_back(ProcessCpuSeconds(servers[i].pid) - cpu0[i]);
  const double dbCpu = ProcessTreeCpuSeconds(o.dbPid) - db0;
  // Set only after the processor readings, so the servers are still under full load when those are
  // taken.
  stop = true;
  for (auto& t : threads) t.join();

  // Every player's newest stored save must be its last accepted upload, asked of its server.
  long long lost = 0, failures = 0, saves = 0;
  double clientCpu = 0;
  std::vector<double> all;
  for (int i = 0; i < players; ++i) {
    Player& p = ps[static_cast<size_t>(i)];
    failures += p.failures;
    clientCpu += p.cpuSeconds;
    saves += static_cast<long long>(p.latenciesMs.size());
    all.insert(all.end(), p.latenciesMs.begin(), p.latenciesMs.end());
    // Asks the server after the one that took the uploads: with 4 servers, player 3 saved on
    // server 3 and logs in on server 0. This shows that a save reached the shared database. With a
    // single server it is the same one.
    Client c("127.0.0.1", servers[static_cast<size_t>((i + 1) % k)].port);
    std::string body = Json{{"secret", p.secret}}.dump();
    ClientReply r = c.Post("/login", Headers(body, p.id, ""), body);
    Json j = Json::parse(r.body, nullptr, false);
    // Sequence numbers start at 0, so -2 equals none of them and a failed login or a reply without
    // a savegame counts as lost.
    long long served = -2;
    if (r.status == 200 && j.is_object() && j["user"]["Savegame"].is_object())
      served = j["user"]["Savegame"]["Progress"]["DroneMissions"].get<long long>();
    if (served != p.lastAccepted) ++lost;
  }
  // The logins above need the servers running, so they are stopped only now.
  stopAll();

  const double p50 = Percentile(all, 0.50), p99 = Percentile(all, 0.99);
  const double maxMs = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
  std::string perServer;
  for (double c : cpu) {
    char one[32];
    // Processor seconds over elapsed seconds give the cores in use: 12 seconds of work in a 10
    // second window print as 1.20.
    std::snprintf(one, sizeof one, "%s%.2f", perServer.empty() ? "" : " ", c / elapsed);
    perServer += one;
  }
  // The columns must keep the order of the table header that RunServers() prints.
  std::printf("| %d | %d | %.0f | %.2f | %.2f | %.2f | %lld failed, %lld lost | %s | %.2f | %.2f | %s |\n", k, players,
              static_cast<double>(saves) / elapsed, p50, p99, maxMs, failures, lost, perServer.c_str(),
              clientCpu / elapsed, dbCpu / elapsed, load.c_str());
  // Shows each finished row at once even when the output goes to a file or pipe.
  std::fflush(stdout);
  return failures + lost;
}

// Takes the options by value because it fills in the missing binary path and the work directory.
int RunServers(ServersOptions o) {
  if (o.db.empty()) {
    std::fprintf(stderr, "--mode servers needs --db (a PostgreSQL URL all servers share)\n");
    return 2;
  }
  if (o.serverBin.empty()) {
    std::error_code ec;
    // By default the server binary is looked for in the directory of the running benchmark.
    o.serverBin = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "korvel-server").string();
  }
  o.dir = (std::filesystem::temp_directory_path() / "korvel-servers-XXXXXX").string();
  // mkdtemp writes the generated name over the X characters, so it needs the string's own writable
  // buffer.
  if (!mkdtemp(o.dir.data())) return 1;
  // Without this, writing to a connection that a server has closed could end the whole benchmark;
  // ignored, it becomes an ordinary error on that request.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> templates;
  for (int n : {1, 2, 3}) templates.push_back(MakeSavegameTemplate(n));
  std::printf("servers: %s, %d players per server kept alive, %d workers each, %.1f s measured per row\n",
              o.serverBin.c_str(), o.playersPerServer, o.workers, o.seconds);
  std::printf(
      "| servers | players | saves/s | p50 ms | p99 ms | max ms | errors | server cores (each) | bench clients cores "
      "| database cores | load avg 1/5 min |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
  long long errors = 0;
  for (int k : o.servers) {
    const long long e = RunServersRow(o, k, templates);
    // A row with errors does not stop the later ones; the sum only decides the exit code.
    errors += e < 0 ? 1 : e;
  }
  std::error_code ec;
  std::filesystem::remove_all(o.dir, ec);
  return errors == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int players = 8;
  int workers = 32;
  std::string mode = "load", db;
  ServersOptions serversOptions;
  // Options come in pairs of name and value. A last name without a value is ignored, and an
  // unknown name is skipped together with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--servers") {
      serversOptions.servers.clear();
      std::istringstream list(argv[i + 1]);
      for (std::string k; std::getline(list, k, ',');)
        serversOptions.servers.push_back(std::clamp(std::atoi(k.c_str()), 1, 16));
    } else if (a == "--players-per-server")
      serversOptions.playersPerServer = std::clamp(std::atoi(argv[i + 1]), 1, 1000);
    else if (a == "--server-bin")
      serversOptions.serverBin = argv[i + 1];
    else if (a == "--db-pid")
      serversOptions.dbPid = static_cast<pid_t>(std::atol(argv[i + 1]));
    else if (a == "--seconds")
      seconds = std::atof(argv[i + 1]);
    else if (a == "--players")
      players = std::atoi(argv[i + 1]);
    else if (a == "--workers")
      workers = std::atoi(argv[i + 1]);
    else if (a == "--mode")
      mode = argv[i + 1];
    else if (a == "--db")
      db = argv[i + 1];
  }
  const bool game = mode == "game";
  // Applies to all modes and keeps the run time above zero, which the rates are divided by.
  seconds = std::clamp(seconds, 0.5, 300.0);
  if (mode == "servers") {
    serversOptions.seconds = seconds;
    serversOptions.workers = std::max(1, workers);
    serversOptions.db = db;
    return RunServers(serversOptions);
  }
  players = std::clamp(players, 1, 2000);
  constexpr double kGamePeriod = 30;  // seconds between one player's uploads in the game

  std::string dir = (std::filesystem::temp_directory_path() / "korvel-load-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  if (mode == "raw") {
    int rc = RawSqlite(dir, seconds);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
  }

  korvel::server::Config config;
  // Without --db the store is a SQLite file in the temporary directory and goes away with it.
  config.dbPath = db.empty() ? dir + "/load.db" : db;
  config.dataDir = dir;
  config.digestSalt = kSalt;
  config.workerThreads = workers;
  config.registrationsPerHour = 1'000'000;  // every player registers from loopback
  config.secretHashIterations = 1000;       // registration cost is not what is measured
  // Taken before the server starts, as the base for the later memory readings.
  const long rssStart = ResidentKb();
  korvel::server::Server server;
  std::string error;
  int port = server.Start(config, &error);
  if (port == 0) {
    std::fprintf(stderr, "server did not start: %s\n", error.c_str());
    return 1;
  }

  std::vector<std::string> templates;
  for (int n : {1, 2, 3}) templates.push_back(MakeSavegameTemplate(n));
  size_t minSize = SIZE_MAX, maxSize = 0;
  for (const auto& t : templates) {
    // Measured on the templates; a sent body differs by the few bytes that Fill() changes.
    minSize = std::min(minSize, t.size());
    maxSize = std::max(maxSize, t.size());
  }

  std::vector<Player> ps(static_cast<size_t>(players));
  for (Player& p : ps) {
    Client c("127.0.0.1", port);
    std::string body = R"({"Referrer":"bench","Device":"bench","Language":"English"})";
    ClientReply r = c.Post("/register", Headers(body, "", ""), body);
    Json j = Json::parse(r.body, nullptr, false);
    if (r.status != 200 || j.is_discarded()) {
      std::fprintf(stderr, "registration failed: %d %s\n", r.status, r.body.c_str());
      return 1;
    }
    p.id = j["user"]["userid"];
    p.secret = j["user"]["secret"];
    p.token = j["user"]["sessiontoken"];
  }

  std::atomic<bool> stop{false};
  std::atomic<long long> refused{0};
  std::vector<std::thread> threads;
  // Runs beside the players on the same `stop` flag and is joined together with them.
  if (mode == "attack") threads.emplace_back([&] { Attack(port, stop, refused); });
  auto start = std::chrono::steady_clock::now();
  const double cpuStart = ProcessCpuSeconds();
  for (size_t i = 0; i < ps.size(); ++i) {
    threads.emplace_back([&, i] {
      Player& p = ps[i];
      const double cpu0 = ThreadCpuSeconds();
      Client c("127.0.0.1", port, false, 60);
      long long seq = 0;
      // Spreads the first uploads evenly over the period: of 1,000 players, number 500 starts
      // after 15 seconds. Only game mode waits for this time.
      auto next = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(kGamePeriod * static_cast<double>(i) / players));
      while (!stop.load(std::memory_order_relaxed)) {
        if (game) {
          // The game uploads on a period; the wait is not part of the latency.
          while (!stop.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          // The wait above also ends when the run is over, and then no further upload may start.
          if (stop.load(std::memory_order_relaxed)) break;
          // Advances from the planned time, not from now, so a slow reply does not shift the
          // player's schedule.
          next += std::chrono::seconds(static_cast<int>(kGamePeriod));
        }
        std::string body = Fill(templates[static_cast<size_t>(seq) % templates.size()], p.savedTS, seq);
        HeaderList h = Headers(body, p.id, p.token);
        auto t0 = std::chrono::steady_clock::now();
        ClientReply r = c.Post("/save", h, body);
        auto t1 = std::chrono::steady_clock::now();
        // Failed uploads are timed as well, so the printed number of saves is the number of
        // attempts and failures are listed beside it.
        p.latenciesMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        Json j = r.status == 200 ? Json::parse(r.body, nullptr, false) : Json();
        if (r.status == 200 && j.is_object() && j.contains("savedTS")) {
          p.savedTS = j["savedTS"];
          p.lastAccepted = seq;
        } else {
          ++p.failures;
        }
        ++seq;
      }
      p.cpuSeconds = ThreadCpuSeconds() - cpu0;
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 3));
  // Memory is read after a third of the run and again at its end; comparing the two shows growth
  // under steady load apart from the cost of starting up.
  const long rssEarly = ResidentKb();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds * 2 / 3));
  const long rssLate = ResidentKb();
  stop = true;
  for (auto& t : threads) t.join();
  // Taken after the join, because the uploads that were still waiting for a reply at `stop` are
  // counted too.
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Read before the logins below, so the checks do not add to the processor time per save.
  const double cpu = ProcessCpuSeconds() - cpuStart;

  // Every player's newest stored save must be its last accepted upload.
  long long lost = 0, failures = 0, saves = 0;
  double clientCpu = 0;
  std::vector<double> all;
  for (Player& p : ps) {
    failures += p.failures;
    clientCpu += p.cpuSeconds;
    saves += static_cast<long long>(p.latenciesMs.size());
    all.insert(all.end(), p.latenciesMs.begin(), p.latenciesMs.end());
    Client c("127.0.0.1", port);
    std::string body = Json{{"secret", p.secret}}.dump();
    ClientReply r = c.Post("/login", Headers(body, p.id, ""), body);
    Json j = Json::parse(r.body, nullptr, false);
    long long served = -2;
    if (r.status == 200 && j.is_object() && j["user"]["Savegame"].is_object())
      served = j["user"]["Savegame"]["Progress"]["DroneMissions"].get<long long>();
    if (served != p.lastAccepted) ++lost;
  }
  const long rssEnd = ResidentKb();
  // The server must have stopped before its database and data directory are deleted.
  server.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);

  double p50 = Percentile(all, 0.50), p99 = Percentile(all, 0.99);
  double maxMs = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
  std::printf("server %s: %d players, %d server workers, bodies %zu-%zu bytes, %.1f s, %s store\n", mode.c_str(),
              players, config.workerThreads, minSize, maxSize, elapsed, db.empty() ? "SQLite" : "PostgreSQL");
  std::printf("saves: %lld  saves/s: %.0f  latency ms p50 %.2f  p99 %.2f  max %.2f\n", saves,
              static_cast<double>(saves) / elapsed, p50, p99, maxMs);
  // With every player waiting for its reply, saves/s is players over the mean latency: the
  // processor time per save and the cores the process got tell what a given rate needs.
  const double perSave = saves > 0 ? 1e6 / static_cast<double>(saves) : 0.0;
  // The server's share is not measured directly: it is all processor time of the process that the
  // player threads did not use themselves.
  std::printf("processor per save: %.0f us in all, %.0f us server, %.0f us clients; %.1f cores busy on average\n",
              cpu * perSave, (cpu - clientCpu) * perSave, clientCpu * perSave, cpu / elapsed);
  std::printf(
      "failed saves: %lld  lost saves: %lld  resident memory KB: start %ld, after a third %ld, at the end %ld, "
      "after the checks %ld\n",
      failures, lost, rssStart, rssEarly, rssLate, rssEnd);
  if (mode == "attack") std::printf("hostile bodies refused: %lld\n", refused.load());
  // The exit code tells a calling script whether every upload succeeded and was found again; the
  // speed goals do not affect it.
  return failures == 0 && lost == 0 ? 0 : 1;
}

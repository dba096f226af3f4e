// Load test of the backend server: several players upload savegames of 20-60 KB as fast as
// they can, each waiting for its reply like the game does, against the in-process server on a
// loopback port for a bounded time. Reports saves per second and the latency spread, then
// checks that every accepted save is the one the server serves back.
//
//   bench_server_load [--seconds S] [--players N] [--workers W]
#include "server/client.h"
#include "server/config.h"
#include "server/protocol.h"
#include "server/server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using korvel::server::Client;
using korvel::server::ClientReply;
using korvel::server::HeaderList;

constexpr const char* kSalt = "BenchSalt-14ch";
constexpr const char* kSavedMark = "@@SAVED@@";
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
  for (int b = 1; b <= 3; ++b) {
    Json kinds = Json::object();
    for (const char* kind : kKinds) {
      Json bought = Json::object();
      for (int i = 0; i < buildingsPerKind; ++i) {
        Json loaded = Json::object();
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
  return save.dump(2);
}

std::string Fill(const std::string& tmpl, const std::string& saved, long long sequence) {
  std::string out = tmpl;
  out.replace(out.find(kSavedMark), std::string(kSavedMark).size(), saved);
  out.replace(out.find(kSequenceMark), std::string(kSequenceMark).size(), std::to_string(sequence));
  return out;
}

HeaderList Headers(const std::string& body, const std::string& user, const std::string& token) {
  HeaderList h = {
      {"Content-Type", "application/json"}, {"korvelenv", "Release"}, {"storeenv", "Store"}, {"saveerrorcount", "0"}};
  if (!user.empty()) h.emplace_back("userhandle", user);
  if (!token.empty()) h.emplace_back("sessiontoken", token);
  h.emplace_back("digest", korvel::server::PayloadDigest(body, kSalt));
  return h;
}

struct Player {
  std::string id, secret, token;
  std::string savedTS = "0001-01-01T00:00:00";
  long long lastAccepted = -1;
  std::vector<double> latenciesMs;
  long long failures = 0;
};

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int players = 8;
  int workers = 8;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--seconds")
      seconds = std::atof(argv[i + 1]);
    else if (a == "--players")
      players = std::atoi(argv[i + 1]);
    else if (a == "--workers")
      workers = std::atoi(argv[i + 1]);
  }
  seconds = std::clamp(seconds, 0.5, 120.0);
  players = std::clamp(players, 1, 64);

  std::string dir = (std::filesystem::temp_directory_path() / "korvel-load-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;

  korvel::server::Config config;
  config.dbPath = dir + "/load.db";
  config.dataDir = dir;
  config.digestSalt = kSalt;
  config.workerThreads = std::max(workers, players);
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
  std::vector<std::thread> threads;
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < ps.size(); ++i) {
    threads.emplace_back([&, i] {
      Player& p = ps[i];
      Client c("127.0.0.1", port, false, 60);
      long long seq = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        std::string body = Fill(templates[static_cast<size_t>(seq) % templates.size()], p.savedTS, seq);
        HeaderList h = Headers(body, p.id, p.token);
        auto t0 = std::chrono::steady_clock::now();
        ClientReply r = c.Post("/save", h, body);
        auto t1 = std::chrono::steady_clock::now();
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
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Every player's newest stored save must be its last accepted upload.
  long long lost = 0, failures = 0, saves = 0;
  std::vector<double> all;
  for (Player& p : ps) {
    failures += p.failures;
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
  server.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);

  double p50 = Percentile(all, 0.50), p99 = Percentile(all, 0.99);
  double maxMs = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
  std::printf("server load: %d players, %d server workers, bodies %zu-%zu bytes, %.1f s\n", players,
              config.workerThreads, minSize, maxSize, elapsed);
  std::printf("saves: %lld  saves/s: %.0f  latency ms p50 %.2f  p99 %.2f  max %.2f\n", saves,
              static_cast<double>(saves) / elapsed, p50, p99, maxMs);
  std::printf("failed saves: %lld  lost saves: %lld\n", failures, lost);
  return failures == 0 && lost == 0 ? 0 : 1;
}

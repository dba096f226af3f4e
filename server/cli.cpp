/*
 * Turns an argument list into one of three actions: run the server, store a message for a user, or
 * switch a user's debug mark. RunCommandLine answers a help request first, then Parse fills an
 * Options with raw text, and the chosen action converts and checks that text itself. The two admin
 * actions open the store directly through OpenForAdmin and start no server. Serve lays the
 * command-line values over the loaded settings, starts the server and sleeps until a stop signal
 * arrives. Errors go to `err`, and the returned int is the exit code.
 */
#include "server/cli.h"

#include "content/generated_ids.h"
#include "engine/data/enum_traits.h"
#include "server/config.h"
#include "server/server.h"
#include "server/store.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <csignal>
#include <ostream>
#include <pthread.h>

namespace korvel::server {

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  korvel-server --port N --db FILE|postgresql://... [--host H] [--config FILE] [--cert C --key K] [--data DIR]\n"
    "  korvel-server add-message --db FILE --user ID --text TEXT [--id MID] [--item RESOURCE=AMOUNT]...\n"
    "  korvel-server set-debug --db FILE --user ID [--off]\n";

// One line per flag, for --help.
constexpr const char* kHelp =
    "korvel-server: the game's backend\n"
    "  --port N                 port to listen on (0 picks a free one)\n"
    "  --db FILE|URL            SQLite database file, or a postgresql:// address\n"
    "  --host H                 address to listen on\n"
    "  --config FILE            settings file (JSON)\n"
    "  --cert C --key K         serve HTTPS with this certificate and key\n"
    "  --data DIR               folder of the content set and prepared savegames\n"
    "  --help                   this list\n"
    "commands:\n"
    "  add-message --db FILE --user ID --text TEXT [--id MID] [--item RESOURCE=AMOUNT]...\n"
    "                           leave a server message for a player\n"
    "  set-debug --db FILE --user ID [--off]\n"
    "                           mark a player as a debug user (or no longer)\n";

// Values stay text until an action needs them. An empty string means the option was not given, so
// an option passed as "" counts as absent too.
struct Options {
  std::string command = "serve";
  std::string configFile;
  std::string db, host, data, cert, key;
  std::string port;
  std::string user, text, messageId;
  std::vector<std::string> items;
  bool off = false;
};

// Takes a whole decimal number only: "12x" stops before the end and fails, as do "", " 12" and
// "+12". `out` may be written even on failure ("12x" leaves 12), so the result must be looked at
// first.
bool ParseInt(const std::string& s, long long& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// A first argument without leading dashes is the command; "serve" is the default and is refused
// when typed. A repeated option overwrites its earlier value, while --item collects. Whether an
// option suits the command is not checked here: "set-debug --port 1" parses and the port goes
// unused.
bool Parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  size_t i = 0;
  if (!args.empty() && args[0].rfind("--", 0) != 0) {
    o.command = args[0];
    i = 1;
    if (o.command != "add-message" && o.command != "set-debug") {
      error = "unknown command " + o.command;
      return false;
    }
  }
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The one flag without a value, so it is handled before the check below, which would otherwise
    // demand a value or swallow the next option.
    if (a == "--off") {
      o.off = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = "missing value for " + a;
      return false;
    }
    const std::string& v = args[++i];
    if (a == "--port")
      o.port = v;
    else if (a == "--db")
      o.db = v;
    else if (a == "--host")
      o.host = v;
    else if (a == "--config")
      o.configFile = v;
    else if (a == "--cert")
      o.cert = v;
    else if (a == "--key")
      o.key = v;
    else if (a == "--data")
      o.data = v;
    else if (a == "--user")
      o.user = v;
    else if (a == "--text")
      o.text = v;
    else if (a == "--id")
      o.messageId = v;
    else if (a == "--item")
      o.items.push_back(v);
    else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

// "Premium=100" (or "4=100") -> {"Resource": "Premium", "Value": 100}. The game refuses its
// whole login reply over one unknown resource, so only the game's resources are taken.
bool ParseItem(const std::string& item, nlohmann::ordered_json& out) {
  // "Premium=100" splits at index 7 into "Premium" and 100. "=100" fails here for lack of a name,
  // and "Premium=" fails in ParseInt. Amounts may be negative but must fit 32 bits.
  size_t eq = item.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  std::string resource = item.substr(0, eq);
  long long value = 0;
  if (!ParseInt(item.substr(eq + 1), value) || value < INT32_MIN || value > INT32_MAX) return false;
  out = nlohmann::ordered_json::object();
  long long number = 0;
  // Digits are tried first: "4" is looked up by number and stays a JSON number, while a name is
  // looked up as text and stays a string.
  if (ParseInt(resource, number)) {
    if (!engine::EnumFromNumber<korvel::ResourceType>(number)) return false;
    out["Resource"] = number;
  } else {
    if (!engine::EnumFromName<korvel::ResourceType>(resource)) return false;
    out["Resource"] = resource;
  }
  out["Value"] = value;
  return true;
}

// Message texts go out inside JSON replies, which carry UTF-8 only; anything else would fail
// every later login of that user.
bool IsUtf8(const std::string& text) {
  // dump() throws on invalid UTF-8 under its default strict handling, so attempting it is the
  // whole test; the text it produces is dropped.
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

std::unique_ptr<Store> OpenForAdmin(const Options& o, std::ostream& err) {
  std::string reason;
  auto store = OpenStore(o.db, 1, &reason);
  if (!store) err << "korvel-server: " << reason << "\n";
  return store;
}

// All input is checked before the store is opened, so a usage mistake (2) leaves the database
// untouched. A store that does not open or refuses the message gives 1.
int AddMessage(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.db.empty() || o.user.empty() || o.text.empty()) {
    err << "korvel-server: add-message needs --db, --user and --text\n" << kUsage;
    return 2;
  }
  if (!IsUtf8(o.text) || !IsUtf8(o.messageId)) {
    err << "korvel-server: the message text and id must be UTF-8\n";
    return 2;
  }
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const std::string& item : o.items) {
    nlohmann::ordered_json entry;
    if (!ParseItem(item, entry)) {
      err << "korvel-server: bad item " << item << " (expected RESOURCE=AMOUNT of a game resource)\n";
      return 2;
    }
    items.push_back(std::move(entry));
  }
  auto store = OpenForAdmin(o, err);
  if (!store) return 1;
  MessageRecord m;
  m.id = o.messageId;
  if (m.id.empty()) {
    // Unique enough for one user's messages and readable in logs.
    m.id = "msg-" + std::to_string(SystemNowMillis());
  }
  m.text = o.text;
  // A message without items gets an empty string here, not "[]".
  m.itemsJson = items.empty() ? std::string() : items.dump();
  if (!store->AddMessage(o.user, m, SystemNowMillis())) {
    err << "korvel-server: no user " << o.user << " or a message " << m.id << " exists already\n";
    return 1;
  }
  out << "message " << m.id << " added for user " << o.user << "\n";
  return 0;
}

int SetDebug(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.db.empty() || o.user.empty()) {
    err << "korvel-server: set-debug needs --db and --user\n" << kUsage;
    return 2;
  }
  auto store = OpenForAdmin(o, err);
  if (!store) return 1;
  if (!store->SetDebug(o.user, !o.off)) {
    err << "korvel-server: no user " << o.user << "\n";
    return 1;
  }
  out << "user " << o.user << (o.off ? " is no longer a debug user\n" : " is a debug user\n");
  return 0;
}

int Serve(const Options& o, std::ostream& out, std::ostream& err) {
  Config config;
  std::string reason;
  if (!LoadConfig(o.configFile, config, &reason)) {
    err << "korvel-server: " << reason << "\n";
    return 1;
  }
  // Only options that were given replace a setting, so the command line wins over whatever
  // LoadConfig gathered. The check for a missing database has to wait until after this, because
  // the path may come from a settings file.
  if (!o.host.empty()) config.host = o.host;
  if (!o.db.empty()) config.dbPath = o.db;
  if (!o.data.empty()) config.dataDir = o.data;
  if (!o.cert.empty()) config.certFile = o.cert;
  if (!o.key.empty()) config.keyFile = o.key;
  if (!o.port.empty()) {
    long long port = -1;
    if (!ParseInt(o.port, port) || port < 0 || port > 65535) {
      err << "korvel-server: bad port " << o.port << "\n";
      return 2;
    }
    config.port = static_cast<int>(port);
  }
  if (config.dbPath.empty()) {
    err << "korvel-server: --db is required\n" << kUsage;
    return 2;
  }

  // Block the stop signals before any thread starts, so only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit the mask of the thread that creates them. Without it a SIGTERM could reach
  // another thread and end the process before Stop runs. Ignoring SIGPIPE makes a write to a
  // closed connection return an error instead of killing the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  Server server;
  // A result of 0 means failure even when port 0 was requested, since success returns the port to
  // announce.
  int port = server.Start(config, &reason);
  if (port == 0) {
    err << "korvel-server: " << reason << "\n";
    return 1;
  }
  // std::endl flushes, so a script reading a pipe sees the port now; the thread blocks in sigwait
  // right after this.
  out << "listening on " << config.host << ":" << port << std::endl;
  int sig = 0;
  sigwait(&stopSignals, &sig);
  server.Stop();
  return 0;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help is looked for in every position before parsing, so it works beside otherwise invalid
  // arguments.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      out << kHelp;
      return 0;
    }
  }
  Options o;
  std::string error;
  if (!Parse(args, o, error)) {
    err << "korvel-server: " << error << "\n" << kUsage;
    return 2;
  }
  if (o.command == "add-message") return AddMessage(o, out, err);
  if (o.command == "set-debug") return SetDebug(o, out, err);
  return Serve(o, out, err);
}

}  // namespace korvel::server

// The real korvel executable against its embedded server, with the files of one install spoiled
// between two starts: the player keeps account and progress, or keeps the progress on a new
// account with the broken file set aside; never a lock-out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"

namespace {

using korvel::testing::DataFolder;

// Runs the executable through the shell and parses what it prints on stdout. nullopt stands for a
// pipe that did not open or a run that did not exit with 0, so callers check the result before
// reading it. dataDir goes between single quotes and must contain none itself.
std::optional<engine::Json> RunKorvel(const std::string& dataDir, double seconds) {
  // The log is appended with 2>>, so after a second start in the same folder run.log still holds
  // the first start's lines as well.
  const std::string command = std::string(KORVEL_EXE) + " --headless --seconds " + std::to_string(seconds) +
                              " --data-dir '" + dataDir + "' --state 2>>'" + dataDir + "/run.log'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  // The output may be longer than the buffer: each pass appends the n bytes it got, and the loop
  // ends when fread returns 0 at the end of the stream.
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return engine::ParseJson(out);
}

// The temporary stream empties an existing file on opening and closes at the end of the statement,
// so the text is written out before the next start. An empty text leaves a file of zero bytes.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The whole content is read before Write empties the same file. A file shorter than `bytes` keeps
// all it had, because substr stops at the end.
void Truncate(const std::string& path, size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Write(path, text.substr(0, bytes));
}

// How many files in the folder begin with `prefix`.
int FilesStartingWith(const std::string& folder, const std::string& prefix) {
  int n = 0;
  // rfind with position 0 can match only at the start of the name, which makes it a prefix test.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    n += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// The 1234 IronOre and 56 Premium are the progress the parameterised test looks for again after
// the second start.
constexpr const char* kLegacySave = R"({
  "SavegameVersion": 11, "Created": "2026-11-01T10:00:00Z", "Saved": "2026-12-01T10:00:00Z",
  "PlanetStarted": "2026-11-01T10:00:00Z", "PlanetScene": "Planet_01", "HasGotStartResources": true,
  "Bases": {"FIRST_BASE": {"BoughtBuildings": {}}},
  "Wallet": {"Resources": {"IronOre": 1234, "Premium": 56}}})";

struct SpoiledCase {
  const char* name;
  std::function<void(const std::string&)> spoil;
  bool sameAccount;
  const char* keptAside;  // a file of this name prefix holds the broken file afterwards
};

// googletest finds this by argument lookup and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const SpoiledCase& c, std::ostream* os) { *os << c.name; }

class SpoiledInstallTest : public ::testing::TestWithParam<SpoiledCase> {};

TEST_P(SpoiledInstallTest, KeepsTheProgress) {
  const SpoiledCase& c = GetParam();
  DataFolder folder("korvel-spoiled");
  ASSERT_FALSE(folder.path().empty());
  Write(folder.path() + "/korvel_save01.json", kLegacySave);
  const std::optional<engine::Json> first = RunKorvel(folder.path(), 3);
  ASSERT_TRUE(first.has_value() && first->contains("user"));

  // The spoiling waits for the first run to end: the test itself writes only the legacy save, so
  // the settings, credentials and database exist only once a start has made them.
  c.spoil(folder.path());
  const std::optional<engine::Json> second = RunKorvel(folder.path(), 3);
  ASSERT_TRUE(second.has_value()) << "the game runs";
  ASSERT_TRUE(second->contains("user")) << second->dump();
  EXPECT_EQ((*second)["loaded"], true);
  // Comparing the equality with the flag checks both directions: the id must stay where
  // sameAccount is true and must change where it is false.
  EXPECT_EQ((*second)["user"]["userid"] == (*first)["user"]["userid"], c.sameAccount);
  if (!c.sameAccount) {
    EXPECT_EQ((*second)["user"]["loginType"], 2) << "the new account took the progress along";
  }
  EXPECT_EQ((*second)["wallet"]["IronOre"], 1234);
  EXPECT_EQ((*second)["wallet"]["Premium"], 56);
  EXPECT_EQ((*second)["lastUpload"]["status"], 200);
  // Exactly one match is wanted: 0 would mean the broken file was not kept, 2 that it was set
  // aside twice.
  EXPECT_EQ(FilesStartingWith(folder.path(), c.keptAside), 1);
}

const SpoiledCase kSpoiledCases[] = {
    {"TruncatedSettings", [](const std::string& d) { Truncate(d + "/stored_settings.json", 20); }, true,
     "stored_settings.json.broken-"},
    {"EmptySettings", [](const std::string& d) { Write(d + "/stored_settings.json", ""); }, true,
     "stored_settings.json.broken-"},
    {"ArrayCredentials", [](const std::string& d) { Write(d + "/secure_storage.json", "[1,2]"); }, false,
     "secure_storage.json.broken-"},
    {"TruncatedCredentials", [](const std::string& d) { Truncate(d + "/secure_storage.json", 30); }, false,
     "secure_storage.json.broken-"},
    {"EmptyDatabase", [](const std::string& d) { Write(d + "/korvel_server.db", ""); }, false,
     "korvel_server.db.broken-"},
    {"RandomDatabaseHeader",
     [](const std::string& d) {
       // Opening with both in and out keeps the existing content, so only the first 31 bytes are
       // overwritten: 2 escaped bytes, 28 characters of text and the literal's closing zero.
       std::fstream db(d + "/korvel_server.db", std::ios::in | std::ios::out | std::ios::binary);
       db.write("\x13\x37not a database header at all", 31);
     },
     false, "korvel_server.db.broken-"},
};

INSTANTIATE_TEST_SUITE_P(Files, SpoiledInstallTest, ::testing::ValuesIn(kSpoiledCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeptProgressEndToEnd, ALegacySaveTheServerRefusesStillLoadsAPlanet) {
  for (const char* legacy : {"{}", "null", R"({"SavegameVersion": 10, "Bases": {}})"}) {
    SCOPED_TRACE(legacy);
    // Declared inside the loop, so each legacy text starts in a data folder of its own.
    DataFolder folder("korvel-legacy");
    Write(folder.path() + "/korvel_save01.json", legacy);
    const std::optional<engine::Json> run = RunKorvel(folder.path(), 3);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ((*run)["loaded"], true);
    EXPECT_EQ((*run)["planet"], "Planet_01");
  }
}

}  // namespace

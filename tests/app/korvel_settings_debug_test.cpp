// The real korvel executable, headless, against its embedded server: settings changed through the
// popup's controls are read back after a restart; an ordinary account has no debug overlay while
// a debug account's prepared-savegame request quits without an upload and the next start plays
// it; the developer picture key writes a PNG under the data folder's CamShots/.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"
#include "tests/app/run_korvel.h"

namespace {

using korvel::testing::DataFolder;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One headless run in dir (its log added to dir/run.log); a script of actions is written beside it.
std::optional<engine::Json> RunGame(const std::string& dir, double seconds, const std::string& script = {}) {
  std::vector<std::string> args = {"--headless", "--seconds", std::to_string(seconds), "--data-dir", dir, "--state"};
  if (!script.empty()) {
    std::ofstream(dir + "/script.json") << script;
    args.insert(args.end(), {"--script", dir + "/script.json"});
  }
  const korvel::testing::RunResult run = korvel::testing::RunKorvel(args);
  std::ofstream(dir + "/run.log", std::ios::app) << run.log;
  if (run.exitCode != 0) return std::nullopt;
  return run.state;
}

bool HasClickable(const engine::Json& state, const std::string& fragment) {
  for (const auto& c : state["clickable"]) {
    if (c["path"].get<std::string>().find(fragment) != std::string::npos) return true;
  }
  return false;
}

// What the backend's admin command does: marks the account as a debug user.
bool MakeDebugUser(const std::string& db, const std::string& userid) {
  sqlite3* handle = nullptr;
  bool ok = sqlite3_open(db.c_str(), &handle) == SQLITE_OK;
  sqlite3_stmt* stmt = nullptr;
  ok = ok && sqlite3_prepare_v2(handle, "UPDATE users SET debug = 1 WHERE id = ?", -1, &stmt, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_bind_text(stmt, 1, userid.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
  ok = ok && sqlite3_step(stmt) == SQLITE_DONE && sqlite3_changes(handle) == 1;
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  return ok;
}

size_t BuildingCount(const engine::Json& state) {
  size_t n = 0;
  for (const auto& b : state["bases"]) n += b["buildings"].size();
  return n;
}

TEST(KorvelSettingsAndDebug, SliderAndQualityChangesSurviveARestartAndThePictureKeyWritesAPng) {
  DataFolder dir("korvel-settings");
  const std::string script = R"([
    {"at": 1.0, "do": "tap", "target": "Interface/HUD/TopBar/SettingsButton"},
    {"at": 1.5, "do": "tap", "target": "Interface/Popups/SettingsPopup/SoundTab/VolumeSlider"},
    {"at": 2.0, "do": "tap", "target": "Interface/Popups/SettingsPopup/SoundTab/QualitySlider"},
    {"at": 2.5, "do": "tap", "target": "Interface/Popups/SettingsPopup/CloseButton"},
    {"at": 3.0, "do": "key", "target": "F9"}
  ])";
  const auto first = RunGame(dir.path(), 4, script);
  ASSERT_TRUE(first) << ReadFile(dir.path() + "/run.log");
  EXPECT_FALSE((*first)["debug"].get<bool>());
  EXPECT_FALSE(HasClickable(*first, "DebugOverlay"));

  const auto again = RunGame(dir.path(), 2);
  ASSERT_TRUE(again) << ReadFile(dir.path() + "/run.log");
  const engine::Json& settings = (*again)["settings"];
  EXPECT_FLOAT_EQ(settings["music"].get<float>(), 0.5f);  // the slider's middle
  EXPECT_EQ(settings["quality"].get<int>(), 1);           // from the fresh save's 2
  EXPECT_FLOAT_EQ((*again)["music"]["volume"].get<float>(), 0.5f);

  // A PNG of twice the 1280 x 720 screen.
  const std::string png = ReadFile(dir.path() + "/CamShots/0.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 2560u);
  EXPECT_EQ(be32(20), 1440u);
}

TEST(KorvelSettingsAndDebug, ADebugAccountsPreparedSaveQuitsWithoutUploadAndTheNextStartPlaysIt) {
  DataFolder dir("korvel-debug");
  const auto first = RunGame(dir.path(), 2);
  ASSERT_TRUE(first) << ReadFile(dir.path() + "/run.log");
  EXPECT_FALSE((*first)["debug"].get<bool>());
  const std::string userid = (*first)["user"]["userid"].get<std::string>();
  const size_t freshBuildings = BuildingCount(*first);
  ASSERT_TRUE(MakeDebugUser(dir.path() + "/korvel_server.db", userid));

  const std::string script = R"([
    {"at": 2.0, "do": "tap", "target": "Interface/HUD/DebugOverlay/CheatButton"},
    {"at": 2.5, "do": "tap", "target": "Interface/Popups/CheatPopup/finish_base01"}
  ])";
  const auto prepared = RunGame(dir.path(), 8, script);
  ASSERT_TRUE(prepared) << ReadFile(dir.path() + "/run.log");
  EXPECT_TRUE((*prepared)["debug"].get<bool>());
  EXPECT_LT((*prepared)["frames"].get<int>(), 8 * 60) << "the run did not end at the prepared save";
  EXPECT_FALSE(prepared->contains("lastUpload")) << "the old state was uploaded over the prepared one";

  const auto next = RunGame(dir.path(), 2);
  ASSERT_TRUE(next) << ReadFile(dir.path() + "/run.log");
  EXPECT_EQ((*next)["user"]["userid"].get<std::string>(), userid);
  EXPECT_GT(BuildingCount(*next), freshBuildings + 5);
}

}  // namespace

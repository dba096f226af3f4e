/*
 * Checks how settings, secrets and data files behave on disk, including after damage, failed
 * writes and interrupted saves. A test typically writes through one store and reads through a
 * fresh one on the same path, since that shows what reached the disk and not what is still in
 * memory. Settings wait for Save, while a secret is written as soon as it is set. Failures are
 * provoked by leaving files or folders at the temp path that saving uses. The disk and memory data
 * folders run through one shared sequence, so they have to agree.
 */
#include "engine/core/log.h"
#include "engine/platform/atomic_file.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/settings_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

using engine::testing::TempDir;

// Writes the bytes directly, past the stores and their temp file. Binary mode keeps line ends
// unchanged, and the temporary stream closes at the end of the statement, so the file is complete
// on return.
void WriteRaw(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Returns the nine permission bits. A failed stat gives 0xFFFF, which is above the largest real
// result of 0777, so a missing file cannot pass for one with the expected mode.
unsigned ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 0777;
}

TEST(SettingsStore, TypedValuesSurviveReopenOnlyAfterSave) {
  TempDir dir;
  const auto file = dir / "settings.json";
  {
    engine::FileSettingsStore store(file);
    store.SetString("BuildVersion", "1.4.2");
    store.SetString("PrivacyAccepted", "12/26/2026 05:18:27");
    store.SetInt("GameServicesAutoSignIn", 1);
    store.SetFloat("Volume", 0.7f);
    // Non-ASCII text and quotation marks check that UTF-8 and JSON escaping survive the round
    // trip.
    store.SetString("Name", "K\xc3\xb6rvel \"quoted\"");
    ASSERT_TRUE(store.Save());
    // Set after Save and never saved, so it has to be gone when the file is opened again.
    store.SetInt("Unsaved", 5);
  }
  engine::FileSettingsStore store(file);
  EXPECT_EQ(store.GetString("BuildVersion"), "1.4.2");
  EXPECT_EQ(store.GetString("PrivacyAccepted"), "12/26/2026 05:18:27");
  EXPECT_EQ(store.GetInt("GameServicesAutoSignIn"), 1);
  EXPECT_EQ(store.GetFloat("Volume"), 0.7f);
  EXPECT_EQ(store.GetString("Name"), "K\xc3\xb6rvel \"quoted\"");
  EXPECT_FALSE(store.HasKey("Unsaved"));

  // A value read as another type gives the caller's default.
  EXPECT_EQ(store.GetInt("BuildVersion", -1), -1);
  EXPECT_EQ(store.GetString("GameServicesAutoSignIn", "none"), "none");
  // Numbers convert one way only: a stored float read as an int gives the default, while the
  // stored int 1 read as a float gives 1.0.
  EXPECT_EQ(store.GetInt("Volume", -2), -2);
  EXPECT_EQ(store.GetFloat("GameServicesAutoSignIn", 9.0f), 1.0f);
  EXPECT_EQ(store.GetString("Missing", "dflt"), "dflt");

  store.DeleteKey("BuildVersion");
  EXPECT_FALSE(store.HasKey("BuildVersion"));
  EXPECT_TRUE(store.HasKey("Volume"));
}

TEST(SettingsStore, InterruptedSaveKeepsTheOldValue) {
  TempDir dir;
  const auto file = dir / "settings.json";
  {
    engine::FileSettingsStore store(file);
    store.SetString("BuildVersion", "old");
    ASSERT_TRUE(store.Save());
  }
  // A crash in the middle of the next save leaves a half-written temp file behind.
  WriteRaw(engine::AtomicTempPath(file), "{\n  \"BuildVersion\": \"ne");
  {
    // Opening has to read the real file and take no notice of the half-written one beside it.
    engine::FileSettingsStore store(file);
    EXPECT_EQ(store.GetString("BuildVersion"), "old");
    store.SetString("BuildVersion", "new");
    ASSERT_TRUE(store.Save());
  }
  // The next save must get past the leftover temp file and leave nothing at that path.
  EXPECT_FALSE(std::filesystem::exists(engine::AtomicTempPath(file)));
  EXPECT_EQ(engine::FileSettingsStore(file).GetString("BuildVersion"), "new");
}

TEST(SettingsStore, FailedSaveReportsFalseAndKeepsTheFile) {
  TempDir dir;
  const auto file = dir / "settings.json";
  engine::FileSettingsStore store(file);
  store.SetInt("A", 1);
  ASSERT_TRUE(store.Save());
  // The temp path is taken by a folder, so the new content cannot be written.
  std::filesystem::create_directory(engine::AtomicTempPath(file));
  store.SetInt("A", 2);
  engine::Log::SetStderrEnabled(false);
  EXPECT_FALSE(store.Save());
  engine::Log::SetStderrEnabled(true);
  // A fresh store reads the disk, where the last good save still holds 1; the first store was
  // already set to 2 in memory.
  EXPECT_EQ(engine::FileSettingsStore(file).GetInt("A"), 1);
}

TEST(SettingsStore, TextThatIsNotUtf8NeitherThrowsNorBlocksTheOtherSettings) {
  TempDir dir;
  const auto file = dir / "settings.json";
  engine::FileSettingsStore store(file);
  // The bytes 0xFF and 0xFE never occur in valid UTF-8. Each is replaced separately on saving, so
  // two bad bytes become two replacement characters of three bytes each.
  store.SetString("PlayerName", "bad \xff\xfe name");
  store.SetInt("Quality", 2);
  engine::Log::SetStderrEnabled(false);
  bool saved = false;
  EXPECT_NO_THROW(saved = store.Save());
  engine::Log::SetStderrEnabled(true);
  EXPECT_TRUE(saved);
  engine::FileSettingsStore reopened(file);
  EXPECT_EQ(reopened.GetInt("Quality"), 2);
  EXPECT_EQ(reopened.GetString("PlayerName"), "bad \xef\xbf\xbd\xef\xbf\xbd name");  // U+FFFD each

  // A secret is refused rather than stored altered; the old one stays.
  engine::FileSecureStorage secure(dir / "secure.json");
  ASSERT_TRUE(secure.Set("Credentials", "u:1"));
  engine::Log::SetStderrEnabled(false);
  // Starts as true so that the false expected below can only come from Set itself.
  bool set = true;
  EXPECT_NO_THROW(set = secure.Set("Credentials", "u:\xff"));
  engine::Log::SetStderrEnabled(true);
  EXPECT_FALSE(set);
  // The refusal must leave both the value in memory and the one on disk as they were.
  EXPECT_EQ(secure.Get("Credentials"), "u:1");
  EXPECT_EQ(engine::FileSecureStorage(dir / "secure.json").Get("Credentials"), "u:1");
}

TEST(SettingsStore, UnreadableFileStartsEmpty) {
  TempDir dir;
  const auto file = dir / "settings.json";
  // An empty file, text that is not JSON, valid JSON that is not an object, and an object cut
  // short all count as unreadable.
  for (const char* junk : {"", "not json", "[1,2]", "{\"a\":"}) {
    WriteRaw(file, junk);
    // Must exist before the store, because the message is logged while the constructor reads the
    // file. Turning stderr off does not hide it from the capture.
    engine::LogCapture capture;
    engine::Log::SetStderrEnabled(false);
    engine::FileSettingsStore store(file);
    engine::Log::SetStderrEnabled(true);
    EXPECT_TRUE(capture.Contains("starting empty")) << junk;
    EXPECT_FALSE(store.HasKey("a")) << junk;
    store.SetInt("a", 3);
    // Starting empty must not block later saves; the new value replaces the junk at the same path.
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(engine::FileSettingsStore(file).GetInt("a"), 3);
  }
}

// A damaged file is renamed aside with its bytes intact, never overwritten by the next save.
TEST(SettingsStore, AnUnreadableFileIsKeptAsideForBothStores) {
  for (const char* junk : {"", "not json", "[1,2]", "{\"Credentials\":", "\x89PNG\r\n"}) {
    // A new folder for each kind of junk, so files set aside in an earlier round are not counted.
    TempDir dir;
    WriteRaw(dir / "settings.json", junk);
    WriteRaw(dir / "secure.json", junk);
    engine::Log::SetStderrEnabled(false);
    engine::FileSecureStorage secure(dir / "secure.json");
    engine::FileSettingsStore store(dir / "settings.json", &secure);
    engine::Log::SetStderrEnabled(true);
    EXPECT_TRUE(store.UnreadableFileKeptAside()) << junk;
    EXPECT_TRUE(secure.UnreadableFileKeptAside()) << junk;
    // Both stores write again before the folder is searched, which shows that new saves leave the
    // set-aside files alone.
    ASSERT_TRUE(secure.Set("Credentials", "u:2"));
    ASSERT_TRUE(store.Save());
    int asideSettings = 0, asideSecure = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses keep this from being parsed as a function declaration. Reading in
      // binary lets the comparison cover every byte.
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The rest of the name is left open.
      if (name.rfind("settings.json.broken-", 0) == 0 && text == junk) ++asideSettings;
      if (name.rfind("secure.json.broken-", 0) == 0 && text == junk) {
        ++asideSecure;
        // The mask 077 picks the group and other bits. The failure value of ModeOf has them all
        // set, so a failed stat is caught here too.
        EXPECT_EQ(ModeOf(entry.path()) & 077, 0u) << "still readable only by the user";
      }
    }
    EXPECT_EQ(asideSettings, 1) << junk;
    EXPECT_EQ(asideSecure, 1) << junk;
  }
  // A missing file is a fresh start, not a damaged one.
  TempDir dir;
  EXPECT_FALSE(engine::FileSettingsStore(dir / "settings.json").UnreadableFileKeptAside());
  EXPECT_FALSE(engine::FileSecureStorage(dir / "secure.json").UnreadableFileKeptAside());
}

TEST(SettingsStore, DeleteAllAlsoDeletesSecureStorage) {
  TempDir dir;
  // Declared before the store, which is given a pointer to it, and therefore destroyed after it.
  engine::FileSecureStorage secure(dir / "secure.json");
  engine::FileSettingsStore store(dir / "settings.json", &secure);
  ASSERT_TRUE(secure.Set("Credentials", "user-1:secret"));
  store.SetString("BuildVersion", "1.0");
  ASSERT_TRUE(store.Save());

  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("BuildVersion"));
  EXPECT_FALSE(secure.Has("Credentials"));
  // The secure file goes at once, without a Save. The settings file is checked after one, when a
  // reopened store must no longer find the old key.
  EXPECT_FALSE(std::filesystem::exists(dir / "secure.json"));
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(engine::FileSettingsStore(dir / "settings.json").HasKey("BuildVersion"));
  EXPECT_FALSE(engine::FileSecureStorage(dir / "secure.json").Has("Credentials"));
}

TEST(SecureStorage, FileIsOwnerOnlyAndWrittenAtOnce) {
  TempDir dir;
  const auto file = dir / "secure.json";
  mode_t old = umask(0);  // even a permissive umask must not widen the file
  WriteRaw(engine::AtomicTempPath(file), "stale");
  // The leftover temp file is open to everyone, so a save that reused it with its mode would
  // expose the secret.
  chmod(engine::AtomicTempPath(file).c_str(), 0666);
  {
    engine::FileSecureStorage secure(file);
    ASSERT_TRUE(secure.Set("Credentials", "user-1:secret"));
    EXPECT_EQ(ModeOf(file), 0600u);
    // Replacing an existing file is a separate case from creating it, and the mode has to hold for
    // both.
    ASSERT_TRUE(secure.Set("Credentials", "user-2:other"));
    EXPECT_EQ(ModeOf(file), 0600u);
  }
  // The umask belongs to the whole process, so it is put back before the remaining checks and
  // later tests.
  umask(old);
  EXPECT_EQ(engine::FileSecureStorage(file).Get("Credentials"), "user-2:other");

  // A copy left with wider bits by an older build is tightened when opened.
  chmod(file.c_str(), 0644);
  engine::FileSecureStorage reopened(file);
  // Opening alone has to narrow the mode from 0644 to 0600; nothing has been written yet.
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_TRUE(reopened.Delete("Credentials"));
  EXPECT_FALSE(engine::FileSecureStorage(file).Has("Credentials"));
}

TEST(SecureStorage, FailedWriteKeepsTheOldValue) {
  TempDir dir;
  const auto file = dir / "secure.json";
  engine::FileSecureStorage secure(file);
  ASSERT_TRUE(secure.Set("Credentials", "a:1"));
  // A folder at the temp path makes the write fail before the real file is touched.
  std::filesystem::create_directory(engine::AtomicTempPath(file));
  engine::Log::SetStderrEnabled(false);
  EXPECT_FALSE(secure.Set("Credentials", "b:2"));
  engine::Log::SetStderrEnabled(true);
  // The value in memory must not run ahead of the disk: after a failed Set both still give the old
  // secret.
  EXPECT_EQ(secure.Get("Credentials"), "a:1");
  EXPECT_EQ(engine::FileSecureStorage(file).Get("Credentials"), "a:1");
}

// ---- data folder -----------------------------------------------------------------

TEST(DataFolder, NamesStayInsideTheFolder) {
  struct Case {
    const char* name;
    const char* relative;
  };
  // Leading and repeated slashes and "." parts are dropped, and ".." removes the part before it:
  // "a/../b" becomes "b". A name that climbs above the folder, as "a/../../outside" does, or that
  // leaves nothing, is refused and has a null expectation.
  const Case cases[] = {
      {"/korvel_save01.json", "korvel_save01.json"},
      {"korvel_save01.json", "korvel_save01.json"},
      {"CamShots/1.png", "CamShots/1.png"},
      {"//a/./b", "a/b"},
      {"a/../b", "b"},
      {"..", nullptr},
      {"../outside", nullptr},
      {"a/../../outside", nullptr},
      {"", nullptr},
      {"/", nullptr},
      {".", nullptr},
  };
  for (const auto& c : cases) {
    auto rel = engine::DataFolderRelativePath(c.name);
    if (c.relative) {
      ASSERT_TRUE(rel.has_value()) << c.name;
      // generic_string uses forward slashes on any platform, matching the table.
      EXPECT_EQ(rel->generic_string(), c.relative) << c.name;
    } else {
      EXPECT_FALSE(rel.has_value()) << c.name;
    }
  }
}

// One sequence for any folder type, so the implementations are held to the same results. It
// expects a folder without these files. A failed ASSERT leaves this function only, and the calling
// test goes on.
template <class Folder>
void ExerciseFolder(Folder& folder) {
  EXPECT_FALSE(folder.Exists("/korvel_save01.json"));
  EXPECT_FALSE(folder.ReadText("/korvel_save01.json").has_value());
  ASSERT_TRUE(folder.WriteText("/korvel_save01.json", "{\"Version\":11}"));
  // Written with a leading slash and found without one: both spellings name the same file.
  EXPECT_TRUE(folder.Exists("korvel_save01.json"));
  EXPECT_EQ(folder.ReadText("/korvel_save01.json"), "{\"Version\":11}");

  ASSERT_TRUE(folder.Move("/korvel_save01.json", "/korvel_save01__migrationbackup"));
  EXPECT_FALSE(folder.Exists("/korvel_save01.json"));
  EXPECT_EQ(folder.ReadText("/korvel_save01__migrationbackup"), "{\"Version\":11}");
  EXPECT_FALSE(folder.Move("/missing", "/other"));

  // The logs folder does not exist yet, so appending has to create both the folder and the file.
  ASSERT_TRUE(folder.AppendText("logs/analytics.jsonl", "a\n"));
  ASSERT_TRUE(folder.AppendText("logs/analytics.jsonl", "b\n"));
  EXPECT_EQ(folder.ReadText("logs/analytics.jsonl"), "a\nb\n");

  EXPECT_TRUE(folder.Delete("/korvel_save01__migrationbackup"));
  EXPECT_FALSE(folder.Exists("/korvel_save01__migrationbackup"));
  // Deleting a file that is not there counts as success, whereas moving one fails.
  EXPECT_TRUE(folder.Delete("/never_there"));

  EXPECT_FALSE(folder.WriteText("../escape.txt", "x"));
  EXPECT_FALSE(folder.ReadText("../../etc/passwd").has_value());
}

TEST(DataFolder, DiskAndMemoryFoldersBehaveAlike) {
  TempDir dir;
  engine::DiskDataFolder disk(dir / "data");
  engine::Log::SetStderrEnabled(false);
  ExerciseFolder(disk);
  engine::Log::SetStderrEnabled(true);
  // From the data subfolder, "../escape.txt" would land here, so this confirms on disk that the
  // refused write left nothing outside.
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "logs" / "analytics.jsonl"));
  engine::MemoryDataFolder memory;
  ExerciseFolder(memory);
}

TEST(DataFolder, DefaultFollowsTheUserDataHome) {
  // Copies the value, since the pointer from getenv may not survive a later setenv. An empty
  // optional marks a variable that was unset, so restore can remove it again.
  auto keep = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  };
  auto xdg = keep("XDG_DATA_HOME");
  auto home = keep("HOME");
  setenv("HOME", "/home/tester", 1);
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(engine::DefaultDataFolderPath(), "/data/home/korvel");
  // A relative XDG_DATA_HOME is ignored, and the path falls back to .local/share under HOME, just
  // as when the variable is unset.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(engine::DefaultDataFolderPath(), "/home/tester/.local/share/korvel");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(engine::DefaultDataFolderPath(), "/home/tester/.local/share/korvel");
  // The checks above are EXPECTs, which do not leave the test on failure, so the environment is
  // restored even when one fails.
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace

/*
 * Checks how the server's settings are put together and when they are refused. LoadConfig fills a
 * Config from the defaults, then from a settings file if one is named, then from the environment,
 * each later source winning. ValidateConfig and Server::Start then judge the result. Environment
 * variables belong to the whole process, so the loading tests pin those they depend on with
 * ScopedEnv.
 */
#include "server/config.h"
#include "server/server.h"
#include "tests/server/server_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvel::server {
namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope. The old value is copied first, because setenv
  // may invalidate the pointer getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty optional means the variable was not set before, so the destructor removes it instead of
  // setting it to empty text.
  std::optional<std::string> old_;
};

TEST(ServerConfig, ShippedDefaultsCarryAUsableSalt) {
  ScopedEnv noSalt(kDigestSaltEnv, nullptr);
  ScopedEnv noDefaults(kDefaultsFileEnv, nullptr);
  Config c;
  std::string error;
  ASSERT_TRUE(LoadConfig("", c, &error)) << error;
  EXPECT_EQ(Utf8Length(c.digestSalt), kDigestSaltLength);
  c.dbPath = "x.db";
  EXPECT_TRUE(ValidateConfig(c, &error)) << error;
}

TEST(ServerConfig, SettingsFileThenEnvironmentOverrideTheDefaults) {
  testing::TempDir dir;
  dir.Write("settings.json", R"({"digest_salt":"FromFile-14chr","saves_kept":4,"backend_url":"ignored"})");
  ScopedEnv noSalt(kDigestSaltEnv, nullptr);
  Config c;
  std::string error;
  ASSERT_TRUE(LoadConfig(dir.File("settings.json"), c, &error)) << error;
  EXPECT_EQ(c.digestSalt, "FromFile-14chr");
  EXPECT_EQ(c.savesKept, 4);
  {
    ScopedEnv salt(kDigestSaltEnv, "FromEnvir-14ch");
    ASSERT_TRUE(LoadConfig(dir.File("settings.json"), c, &error));
    EXPECT_EQ(c.digestSalt, "FromEnvir-14ch");
  }
  // Text where a number belongs fails the load, and the error names the key.
  dir.Write("bad.json", R"({"saves_kept":"ten"})");
  EXPECT_FALSE(LoadConfig(dir.File("bad.json"), c, &error));
  EXPECT_NE(error.find("saves_kept"), std::string::npos);
  EXPECT_FALSE(LoadConfig(dir.File("missing.json"), c, &error));
}

TEST(ServerConfig, StartRefusesWithoutAUsableSaltAndNeverEchoesIt) {
  testing::TempDir dir;
  struct Case {
    const char* salt;
    const char* expected;
  } cases[] = {
      {"", "no digest salt configured"},
      {"Thirteen-char", "the digest salt must have 14 characters"},
      {"Fifteen-chars!!", "the digest salt must have 14 characters"},
  };
  // 13 and 15 characters sit on either side of the required 14. Comparing the whole message also
  // proves that the salt is not in it.
  for (const Case& c : cases) {
    Config config;
    config.dbPath = dir.File("k.db");
    config.digestSalt = c.salt;
    Server server;
    std::string error;
    EXPECT_EQ(server.Start(config, &error), 0) << c.salt;
    EXPECT_EQ(error, c.expected);
  }
  // Characters, not bytes: a salt of 14 characters with non-ASCII ones is accepted.
  Config config;
  config.dbPath = dir.File("k.db");
  // 14 characters but 15 bytes in UTF-8, as ä takes two.
  config.digestSalt = "Sälz-und-Pfeff";
  config.secretHashIterations = 1;
  Server server;
  std::string error;
  EXPECT_NE(server.Start(config, &error), 0) << error;
}

}  // namespace
}  // namespace korvel::server

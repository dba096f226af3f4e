// Shared set-up for tests that touch the process-wide savegame: a fixed game
// clock the test moves by hand, an in-memory data folder, and fixed answers of
// the planet and the totals over its bases (the running game's stand-in).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/testing/planet_stand_in.h"
#include "core/testing/process_state.h"
#include "engine/data/datetime.h"
#include "engine/platform/data_folder.h"
#include "save/savegame.h"

namespace korvel::testing {

inline std::string ReadFixture(const std::string& relative) {
  std::ifstream in(std::string(KORVEL_TEST_FIXTURES) + "/" + relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// 2026-03-14T09:26:53.5897932Z
inline engine::DateTime TestNow() {
  return engine::DateTime(engine::DateTime::FromParts(2026, 3, 14, 9, 26, 53)->Ticks() + 5897932,
                          engine::DateTimeKind::Utc);
}

class SavegameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    now = TestNow();
    ResetProcessState();
    Savegame::services.now = [this] { return now; };
    Savegame::services.applicationVersion = "1.4.2";
    Savegame::services.dataFolder = &folder;
    system.Bind();
    system.currentPlanetId = "Planet_01";
  }
  void TearDown() override { ResetProcessState(); }

  engine::DateTime now;
  engine::MemoryDataFolder folder;
  PlanetStandIn system;
};

}  // namespace korvel::testing

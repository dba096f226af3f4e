/*
 * Checks time conversion both ways: ISO text inside a save to 100-nanosecond ticks since
 * 0001-01-01, and Unix milliseconds to UTC text. A table of accepted and refused texts goes
 * through the save reader. Formatted times are compared with fixed strings, then parsed back to
 * the same instant.
 */
#include "server/savegame_check.h"
#include "server/time_util.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::server {
namespace {

// The save's times decide which upload is newest, so the server must read them exactly as
// the game writes and reads them.
TEST(IsoTime, SaveTimesAreReadInTheGameFormsToTicks) {
  struct Case {
    const char* text;
    // Empty means the text must be refused; 0 cannot say that, being the valid reading of
    // 0001-01-01T00:00:00.
    std::optional<int64_t> ticks;
  } cases[] = {
      {"0001-01-01T00:00:00", 0},
      {"2026-12-26T05:18:27.1234567Z", 639338591071234567},
      {"2026-12-26T05:18:27.1234567", 639338591071234567},  // no suffix: taken as it stands
      {"2026-12-26T07:18:27.1234567+02:00", 639338591071234567},
      {"2026-12-26T05:18:27.123456789Z", 639338591071234567},  // below a tick is dropped
      {"2024-02-29T23:59:59Z", 638448479990000000},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2026-12-26 05:18:27Z", std::nullopt},
      {"2026-12-26T05:18:27ZZ", std::nullopt},
      {"2026-12-26T05:18:27.Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"0000-12-31T00:00:00Z", std::nullopt},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string save = std::string(R"({"PlanetStarted":")") + c.text + R"("})";
    SaveOrder order;
    std::string reason;
    EXPECT_EQ(ReadSaveOrderText(save, order, reason), c.ticks.has_value()) << c.text;
    // The order is compared only for accepted texts; after a refusal its contents are not checked.
    if (c.ticks) {
      EXPECT_EQ(order.planetStartedTicks, *c.ticks) << c.text;
    }
  }
}

TEST(IsoTime, FormatsUtcWithTheFractionOnlyWhenSet) {
  EXPECT_EQ(FormatIsoUtc(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(FormatIsoUtc(1'798'262'307'123), "2026-12-26T05:18:27.123Z");
  // Trailing zeros of the fraction are dropped, so 100 ms gives .1 and not .100.
  EXPECT_EQ(FormatIsoUtc(1'798'262'307'100), "2026-12-26T05:18:27.1Z");
  // The middle value is 2000-02-29, the leap day of a century year.
  for (int64_t ms : {int64_t{0}, int64_t{951'782'400'000}, int64_t{1'798'262'307'123}}) {
    std::optional<engine::DateTime> back = engine::DateTime::ParseIso8601(FormatIsoUtc(ms));
    ASSERT_TRUE(back) << ms;
    EXPECT_TRUE(back->IsUtc()) << ms;
    EXPECT_EQ(back->ToUnixMilliseconds(), ms);
    EXPECT_EQ(*back, DateTimeFromUnixMillis(ms)) << ms;
  }
}

}  // namespace
}  // namespace korvel::server

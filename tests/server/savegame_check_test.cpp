#include "server/savegame_check.h"

#include <gtest/gtest.h>

namespace korvel::server {
namespace {

TEST(SaveOrderText, ReadsTheTopLevelTimesOfAValidObjectOnly) {
  constexpr int64_t kDay = 864'000'000'000;  // ticks
  struct Case {
    const char* text;
    bool ok;
    int64_t planetStarted, saved;
  } cases[] = {
      {R"({"Saved":"0001-01-02T00:00:00","PlanetStarted":"0001-01-03T00:00:00Z"})", true, 2 * kDay, kDay},
      {R"({"Bases":{"B":{"Saved":"garbage","PlanetStarted":5}},"Saved":null})", true, 0, 0},
      {R"({"Wallet":[{"Saved":1}]})", true, 0, 0},
      {R"({})", true, 0, 0},
      {R"({"Saved":"yesterday"})", false, 0, 0},
      {R"({"PlanetStarted":12})", false, 0, 0},
      {R"({"Saved":{"x":1}})", false, 0, 0},
      {R"([{"Saved":"0001-01-02T00:00:00"}])", false, 0, 0},
      {R"("text")", false, 0, 0},
      {R"({"a":1} {"b":2})", false, 0, 0},
      {R"({"a":1)", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SaveOrder order;
    std::string reason;
    EXPECT_EQ(ReadSaveOrderText(c.text, order, reason), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(order.planetStartedTicks, c.planetStarted) << c.text;
      EXPECT_EQ(order.savedTicks, c.saved) << c.text;
    } else {
      EXPECT_FALSE(reason.empty()) << c.text;
    }
  }
}

TEST(SavedTimeStamp, SetsOnlyTheTopLevelSavedAndKeepsTheRestAsItStands) {
  constexpr const char* kNow = "2026-12-26T05:18:27.123Z";
  struct Case {
    const char* text;
    const char* stamped;
  } cases[] = {
      {R"({"Saved":"0001-01-01T00:00:00","Wallet":{"Saved":"x"}})",
       R"({"Saved":"2026-12-26T05:18:27.123Z","Wallet":{"Saved":"x"}})"},
      {R"({ "Bases": {"B": {"Saved": "y"}}, "Saved" : null })",
       R"({ "Bases": {"B": {"Saved": "y"}}, "Saved" : "2026-12-26T05:18:27.123Z" })"},
      {R"({"Created":"2026-12-01T10:00:00Z"})",
       R"({"Saved":"2026-12-26T05:18:27.123Z","Created":"2026-12-01T10:00:00Z"})"},
      {R"( { } )", R"( {"Saved":"2026-12-26T05:18:27.123Z" } )"},
      // Brackets, quotes and the key inside strings, escapes at a string's end and values
      // longer than one scanning step are skipped as text.
      {R"({"Note":"a \"Saved\" {[ text running past sixteen bytes ]}","Deep":[[{"Saved":"z"}],"\\",{}],)"
       R"("Saved":"0001-01-01T00:00:00","Tail":"]}"})",
       R"({"Note":"a \"Saved\" {[ text running past sixteen bytes ]}","Deep":[[{"Saved":"z"}],"\\",{}],)"
       R"("Saved":"2026-12-26T05:18:27.123Z","Tail":"]}"})"},
  };
  for (const Case& c : cases) {
    const std::string stamped = WithSavedTime(c.text, kNow);
    EXPECT_EQ(stamped, c.stamped) << c.text;
    SaveOrder order;
    std::string reason;
    EXPECT_TRUE(ReadSaveOrderText(stamped, order, reason)) << reason;
  }
}

}  // namespace
}  // namespace korvel::server

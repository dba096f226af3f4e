/*
 * Checks the easing curves in three ways: the ends of every type, single points worked out by
 * hand, and the curves that leave the 0 to 1 range on their way.
 */
#include <gtest/gtest.h>

#include "engine/world/ease.h"

namespace engine {
namespace {

// The ends are compared exactly, so a curve whose formula only comes close to 0 or 1 fails.
TEST(Ease, EveryTypeStartsAtZeroAndEndsAtOne) {
  for (Ease e : EnumValues<Ease>()) {
    SCOPED_TRACE(std::string(EnumName(e)));
    EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
    EXPECT_EQ(Evaluate(e, -3.0f), 0.0f);  // clamped
    EXPECT_EQ(Evaluate(e, 7.0f), 1.0f);
  }
}

TEST(Ease, KnownValues) {
  // QuintOut at 0.5 is 1 - 0.5^5 = 0.96875, and CircIn at 0.6 is 1 - sqrt(1 - 0.36) = 0.2.
  struct Case {
    Ease ease;
    float t, value;
  } cases[] = {
      {Ease::Linear, 0.25f, 0.25f},   {Ease::QuintOut, 0.5f, 0.96875f}, {Ease::QuartIn, 0.5f, 0.0625f},
      {Ease::CubicOut, 0.5f, 0.875f}, {Ease::QuadInOut, 0.25f, 0.125f}, {Ease::SineInOut, 0.5f, 0.5f},
      {Ease::SineIn, 0.5f, 0.29289f}, {Ease::SineOut, 0.5f, 0.70711f},  {Ease::BounceOut, 0.5f, 0.765625f},
      {Ease::CircIn, 0.6f, 0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(EnumName(c.ease)));
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.value, 1e-4f);
  }
}

TEST(Ease, ElasticAndBackOvershootBeforeSettling) {
  float maxElastic = 0, minBack = 0;
  // The ends are left out, as they are fixed at 0 and 1.
  for (int i = 1; i < 100; ++i) {
    maxElastic = std::max(maxElastic, Evaluate(Ease::ElasticOut, i / 100.0f));
    minBack = std::min(minBack, Evaluate(Ease::BackIn, i / 100.0f));
  }
  EXPECT_GT(maxElastic, 1.0f);
  EXPECT_LT(minBack, 0.0f);
}

}  // namespace
}  // namespace engine

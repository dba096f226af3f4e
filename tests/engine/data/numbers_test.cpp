/*
 * Runs the engine's rounding, float-to-integer conversion and saturating 64-bit helpers over
 * tables of inputs, with rows chosen where a result ties, truncates or passes the range of its
 * type. Each row is independent, and its input is streamed into the failure message so the failing
 * row can be told apart. The tests share nothing but the four constants for infinity, NaN and the
 * 64-bit limits.
 */
#include "engine/data/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(Numbers, RoundHalfEven) {
  struct Case {
    double in;
    double out;
  };
  // The -0.5 row also accepts a negative zero, since -0.0 == 0. 0.49999999999999994 is the largest
  // double below 0.5; floor(x + 0.5) would turn it into 1. 4503599627370495.5 lies midway between
  // two integers, and the even one, ending in 496, must win.
  const Case cases[] = {{0.5, 0},
                        {1.5, 2},
                        {2.5, 2},
                        {3.5, 4},
                        {-0.5, 0},
                        {-1.5, -2},
                        {-2.5, -2},
                        {2.4, 2},
                        {2.6, 3},
                        {-2.6, -3},
                        {7, 7},
                        {0.49999999999999994, 0},
                        {4503599627370495.5, 4503599627370496},
                        {1e300, 1e300}};
  for (const auto& c : cases) EXPECT_EQ(engine::RoundHalfEven(c.in), c.out) << c.in;

  struct IntCase {
    float in;
    int out;
  };
  const IntCase ints[] = {{2.5f, 2}, {3.5f, 4}, {-3.5f, -4}, {0.49999997f, 0}, {1e10f, INT32_MAX}, {-1e10f, INT32_MIN}};
  for (const auto& c : ints) EXPECT_EQ(engine::RoundHalfEvenToInt(c.in), c.out) << c.in;
  EXPECT_EQ(engine::RoundHalfEvenToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Numbers, FloatToIntegerHasDefinedResults) {
  struct Case {
    double in;
    int64_t out64;
    int32_t out32;
  };
  // 9223372036854775808.0 is 2^63, one more than kMax, and must clamp; its negative is exactly
  // kMin and fits. Fractions are cut toward zero, so 2147483647.9 still fits in 32 bits.
  const Case cases[] = {{kNaN, 0, 0},
                        {kInf, kMax, INT32_MAX},
                        {-kInf, kMin, INT32_MIN},
                        {9223372036854775808.0, kMax, INT32_MAX},
                        {-9223372036854775808.0, kMin, INT32_MIN},
                        {1e30, kMax, INT32_MAX},
                        {2147483647.9, 2147483647, INT32_MAX},
                        {2147483648.0, 2147483648LL, INT32_MAX},
                        {-2147483648.9, -2147483648LL, INT32_MIN},
                        {-2.9, -2, -2},
                        {2.9, 2, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(engine::FloatToInt64(c.in), c.out64) << c.in;
    EXPECT_EQ(engine::FloatToInt32(c.in), c.out32) << c.in;
  }
  EXPECT_EQ(engine::FloorToInt(-0.5f), -1);
  EXPECT_EQ(engine::CeilToInt(-0.5f), 0);
  EXPECT_EQ(engine::CeilToInt(1.0001f), 2);
  EXPECT_EQ(engine::FloorToInt(3e9f), INT32_MAX);
}

TEST(Numbers, SaturatingArithmetic) {
  struct Case {
    int64_t a, b, sum, diff, prod;
  };
  // Only a true overflow clamps. -1 - kMin is exactly kMax, while 0 - kMin is one too large and is
  // held at kMax. 4e9 * -4e9 is -1.6e19, below kMin.
  const Case cases[] = {
      {2, 3, 5, -1, 6},
      {kMax, 1, kMax, kMax - 1, kMax},
      {kMin, -1, kMin, kMin + 1, kMax},
      {kMin, 1, kMin + 1, kMin, kMin},
      {kMax, kMax, kMax, 0, kMax},
      {kMin, kMax, -1, kMin, kMin},
      {-1, kMin, kMin, kMax, kMax},
      {0, kMin, kMin, kMax, 0},
      {4'000'000'000LL, -4'000'000'000LL, 0, 8'000'000'000LL, kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::SatAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(engine::SatSub(c.a, c.b), c.diff) << c.a << " - " << c.b;
    EXPECT_EQ(engine::SatMul(c.a, c.b), c.prod) << c.a << " * " << c.b;
  }
}

}  // namespace

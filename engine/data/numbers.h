#pragma once
// Number helpers with defined results where a plain cast would be undefined:
// NaN converts to 0, infinities and out-of-range values saturate.

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::floor(x);
  double diff = x - r;  // exact for every finite double
  if (diff > 0.5) return r + 1.0;
  if (diff < 0.5) return r;
  return std::fmod(r, 2.0) == 0.0 ? r : r + 1.0;
}

inline int64_t FloatToInt64(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 is exactly representable; anything at or above it does not fit.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (x >= kTwo63) return std::numeric_limits<int64_t>::max();
  if (x < -kTwo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);  // truncates toward zero
}

inline int32_t FloatToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

inline int RoundHalfEvenToInt(float x) { return FloatToInt32(RoundHalfEven(static_cast<double>(x))); }
inline int64_t RoundHalfEvenToInt64(double x) { return FloatToInt64(RoundHalfEven(x)); }
inline int FloorToInt(float x) { return FloatToInt32(std::floor(static_cast<double>(x))); }
inline int CeilToInt(float x) { return FloatToInt32(std::ceil(static_cast<double>(x))); }

inline int64_t SatAdd(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return r;
}

inline int64_t SatSub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) {
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return r;
}

inline int64_t SatMul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) {
    return ((a < 0) != (b < 0)) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return r;
}

}  // namespace engine

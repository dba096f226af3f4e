/*
 * Maps progress t to an eased value. Evaluate settles both ends itself and passes only values
 * strictly between 0 and 1 to Raw, so the formulas there need not be exact at the ends. The bounce
 * cases share one piecewise curve, flipped or halved as needed.
 */
#include "engine/world/ease.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kPiF = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;
// The in-out curve halves the height of each swing. The larger constant, about 2.595, makes up for
// that, so it still dips to about -0.1 as BackIn does.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of equal steepness that meet at height 1, with low points at 0, 0.75, 0.9375 and
// 0.984375. At t = 1/d the first gives 1, and the second gives 0.25 + 0.75 = 1, so there is no
// jump.
float BounceOutF(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float Raw(Ease e, float t) {
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::SineIn:
      return 1.0f - std::cos(t * kPiF * 0.5f);
    case Ease::SineOut:
      return std::sin(t * kPiF * 0.5f);
    case Ease::SineInOut:
      return -(std::cos(kPiF * t) - 1.0f) * 0.5f;
    case Ease::QuadIn:
      return t * t;
    case Ease::QuadOut:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::QuadInOut:
      // The second half mirrors the first about (0.5, 0.5): t = 0.25 gives 0.125 and t = 0.75
      // gives 1 - 0.25 * 0.5 = 0.875. The other in-out powers follow the same pattern.
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) * 0.5f;
    case Ease::CubicIn:
      return t * t * t;
    case Ease::CubicOut:
      return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::CubicInOut:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) * 0.5f;
    case Ease::QuartIn:
      return t * t * t * t;
    case Ease::QuartOut:
      return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::QuartInOut:
      return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) * 0.5f;
    case Ease::QuintIn:
      return t * t * t * t * t;
    case Ease::QuintOut:
      return 1.0f - std::pow(1.0f - t, 5.0f);
    case Ease::QuintInOut:
      return t < 0.5f ? 16.0f * t * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 5.0f) * 0.5f;
    case Ease::ExpoIn:
      // Tends to 2^-10, about 0.001, as t nears 0; the exact 0 comes from Evaluate.
      return std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::ExpoOut:
      return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::ExpoInOut:
      return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) * 0.5f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) * 0.5f;
    case Ease::CircIn:
      // Rounding could push the radicand just below zero, where sqrt gives NaN, hence the max.
      return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
    case Ease::CircOut:
      return std::sqrt(std::max(0.0f, 1.0f - (t - 1.0f) * (t - 1.0f)));
    case Ease::CircInOut:
      return t < 0.5f ? (1.0f - std::sqrt(std::max(0.0f, 1.0f - 4.0f * t * t))) * 0.5f
                      : (std::sqrt(std::max(0.0f, 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f))) + 1.0f) * 0.5f;
    case Ease::BackIn:
      return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::BackOut: {
      float u = t - 1.0f;
      return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::BackInOut:
      return t < 0.5f
                 ? (std::pow(2.0f * t, 2.0f) * ((kBackInOut + 1.0f) * 2.0f * t - kBackInOut)) * 0.5f
                 : (std::pow(2.0f * t - 2.0f, 2.0f) * ((kBackInOut + 1.0f) * (t * 2.0f - 2.0f) + kBackInOut) + 2.0f) *
                       0.5f;
    case Ease::ElasticIn: {
      constexpr float c = 2.0f * kPiF / 3.0f;
      // A sine of period 0.3 in t under a growing exponential. The 10.75 offset puts the phase at
      // -pi/2 when t = 1, so the negated product ends at 1.
      return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c);
    }
    case Ease::ElasticOut: {
      constexpr float c = 2.0f * kPiF / 3.0f;
      return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c) + 1.0f;
    }
    case Ease::ElasticInOut: {
      constexpr float c = 2.0f * kPiF / 4.5f;
      // At t = 0.5 the sine is -1 and the power is 1, so both branches give 0.5 and the halves
      // join.
      return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c)) * 0.5f
                      : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c)) * 0.5f + 1.0f;
    }
    case Ease::BounceIn:
      return 1.0f - BounceOutF(1.0f - t);
    case Ease::BounceOut:
      return BounceOutF(t);
    case Ease::BounceInOut:
      return t < 0.5f ? (1.0f - BounceOutF(1.0f - 2.0f * t)) * 0.5f : (1.0f + BounceOutF(2.0f * t - 1.0f)) * 0.5f;
  }
  // Reached only by an int cast to Ease that matches no enumerator; it acts as Linear.
  return t;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  if (!(t > 0.0f)) return 0.0f;  // also catches NaN
  if (t >= 1.0f) return 1.0f;
  return Raw(ease, t);
}

}  // namespace engine

#pragma once
// Easing curves: f(0) = 0 and f(1) = 1 for every type; Back and Elastic overshoot in between.

#include "engine/data/enum_traits.h"

namespace engine {

enum class Ease : int {
  Linear = 0,
  SineIn,
  SineOut,
  SineInOut,
  QuadIn,
  QuadOut,
  QuadInOut,
  CubicIn,
  CubicOut,
  CubicInOut,
  QuartIn,
  QuartOut,
  QuartInOut,
  QuintIn,
  QuintOut,
  QuintInOut,
  ExpoIn,
  ExpoOut,
  ExpoInOut,
  CircIn,
  CircOut,
  CircInOut,
  BackIn,
  BackOut,
  BackInOut,
  ElasticIn,
  ElasticOut,
  ElasticInOut,
  BounceIn,
  BounceOut,
  BounceInOut,
};

ENGINE_ENUM(Ease, Name, Linear, SineIn, SineOut, SineInOut, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut,
            QuartIn, QuartOut, QuartInOut, QuintIn, QuintOut, QuintInOut, ExpoIn, ExpoOut, ExpoInOut, CircIn, CircOut,
            CircInOut, BackIn, BackOut, BackInOut, ElasticIn, ElasticOut, ElasticInOut, BounceIn, BounceOut,
            BounceInOut)

// The ease a tween gets when its creator names none.
inline constexpr Ease kDefaultEase = Ease::QuartIn;

// t is clamped to [0, 1]; the result is exact at both ends.
float Evaluate(Ease ease, float t);

}  // namespace engine

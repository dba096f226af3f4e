#pragma once
// A light placed in a scene: its kind, strength and whether it casts shadows. The software
// renderer shades with a fixed sun, so this is what a scene says about its lighting, kept for the
// quality levels and for renderers that read it.

#include "engine/core/component.h"
#include "engine/data/enum_traits.h"

namespace engine {

enum class LightType { Directional, Point, Spot };
ENGINE_ENUM(LightType, Name, Directional, Point, Spot)

class Light final : public Component {
 public:
  LightType type = LightType::Directional;
  float intensity = 1.0f;
  bool shadows = false;

  void describe(Fields& f) override;
};

}  // namespace engine

#pragma once
// Drawable widgets: the Graphic base and Image.
//
// What a graphic shows on screen is its colour times its tint (buttons' pressed look), with the
// alpha further multiplied by the canvas groups above it and by its cross-fade value. A graphic
// with raycastTarget set takes pointer hits over its whole rectangle, whatever its alpha; one
// without is transparent to the pointer.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/data/enum_traits.h"
#include "engine/world/color.h"
#include "engine/world/tween.h"

namespace engine {

class Canvas;
class RectTransform;
class Sprite;

class Graphic : public Component, public IAlphaTarget {
 public:
  Color color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  // Alpha of the colour (what tweens fade).
  float GetAlpha() const override { return color_.a; }
  void SetAlpha(float a) override { color_.a = a; }

  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool v) { raycastTarget_ = v; }

  // A multiplier the widget's owner controls (buttons tint their target graphic).
  Color tint() const { return tint_; }
  void SetTint(const Color& c) { tint_ = c; }

  // Fades a separate alpha multiplier to `alpha` over `duration` seconds (game time unless
  // ignoreTimeScale); a duration of 0 sets it at once. A new fade replaces a running one.
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  float crossFadeAlpha() const { return crossFade_; }

  RectTransform* rectTransform() const;
  // The root canvas above, or null.
  Canvas* canvas() const;

  // The colour the screen shows (groups and fades applied).
  Color EffectiveColor() const;
  // Drawn and hit at all: active, enabled, some canvas above.
  bool IsDrawn() const;

  // Whether a local point of the rectangle takes a hit; the whole rectangle by default.
  virtual bool HitsLocalPoint(glm::vec2 local) const;
  // The size the content asks for (layouts and size fitters read it).
  virtual glm::vec2 preferredSize() const { return {0.0f, 0.0f}; }

  void describe(Fields& f) override;

 protected:
  void Awake() override;

 private:
  Color color_ = Color::White();
  Color tint_ = Color::White();
  bool raycastTarget_ = true;
  float crossFade_ = 1.0f;
  TweenHandle fade_;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
ENGINE_ENUM(ImageType, Name, Simple, Sliced, Tiled, Filled)
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
ENGINE_ENUM(FillMethod, Name, Horizontal, Vertical, Radial90, Radial180, Radial360)

// Fill origins, by method: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1; radial fills
// Bottom 0 / Right 1 / Top 2 / Left 3 (Radial90 names corners: BottomLeft 0, TopLeft 1,
// TopRight 2, BottomRight 3).
namespace fill_origin {
inline constexpr int Left = 0, Right = 1, Bottom = 0, Top = 1;
inline constexpr int RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3;
}  // namespace fill_origin

// A light band swept across an image; position runs 0..1 from the left edge to the right.
struct ImageShine {
  bool enabled = false;
  float position = 0.0f;
  float width = 0.25f;         // fraction of the image width
  float angleDegrees = 20.0f;  // tilt of the band from the vertical
  Color color{1.0f, 1.0f, 1.0f, 0.6f};
  void describe(Fields& f);
};

// The image burning away: amount 0 shows all of it, 1 none; an edge of edgeColor marks the front.
struct ImageDissolve {
  bool enabled = false;
  float amount = 0.0f;
  float edgeWidth = 0.05f;
  Color edgeColor{1.0f, 0.6f, 0.1f, 1.0f};
  void describe(Fields& f);
};

class Image : public Graphic {
 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> s);
  void SetSprite(std::nullptr_t) { SetSprite(std::shared_ptr<Sprite>()); }
  // Looks the packed image up (Sprites::Load); a missing one leaves the image without a sprite and
  // returns false.
  bool SetSprite(std::string_view path);
  // The path of the last sprite set by path ("" otherwise).
  const std::string& spritePath() const { return spritePath_; }

  ImageType type() const { return type_; }
  void SetType(ImageType t) { type_ = t; }
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m) { fillMethod_ = m; }
  int fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int o) { fillOrigin_ = o; }
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool c) { fillClockwise_ = c; }
  // Clamped to 0..1 (NaN counts as 0). Only Filled images show it, but every image keeps it.
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool p) { preserveAspect_ = p; }

  ImageShine& shine() { return shine_; }
  const ImageShine& shine() const { return shine_; }
  ImageDissolve& dissolve() { return dissolve_; }
  const ImageDissolve& dissolve() const { return dissolve_; }

  // The sprite's pixel size (0 without a sprite).
  glm::vec2 preferredSize() const override;
  // Sizes the rectangle to the sprite's pixels.
  void SetNativeSize();

  void describe(Fields& f) override;

 private:
  std::shared_ptr<Sprite> sprite_;
  std::string spritePath_;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  float fillAmount_ = 1.0f;
  bool preserveAspect_ = false;
  ImageShine shine_;
  ImageDissolve dissolve_;
};

}  // namespace engine

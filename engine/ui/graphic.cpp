/*
 * Computes how a widget looks, where it is hit and what size it asks for, and saves and loads its
 * settings. Graphic combines colour, tint, group alpha and cross-fade only when asked, so each can
 * change without disturbing the others. Image adds a sprite, whose pixel size feeds the layout; a
 * change of sprite is therefore reported through NoteLayoutChange.
 */
#include "engine/ui/graphic.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/canvas.h"
#include "engine/ui/detail/layout_changes.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprites.h"
#include "engine/world/math.h"
#include "engine/world/texture.h"
#include "engine/data/fields.h"

namespace engine {

// ---- Graphic --------------------------------------------------------------

void Graphic::Awake() {
  if (gameObject()->GetComponent<RectTransform>() == nullptr) gameObject()->AddComponent<RectTransform>()->Sync();
}

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
  Canvas* c = gameObject()->GetComponentInParent<Canvas>(true);
  return c ? c->rootCanvas() : nullptr;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  // A running fade would go on writing crossFade_ over the new value, so it is stopped first.
  fade_.Stop();
  // Written as a negation so that a NaN duration, like zero or a negative one, sets the alpha at
  // once.
  if (!(duration > 0.0f) || !Tween::Exists()) {
    crossFade_ = alpha;
    return;
  }
  // Starts from the current value, so replacing a half-finished fade makes no jump.
  fade_ = Tween::Value(
      crossFade_, alpha, duration, [this](float v) { crossFade_ = v; }, this);
  fade_.SetRealTime(ignoreTimeScale);
}

Color Graphic::EffectiveColor() const {
  Color c(color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a);
  // A colour alpha of 0.8 with a white tint, a group alpha of 0.5 and a cross-fade of 0.5 gives
  // 0.2.
  c.a *= GroupStateOf(gameObject()).alpha * crossFade_;
  return c;
}

bool Graphic::IsDrawn() const { return isActiveAndEnabled() && canvas() != nullptr && !HiddenByFollower(gameObject()); }

bool Graphic::HitsLocalPoint(glm::vec2 local) const {
  const RectTransform* rt = rectTransform();
  if (rt == nullptr) return false;
  Rect r = rt->rect();
  // All four edges count as inside.
  return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

void Graphic::describe(Fields& f) { f("color", color_)("raycastTarget", raycastTarget_); }

// ---- Image ----------------------------------------------------------------

void ImageShine::describe(Fields& f) {
  f("enabled", enabled)("position", position)("width", width)("angle", angleDegrees)("color", color);
}

void ImageDissolve::describe(Fields& f) {
  f("enabled", enabled)("amount", amount)("edgeWidth", edgeWidth)("edgeColor", edgeColor);
}

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  if (s != sprite_) detail::NoteLayoutChange(this);
  sprite_ = std::move(s);
  // The path only describes a sprite that was set by path, so it must not outlive that sprite.
  spritePath_.clear();
}

bool Image::SetSprite(std::string_view path) {
  std::shared_ptr<Sprite> loaded = Sprites::Load(path);
  if (loaded != sprite_) detail::NoteLayoutChange(this);
  sprite_ = std::move(loaded);
  // Kept even when the load fails, so describe still writes the path that was asked for.
  spritePath_ = std::string(path);
  return sprite_ != nullptr;
}

// NaN is caught before the clamp, as comparisons with it are all false.
void Image::SetFillAmount(float v) { fillAmount_ = std::isnan(v) ? 0.0f : Clamp01(v); }

glm::vec2 Image::preferredSize() const {
  if (!sprite_) return {0.0f, 0.0f};
  Rect r = sprite_->rect();
  return {r.width, r.height};
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (rt == nullptr || !sprite_) return;
  glm::vec2 s = preferredSize();
  rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, s.x);
  rt->SetSizeWithCurrentAnchors(RectAxis::Vertical, s.y);
}

void Image::describe(Fields& f) {
  Graphic::describe(f);
  // The path and amount go through local copies, so values read in pass through the setters
  // instead of landing in the members unchecked; a stored amount of 1.5 becomes 1.
  std::string path = spritePath_;
  float amount = fillAmount_;
  f("sprite", path)("type", type_)("fillMethod", fillMethod_)("fillOrigin", fillOrigin_)(
      "fillClockwise", fillClockwise_)("fillAmount", amount)("preserveAspect", preserveAspect_)("shine", shine_)(
      "dissolve", dissolve_);
  if (f.reading()) {
    detail::NoteLayoutChange();
    SetFillAmount(amount);
    // An empty path leaves the present sprite alone, and an unchanged one is not loaded again.
    if (!path.empty() && path != spritePath_) SetSprite(std::string_view(path));
  }
}

}  // namespace engine

#include "engine/ui/graphic.h"

#include <cmath>
#include <cstdio>

#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprites.h"
#include "engine/world/texture.h"

namespace engine {

KORVEL_REGISTER_COMPONENT(engine::Image);

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ParseColorText(std::string_view text, Color& out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  float ch[4] = {0, 0, 0, 1};
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigit(text[i + 1]);
    int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = Color(ch[0], ch[1], ch[2], ch[3]);
  return true;
}

std::string ColorToHex(const Color& c) {
  Color32 b = Color32::FromColor(c);
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", b.r, b.g, b.b, b.a);
  return buf;
}

void DescribeColor(Fields& f, std::string_view name, Color& c) {
  Json j;
  if (!f.reading()) j = ColorToHex(c);
  f(name, j);
  if (!f.reading() || j.is_null()) return;
  if (j.is_string()) {
    Color parsed;
    if (ParseColorText(j.get<std::string>(), parsed)) {
      c = parsed;
    } else if (f.reader()) {
      f.reader()->fail("member \"" + std::string(name) + "\": expected a colour like \"#RRGGBB\"");
    }
    return;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) {
        if (f.reader()) f.reader()->fail("member \"" + std::string(name) + "\": colour channels must be numbers");
        return;
      }
      ch[i] = j[i].get<float>();
    }
    c = Color(ch[0], ch[1], ch[2], ch[3]);
    return;
  }
  if (f.reader()) f.reader()->fail("member \"" + std::string(name) + "\": expected a colour");
}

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
  fade_.Stop();
  if (!(duration > 0.0f) || !Tween::Exists()) {
    crossFade_ = alpha;
    return;
  }
  fade_ = Tween::Value(crossFade_, alpha, duration, [this](float v) { crossFade_ = v; }, this);
  fade_.SetRealTime(ignoreTimeScale);
}

Color Graphic::EffectiveColor() const {
  Color c(color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a);
  c.a *= GroupStateOf(gameObject()).alpha * crossFade_;
  return c;
}

bool Graphic::IsDrawn() const {
  return isActiveAndEnabled() && canvas() != nullptr && !HiddenByFollower(gameObject());
}

bool Graphic::HitsLocalPoint(glm::vec2 local) const {
  const RectTransform* rt = rectTransform();
  if (rt == nullptr) return false;
  Rect r = rt->rect();
  return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

void Graphic::describe(Fields& f) {
  DescribeColor(f, "color", color_);
  f("raycastTarget", raycastTarget_);
}

// ---- Image ----------------------------------------------------------------

void ImageShine::describe(Fields& f) {
  f("enabled", enabled)("position", position)("width", width)("angle", angleDegrees);
  DescribeColor(f, "color", color);
}

void ImageDissolve::describe(Fields& f) {
  f("enabled", enabled)("amount", amount)("edgeWidth", edgeWidth);
  DescribeColor(f, "edgeColor", edgeColor);
}

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  sprite_ = std::move(s);
  spritePath_.clear();
}

bool Image::SetSprite(std::string_view path) {
  sprite_ = Sprites::Load(path);
  spritePath_ = std::string(path);
  return sprite_ != nullptr;
}

void Image::SetFillAmount(float v) {
  if (std::isnan(v)) v = 0.0f;
  fillAmount_ = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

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
  std::string path = spritePath_;
  float amount = fillAmount_;
  f("sprite", path)("type", type_)("fillMethod", fillMethod_)("fillOrigin", fillOrigin_)("fillClockwise",
                                                                                        fillClockwise_)(
      "fillAmount", amount)("preserveAspect", preserveAspect_)("shine", shine_)("dissolve", dissolve_);
  if (f.reading()) {
    SetFillAmount(amount);
    if (!path.empty() && path != spritePath_) SetSprite(std::string_view(path));
  }
}

}  // namespace engine

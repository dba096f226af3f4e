/*
 * Shows a reward as a label that lives in a pool and is reused. Show spawns an object, which
 * OnSpawned resets, and then calls Init to fill in the text and icon and place it. The first
 * Update starts the fade, and every Update moves the label through Place; when the fade completes,
 * the object returns to the pool. State from an earlier use must therefore be reset in OnSpawned
 * or Init, since Awake only builds the parts that are lacking.
 */
#include "events/ufo_crash_reward_display.h"

#include <string>

#include "content/korvel_utility.h"
#include "core/game_context.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/data/enum_traits.h"
#include "engine/data/json.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/camera.h"

namespace korvel {

namespace {

constexpr engine::Color kLabelGold{1.0f, 0.788f, 0.251f, 1.0f};
constexpr int kLabelFont = 30;
constexpr float kIconSize = 44;

// Falls back to the engine's main camera when the game has no surface camera.
engine::Camera* SurfaceCamera() {
  if (engine::Camera* cam = Game().SurfaceCamera()) return cam;
  return engine::Camera::main();
}

engine::RectTransform* MakeRect(engine::GameObject* go, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
  engine::RectTransform* rt = engine::GetRectTransform(go);
  if (rt == nullptr) rt = go->AddComponent<engine::RectTransform>();
  rt->SetAnchors(anchor, anchor);
  rt->SetPivot({0.5f, 0.5f});
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return rt;
}

}  // namespace

const engine::Template& UfoCrashRewardDisplayController::DefaultTemplate() {
  // Parsed once, on first use, and kept for the life of the program, so Show can hold it by
  // reference.
  static const engine::Template kTemplate =
      engine::Template::FromJson(engine::Json::parse(R"({"name": "UfoCrashRewardDisplay",
                              "components": [{"type": "UfoCrashRewardDisplayController"}]})"));
  return kTemplate;
}

UfoCrashRewardDisplayController* UfoCrashRewardDisplayController::Show(const engine::Template& prefab, glm::vec3 pos,
                                                                       int64_t amount, ResourceType resource) {
  const engine::Template& t = prefab.valid() ? prefab : DefaultTemplate();
  if (!t.valid()) return nullptr;
  engine::GameObject* parent = Game().UfoRewardDisplayParent();
  engine::GameObject* go = engine::Pools::Get(kPoolName)->Spawn(t, pos, glm::quat(1, 0, 0, 0),
                                                                parent != nullptr ? parent->transform() : nullptr);
  auto* label = go != nullptr ? go->GetComponent<UfoCrashRewardDisplayController>() : nullptr;
  if (label == nullptr) {
    // A template without this component still produced an object; it goes back to the pool,
    // because no fade would ever return it.
    if (go != nullptr) engine::Pools::Despawn(kPoolName, go);
    return nullptr;
  }
  label->Init(pos, amount, resource);
  return label;
}

void UfoCrashRewardDisplayController::Awake() {
  engine::GameObject* go = gameObject();
  if (engine::GetRectTransform(go) == nullptr) MakeRect(go, {0.5f, 0.5f}, {0, 0}, {300, 60});
  group_ = GetComponent<engine::CanvasGroup>();
  if (!group_) group_ = go->AddComponent<engine::CanvasGroup>();
  // A label floats over the view: taps go through it.
  group_->SetBlocksRaycasts(false);
  if (!Icon) {
    engine::GameObject* icon = engine::CreateUiObject("Icon", transform());
    // The parts fill the default 300 by 60 rect from its left edge: the icon is centred at 22 and
    // covers 0 to 44, and the text is centred at 174 and covers 49 to 299.
    MakeRect(icon, {0, 0.5f}, {kIconSize * 0.5f, 0}, {kIconSize, kIconSize});
    Icon = icon->AddComponent<engine::Image>();
    Icon->SetRaycastTarget(false);
  }
  if (!Label) {
    engine::GameObject* text = engine::CreateUiObject("Amount", transform());
    MakeRect(text, {0, 0.5f}, {kIconSize + 130, 0}, {250, 56});
    Label = text->AddComponent<engine::Text>();
    Label->SetFontSize(kLabelFont);
    Label->SetColor(kLabelGold);
    Label->SetAlignment(engine::TextAnchor::MiddleLeft);
    Label->SetRaycastTarget(false);
  }
  camera_ = SurfaceCamera();
}

void UfoCrashRewardDisplayController::Init(glm::vec3 pos, int64_t amount, ResourceType resource) {
  // Set, never multiplied: a label handed out again keeps the same size.
  transform()->SetLocalScale(glm::vec3(kScale));
  Position = pos;
  if (engine::Text* text = Label.get())
    text->SetText("+ " + KorvelUtility::FormatNumber(static_cast<double>(amount), true));
  if (engine::Image* icon = Icon.get())
    icon->SetSprite(std::string_view("ResIcons/" + std::string(engine::EnumName(resource))));
  offset = 0;
  // Placed right away, because the spawn position is a world point and not yet the label's place
  // on the screen.
  Place();
}

void UfoCrashRewardDisplayController::OnSpawned() {
  // The previous use ended with alpha 0, so a reused label would stay invisible without this.
  if (engine::CanvasGroup* g = group_.get()) g->SetAlpha(1.0f);
  fade_.Stop();
  // Lets the next Update start a new fade; left true, the label would neither fade nor return to
  // the pool.
  animStarted = false;
  offset = 0;
  camera_ = SurfaceCamera();
}

void UfoCrashRewardDisplayController::Place() {
  engine::Camera* cam = camera_.get();
  engine::RectTransform* rt = engine::GetRectTransform(gameObject());
  if (cam == nullptr || rt == nullptr) return;
  const glm::vec3 s = cam->WorldToScreenPoint(Position);
  // A point behind the camera has no usable screen position, so the label stays where it last was.
  if (s.z <= 0) return;
  // The rise is added in screen units before the conversion to the parent's space, so it does not
  // depend on how far away the world point is.
  const glm::vec2 screen{s.x, s.y + offset};
  engine::RectTransform* parent = rt->parentRect();
  glm::vec2 local = screen;
  if (parent != nullptr && !parent->ScreenPointToLocal(screen, local)) return;
  rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rt->SetAnchoredPosition(local);
}

void UfoCrashRewardDisplayController::Update() {
  if (!animStarted) {
    animStarted = true;
    engine::Ref<UfoCrashRewardDisplayController> self = this;
    // The fade's completion is what returns the label to the pool, so it relies on the group that
    // Awake makes sure of.
    if (engine::CanvasGroup* g = group_.get()) {
      fade_ = engine::Tween::Alpha(g, 0.0f, fadeDuration).OnComplete([self] {
        if (UfoCrashRewardDisplayController* label = self.get()) {
          engine::Pools::Despawn(kPoolName, label->gameObject());
        }
      });
    }
  }
  Place();
  // At the default speed of 20 and a fade of 2 s, the label rises about 40 screen units before it
  // disappears.
  offset += speed * engine::Time::deltaTime();
}

void UfoCrashRewardDisplayController::describe(engine::Fields& f) {
  f("Label", Label)("Icon", Icon)("speed", speed)("fadeDuration", fadeDuration);
}

}  // namespace korvel

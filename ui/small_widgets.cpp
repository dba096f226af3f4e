/*
 * Implements small widgets that react to a tap, to their start or to the passing of frames. The
 * picker button reports its choice through an event and leaves the rest of the group to the
 * listener. The clipboard text shows an indicator and queues a delayed entry to hide it again. The
 * floating feedback is built entirely in code: ShowTextFeedback turns a world position into a
 * point in the parent's rectangle, creates the text there and calls Init, after which Update
 * moves, fades and finally destroys it.
 */
#include "ui/small_widgets.h"

#include <algorithm>
#include <chrono>

#include "content/korvel_utility.h"
#include "core/delayed_event_handler.h"
#include "core/game_context.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/data/enum_traits.h"
#include "engine/platform/device_extras.h"
#include "engine/platform/device_info.h"
#include "engine/platform/platform.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/camera.h"
#include "logistics/resource_item.h"
#include "ui/resource_displays.h"

namespace korvel {

namespace {

constexpr engine::Color kFeedbackGold{1.0f, 0.788f, 0.251f, 1.0f};
constexpr int kFeedbackFont = 34;
constexpr float kFeedbackWidth = 200;
constexpr float kFeedbackHeight = 50;

}  // namespace

// ---- ResourceSelectButton -----------------------------------------------------------------------

void ResourceSelectButton::SetResourceType(ResourceType resource) {
  // Changes only the resource and its icon; the selection stays as it is and no event is raised.
  Resource = resource;
  if (engine::Image* icon = Icon.get()) icon->SetSprite(std::string_view(ui::ResourceIconPath(resource)));
}

void ResourceSelectButton::ButtonHit() {
  if (isActive_) {
    isActive_ = false;
    OnSelectionChanged.Raise(ResourceType::None);
    Unselect();
    return;
  }
  // Set before the event, so listeners already see isActive() as true. A listener that clears the
  // group must leave this button out, because the selected colour is applied after the event
  // whatever the listener did.
  isActive_ = true;
  OnSelectionChanged.Raise(Resource);
  if (engine::Image* panel = BackgroundPanel.get()) panel->SetColor(SelectedBackgroundColor);
}

// Raises no event, so a group owner can call it from inside its own selection handler without
// setting off another round.
void ResourceSelectButton::Unselect() {
  isActive_ = false;
  if (engine::Image* panel = BackgroundPanel.get()) panel->SetColor(UnselectedBackgroundColor);
}

void ResourceSelectButton::describe(engine::Fields& f) {
  f("Resource", Resource)("Icon", Icon)("BackgroundPanel", BackgroundPanel)(
      "SelectedBackgroundColor", SelectedBackgroundColor)("UnselectedBackgroundColor", UnselectedBackgroundColor);
}

// ---- TapToClipboardHandler ----------------------------------------------------------------------

void TapToClipboardHandler::CopyToClipboard(const std::string& text) {
  // On a platform without a clipboard the call does nothing.
  if (engine::IClipboard* clipboard = engine::GetPlatform().clipboard) clipboard->SetText(text);
}

void TapToClipboardHandler::Start() {
  eventHandler_ = Game().DelayedEvents();
  if (engine::Text* indicator = CopiedIndicator.get()) indicator->gameObject()->SetActive(false);
}

// Looks the queue up again when Start found none or has not run yet; the result can still be null.
DelayedEventHandler* TapToClipboardHandler::Queue() {
  if (!eventHandler_) eventHandler_ = Game().DelayedEvents();
  return eventHandler_.get();
}

void TapToClipboardHandler::OnPointerClick(engine::PointerEventData&) {
  if (engine::Text* text = TextToCopy.get()) CopyToClipboard(text->plainText());
  if (engine::Text* indicator = CopiedIndicator.get()) indicator->gameObject()->SetActive(true);
  DelayedEventHandler* queue = Queue();
  if (queue == nullptr) return;
  // Without the cancel, an earlier tap's entry would hide the indicator too soon: after taps at 0
  // s and 1 s it would vanish at 1.5 s instead of 2.5 s.
  if (!hideIndicatorHandle.empty()) queue->CancelHandler(hideIndicatorHandle);
  // The entry may run after this component is gone, so it captures a reference that it can test,
  // not a bare pointer.
  engine::Ref<TapToClipboardHandler> self(this);
  hideIndicatorHandle = queue->EnqueueEntry(kIndicatorSeconds, [self] {
    TapToClipboardHandler* handler = self.get();
    if (handler == nullptr) return;
    if (engine::Text* indicator = handler->CopiedIndicator.get()) indicator->gameObject()->SetActive(false);
    // Emptied once the entry has run, so IndicatorPending turns false and the next tap has no
    // finished entry to cancel.
    handler->hideIndicatorHandle.clear();
  });
}

void TapToClipboardHandler::describe(engine::Fields& f) {
  f("TextToCopy", TextToCopy)("CopiedIndicator", CopiedIndicator);
}

// ---- DebugTextCloser ----------------------------------------------------------------------------

void DebugTextCloser::OnPointerClick(engine::PointerEventData&) { gameObject()->SetActive(false); }

// ---- TextFeedbackController ---------------------------------------------------------------------

void TextFeedbackController::Init(int number) {
  // Falls back to a text on the same object when none was assigned.
  engine::Text* text = TextDisplay.get();
  if (text == nullptr) {
    TextDisplay = GetComponent<engine::Text>();
    text = TextDisplay.get();
  }
  if (text != nullptr) {
    text->SetText("+ " + KorvelUtility::FormatNumber(number, true));
    // The fade scales this alpha, so the text's colour must be set before Init is called.
    startAlpha_ = text->color().a;
  }
  std::mt19937 random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  // Drawn in thousandths with both ends included: x lies from -7 to 6.999, y from 14 to 17.999, so
  // the text always starts upwards and drifts to either side.
  velocity_.x = static_cast<float>(std::uniform_int_distribution<int>(-7000, 6999)(random)) / 1000.0f;
  velocity_.y = static_cast<float>(std::uniform_int_distribution<int>(14000, 17999)(random)) / 1000.0f;
  lifetime_ = 0;
  initialized_ = true;
}

void TextFeedbackController::Update() {
  // Until Init has run, the text neither moves nor ages, so it is not destroyed either.
  if (!initialized_) return;
  const float dt = engine::Time::deltaTime();
  // The move is per frame, not per second: the text jumps by its velocity every frame.
  transform()->SetLocalPosition(transform()->localPosition() + glm::vec3(velocity_.x, velocity_.y, 0));
  velocity_.y -= gravityAmount * dt;
  // Dividing, rather than subtracting a share, keeps a long frame from reversing the velocity.
  // With the default amounts and a frame of 0.02 s, a y of 15 falls to 14.3 by gravity and then to
  // about 13.95 by damping.
  velocity_ /= 1.0f + dampAmount * dt;
  lifetime_ += dt;
  if (engine::Text* text = TextDisplay.get()) {
    // Falls linearly from 1 to 0: with a duration of 1.1 s, half the alpha is left at 0.55 s. A
    // duration of 0 or less makes the text invisible at the first update. The object itself lives
    // on until kLifetime.
    const float left = fadeDuration > 0 ? std::max(0.0f, 1.0f - lifetime_ / fadeDuration) : 0.0f;
    text->SetAlpha(startAlpha_ * left);
  }
  if (lifetime_ >= kLifetime) engine::Destroy(gameObject());
}

TextFeedbackController* ShowTextFeedback(engine::Transform* parent, glm::vec3 world, int number) {
  engine::Camera* cam = Game().SurfaceCamera();
  if (cam == nullptr) cam = engine::Camera::main();
  auto* parentRect = parent != nullptr ? parent->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
  if (cam == nullptr || parentRect == nullptr) return nullptr;
  const glm::vec3 s = cam->WorldToScreenPoint(world);
  glm::vec2 local{0.0f};
  // The last check comes before anything is created, so a null result leaves no object behind.
  if (s.z <= 0 || !parentRect->ScreenPointToLocal({s.x, s.y}, local)) return nullptr;
  engine::GameObject* go = engine::CreateUiObject("TextFeedback", parent);
  engine::RectTransform* rt = engine::GetRectTransform(go);
  const glm::vec2 pivot = parentRect->pivot();
  // Anchored at the parent's pivot, so the local point is the anchored position.
  rt->SetAnchors(pivot, pivot);
  rt->SetPivot({0.5f, 0.5f});
  rt->SetSizeDelta({kFeedbackWidth, kFeedbackHeight});
  rt->SetAnchoredPosition(local);
  auto* text = go->AddComponent<engine::Text>();
  text->SetFontSize(kFeedbackFont);
  text->SetColor(kFeedbackGold);
  text->SetAlignment(engine::TextAnchor::MiddleCenter);
  // Keeps the floating text from catching taps meant for what lies beneath it.
  text->SetRaycastTarget(false);
  auto* feedback = go->AddComponent<TextFeedbackController>();
  // Assigned before Init, which then needs no component lookup.
  feedback->TextDisplay = text;
  feedback->Init(number);
  return feedback;
}

TextFeedbackController* ShowGemFeedback(engine::GameObject* parent, engine::GameObject* gem) {
  const ResourceItem* item = gem != nullptr ? gem->GetComponent<ResourceItem>() : nullptr;
  if (parent == nullptr || item == nullptr) return nullptr;
  // A negative value is shown as 0, since the text puts a plus sign in front.
  return ShowTextFeedback(parent->transform(), gem->transform()->position(), std::max(0, item->Value()));
}

void TextFeedbackController::describe(engine::Fields& f) {
  f("TextDisplay", TextDisplay)("dampAmount", dampAmount)("gravityAmount", gravityAmount)("fadeDuration", fadeDuration);
}

// ---- AppVersionText -----------------------------------------------------------------------------

std::string AppVersionText::VersionString() {
  engine::IDeviceInfo* device = engine::GetPlatform().device;
  // Without device information the version is empty, and Start then blanks the text beside it.
  return device != nullptr ? device->info().app.version : std::string();
}

void AppVersionText::Start() {
  if (engine::Text* text = GetComponent<engine::Text>()) text->SetText(VersionString());
}

}  // namespace korvel

// Small interface widgets: the resource picker button of the debug popup (a toggle in a group
// where at most one is selected), a text that copies itself to the clipboard when tapped, a text
// that hides itself when tapped, a floating "+ amount" feedback text, and a text that shows the
// application's version.
#pragma once

#include <random>
#include <string>

#include <glm/glm.hpp>

#include "content/generated_ids.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/text.h"

namespace korvel {

class DelayedEventHandler;
class TextFeedbackController;

class ResourceSelectButton : public engine::Component {
 public:
  using SelectionChangedDelegate = engine::Event<ResourceType>;

  ResourceType Resource = ResourceType::None;
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::Image> BackgroundPanel;
  engine::Color SelectedBackgroundColor{1.0f, 0.788f, 0.251f, 1.0f};
  engine::Color UnselectedBackgroundColor{0.114f, 0.361f, 0.62f, 1.0f};
  SelectionChangedDelegate OnSelectionChanged;

  void SetResourceType(ResourceType resource);
  // The click: a selected button reports None and unselects; otherwise it reports its resource and
  // takes the selected colour after the event, so a group owner that unselects the others in its
  // handler leaves this one selected.
  void ButtonHit();
  void Unselect();
  bool isActive() const { return isActive_; }

  void describe(engine::Fields& f) override;

 private:
  bool isActive_ = false;
};

class TapToClipboardHandler : public engine::Component, public engine::IPointerClickHandler {
 public:
  static constexpr float kIndicatorSeconds = 1.5f;

  engine::Ref<engine::Text> TextToCopy;
  engine::Ref<engine::Text> CopiedIndicator;

  static void CopyToClipboard(const std::string& text);
  void OnPointerClick(engine::PointerEventData& e) override;
  bool IndicatorPending() const { return !hideIndicatorHandle.empty(); }

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;

 private:
  DelayedEventHandler* Queue();
  engine::Ref<DelayedEventHandler> eventHandler_;
  std::string hideIndicatorHandle;
};

class DebugTextCloser : public engine::Component, public engine::IPointerClickHandler {
 public:
  void OnPointerClick(engine::PointerEventData& e) override;
};

// A floating "+ number" text made under `parent` (a screen-space interface object) at the screen
// point of `world` seen through the surface camera; null when the point is behind the camera or
// there is no camera or parent. Collected gems show their value this way.
TextFeedbackController* ShowTextFeedback(engine::Transform* parent, glm::vec3 world, int number);
// The feedback of a collected gem item: its value over it, under `parent`.
TextFeedbackController* ShowGemFeedback(engine::GameObject* parent, engine::GameObject* gem);

class TextFeedbackController : public engine::Component {
 public:
  static constexpr float kLifetime = 3.0f;

  engine::Ref<engine::Text> TextDisplay;
  float dampAmount = 1.25f;
  float gravityAmount = 35.0f;
  float fadeDuration = 1.1f;

  void Init(int number);
  glm::vec2 velocity() const { return velocity_; }
  float lifetime() const { return lifetime_; }

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  glm::vec2 velocity_{0.0f};
  bool initialized_ = false;
  float lifetime_ = 0;
  float startAlpha_ = 1;
};

// Shows the application's version string in the text beside it when it starts.
class AppVersionText : public engine::Component {
 public:
  static std::string VersionString();

 protected:
  void Start() override;
};

}  // namespace korvel

// The HUD's event button as the main scene wires it: a screen button whose click calls the
// manager's OnAnomalyButton, shown and hidden by the manager itself. Tests press it at its screen
// point, so an offer whose button never shows (or is covered) fails them.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/event.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "events/random_events_manager.h"
#include "tests/engine/ui/press_widget.h"

namespace korvel::testing {

class EventButtonOnScreen {
 public:
  // A finger on the button; the press lands in the next frame the caller steps. The button is
  // made at the first press, showing as the manager's offer says.
  void Press(engine::Runtime& runtime, RandomEventsManager& events) {
    if (events.EventButton.get() == nullptr) Build(events);
    engine::Button* button = events.EventButton.get();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->gameObject()->activeInHierarchy()) << "the event button does not show";
    engine::testing::PressWidget(runtime, button->gameObject());
  }

 private:
  void Build(RandomEventsManager& events) {
    engine::GameObject* root = engine::CreateUiObject("Interface");
    root->AddComponent<engine::Canvas>()->SetReferenceResolution({1080, 1920}, 0.5f);
    root->GetComponent<engine::RectTransform>()->StretchToParent();
    engine::GameObject* go = engine::CreateUiObject("EventButton", root->transform());
    go->GetComponent<engine::RectTransform>()->SetSizeDelta({300, 120});
    go->AddComponent<engine::Image>();
    auto* button = go->AddComponent<engine::Button>();
    click_ = button->onClick().Subscribe([&events] { events.OnAnomalyButton(); });
    events.EventButton = button;
    go->SetActive(events.EventButtonIsShowing);
  }

  engine::Subscription click_;
};

}  // namespace korvel::testing

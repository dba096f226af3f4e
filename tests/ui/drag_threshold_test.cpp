// The toolkit's drag threshold follows the screen's density, so a finger that wobbles a little on
// a dense phone screen still presses the button under it instead of starting a drag.
#include <gtest/gtest.h>

#include "engine/ui/input.h"
#include "engine/ui/selectable.h"
#include "tests/ui/interface_fixture.h"

namespace korvel {
namespace {

class DragThresholdTest : public testing::InterfaceFixture {
 protected:
  // A 420 dpi phone; the central system reads the density when it wakes (in SetUp).
  DragThresholdTest() { engine::Screen::SetDpi(420); }
  ~DragThresholdTest() override { engine::Screen::SetDpi(160); }
};

TEST_F(DragThresholdTest, AWobblyPressOnADenseScreenStillClicks) {
  engine::EventSystem& events = runtime().Get<engine::UiSystems>()->events();
  EXPECT_EQ(events.pixelDragThreshold(), 40.0f) << "20 pixels at 210 dpi";
  engine::GameObject* go = engine::CreateUiObject("Wobbly", interface_->transform());
  auto* rt = go->GetComponent<engine::RectTransform>();
  rt->SetSizeDelta({300, 200});
  go->AddComponent<engine::Image>();
  auto* button = go->AddComponent<engine::Button>();
  int clicks = 0;
  engine::Subscription sub = button->onClick().Subscribe([&clicks] { ++clicks; });
  Step();
  engine::Canvas::ForceUpdateCanvases();
  const glm::vec2 point = rt->ScreenCenter();
  engine::Input::PushPointerDown(0, point);
  engine::Input::PushPointerMove(0, point + glm::vec2(25, 0));
  engine::Input::PushPointerUp(0, point + glm::vec2(25, 0));
  Step();
  EXPECT_EQ(clicks, 1) << "a 25 pixel wobble is below the threshold";
}

}  // namespace
}  // namespace korvel

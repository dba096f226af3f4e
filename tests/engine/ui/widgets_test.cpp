// Widget state without a window: fills, sliders, toggles, buttons, text and alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/ui/draw_list.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Button;
using engine::Color;
using engine::Image;
using engine::PointerEventData;
using engine::Slider;
using engine::TextRun;
using engine::Toggle;

// The screen is 800 x 600 and boxes are centred on it by default, so a tap at (400, 300) hits the
// middle of a test's widget.
class WidgetsTest : public engine::testing::UiFixture {};

// Counts the presses that reach an object, whatever the Button beside it on the same object makes
// of them.
class DownRecorder final : public engine::Component, public engine::IPointerDownHandler {
 public:
  void OnPointerDown(PointerEventData&) override { ++downs; }
  int downs = 0;
};

TEST_F(WidgetsTest, FillAmountStaysBetweenZeroAndOne) {
  const struct {
    float in, out;
  } cases[] = {{0.25f, 0.25f},
               {1.3f, 1.0f},
               {-0.5f, 0.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f},
               {std::numeric_limits<float>::infinity(), 1.0f}};
  Image* bar = Panel("Bar", {100, 10});
  bar->SetType(engine::ImageType::Filled);
  // NaN fails every comparison, so a clamp written only with less-than and greater-than tests
  // could let it through; it has to end up as 0, while infinity clamps to 1 like any large number.
  for (const auto& c : cases) {
    bar->SetFillAmount(c.in);
    EXPECT_EQ(bar->fillAmount(), c.out) << c.in;
  }
}

TEST_F(WidgetsTest, SliderRaisesOnlyRealChanges) {
  Slider* slider = Panel("Slider", {200, 20})->gameObject()->AddComponent<Slider>();
  std::vector<float> seen;
  auto sub = slider->onValueChanged().Subscribe([&](float v) { seen.push_back(v); });

  slider->SetValue(0.5f);
  slider->SetValue(0.5f);  // the same value again raises nothing
  slider->SetValue(2.0f);  // clamped to 1
  slider->SetValue(3.0f);  // clamps to the current value: nothing
  slider->SetValueWithoutNotify(0.2f);
  // Four SetValue calls raise two events. The later 0.2 is stored but is not among them.
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_FLOAT_EQ(slider->value(), 0.2f);

  slider->SetRange(0, 10);
  slider->SetWholeNumbers(true);
  // Emptied after the range and rounding are set, so that anything those two calls raise is not
  // counted. Then 3.6 rounds to 4, which is 4 / 10 = 0.4 of the range.
  seen.clear();
  slider->SetValue(3.6f);
  EXPECT_EQ(seen, (std::vector<float>{4.0f}));
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.4f);
}

TEST_F(WidgetsTest, SliderFollowsThePointerAndMovesItsFill) {
  Slider* slider = Panel("Slider", {200, 20})->gameObject()->AddComponent<Slider>();  // x 300..500
  engine::RectTransform* fill = Box("Fill", {0, 0}, slider->transform());
  slider->SetFillRect(fill);
  // The tap is judged against laid-out rectangles, so the layout comes first. At x = 350 the
  // pointer is 50 of 200 units along, which gives 0.25; the drag ends 150 units along, which gives
  // 0.75.
  Layout();
  events().Tap({350, 300});
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  events().Drag({350, 300}, {450, 300});
  EXPECT_FLOAT_EQ(slider->value(), 0.75f);
  // The fill's size is read only after another layout has taken in the new value: 0.75 of 200 is
  // 150.
  Layout();
  EXPECT_FLOAT_EQ(fill->size().x, 150.0f) << "the fill stretches over the value's share";
}

TEST_F(WidgetsTest, ToggleRaisesOnChangeAndFlipsOnClick) {
  Toggle* toggle = Panel("Toggle", {40, 40})->gameObject()->AddComponent<Toggle>();
  Image* check = Panel("Check", {20, 20}, toggle->transform());
  toggle->SetGraphic(check);
  std::vector<bool> seen;
  auto sub = toggle->onValueChanged().Subscribe([&](bool v) { seen.push_back(v); });
  // A toggle starts off, so this raises nothing, and neither does the second true below. One event
  // is left from three calls.
  toggle->SetIsOn(false);
  toggle->SetIsOn(true);
  toggle->SetIsOn(true);
  EXPECT_EQ(seen, (std::vector<bool>{true}));
  EXPECT_TRUE(check->enabled());
  // The point lies inside both the check mark and the toggle around it, so the click must reach
  // the toggle although a child image covers its middle.
  events().Tap({400, 300});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->enabled()) << "the check mark shows only while on";
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(WidgetsTest, ADisabledButtonTakesNoClickButItsNeighbourStillHearsThePress) {
  Image* image = Panel("SpeedButton", {100, 50});
  Button* button = image->gameObject()->AddComponent<Button>();
  auto* down = image->gameObject()->AddComponent<DownRecorder>();
  int clicks = 0;
  auto sub = button->onClick().Subscribe([&] { ++clicks; });
  Layout();

  // Switching the component off and making it not interactable are separate settings. Either one
  // stops the click, while the press still reaches the recorder, which is why downs keeps rising
  // and clicks stays at 0.
  button->SetEnabled(false);
  events().Tap({400, 300});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(down->downs, 1);

  button->SetEnabled(true);
  button->SetInteractable(false);
  events().Tap({400, 300});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(down->downs, 2);

  button->SetInteractable(true);
  // The group is on the button's own object here, so a group counts there and not only on a
  // parent.
  image->gameObject()->AddComponent<engine::CanvasGroup>()->SetInteractable(false);
  events().Tap({400, 300});
  EXPECT_EQ(clicks, 0) << "a group that is not interactable stops clicks too";
  image->gameObject()->GetComponent<engine::CanvasGroup>()->SetInteractable(true);
  events().Tap({400, 300});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button->Press()) << "synthetic clicks go through the same checks";
  EXPECT_EQ(clicks, 2);
}

// The groups above a button decide whether it takes presses and how it is tinted, frame after
// frame, whatever changes about them: their settings, whether they are enabled, where the button
// sits, groups added and taken away.
TEST_F(WidgetsTest, ButtonsFollowEveryChangeOfTheGroupsAboveThem) {
  engine::Transform* outer = Box("Outer", {300, 300})->transform();
  engine::Transform* inner = Box("Inner", {200, 200}, outer)->transform();
  Image* face = Panel("Face", {100, 100}, inner);
  auto* button = face->gameObject()->AddComponent<Button>();
  // The group tint is read back from this image, so the button has to be told to colour it.
  button->SetTargetGraphic(face);
  int clicks = 0;
  engine::Subscription s = button->onClick().Subscribe([&] { ++clicks; });
  auto* group = outer->gameObject()->AddComponent<engine::CanvasGroup>();
  // Set by one case and destroyed by the next, so it has to outlive both lambdas.
  engine::CanvasGroup* added = nullptr;
  Step();

  struct Case {
    const char* what;
    std::function<void()> change;
    bool interactable;
  };
  // The cases run in order and each starts from the state the one before it left. "Group switched
  // on" expects false, for example, only because the first case closed the group and nothing has
  // opened it since. Moving or removing a case changes what the later ones should expect.
  const std::vector<Case> cases = {
      {"group closed", [&] { group->SetInteractable(false); }, false},
      {"group switched off", [&] { group->SetEnabled(false); }, true},
      {"group switched on", [&] { group->SetEnabled(true); }, false},
      {"button moved out from under it", [&] { face->transform()->SetParent(root()); }, true},
      {"button moved back", [&] { face->transform()->SetParent(inner); }, false},
      {"group opened", [&] { group->SetInteractable(true); }, true},
      {"closed group added nearer",
       [&] {
         // The outer group is open by now, so this case shows that one closed group anywhere above
         // the button is enough to block it.
         added = inner->gameObject()->AddComponent<engine::CanvasGroup>();
         added->SetInteractable(false);
       },
       false},
      {"nearer group taken away", [&] { engine::DestroyImmediate(added); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // The tint is checked after a whole frame has run, which gives the button its chance to notice
    // the change.
    Step();
    EXPECT_EQ(button->IsInteractable(), c.interactable);
    EXPECT_EQ(face->tint(), c.interactable ? button->colors().normal : button->colors().disabled);
    // Clicks add up over all the cases, so each one compares with its own starting count.
    const int before = clicks;
    engine::testing::PressWidget(runtime(), face->gameObject());
    Step();
    EXPECT_EQ(clicks, before + (c.interactable ? 1 : 0));
  }
}

TEST_F(WidgetsTest, RichTextSplitsIntoColouredRuns) {
  const Color base(0.5f, 0.5f, 0.5f, 1);
  const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
  // The third field of a run marks bold and is left out where it is false. Closing an inner colour
  // goes back to the one around it, so c is red again after the blue b. A colour that can't be
  // read leaves its tags in the text, and a lone less-than sign is plain text.
  const struct {
    const char* text;
    std::vector<TextRun> runs;
  } cases[] = {
      {"plain", {{"plain", base}}},
      {"<color=#FF0000>Hi</color> there", {{"Hi", red}, {" there", base}}},
      {"<color=red>a<color=#0000FFFF>b</color>c</color>", {{"a", red}, {"b", blue}, {"c", red}}},
      {"<b>bold</b>", {{"bold", base, true}}},
      {"a < b", {{"a < b", base}}},
      {"<color=nope>x</color>", {{"<color=nope>x</color>", base}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::ParseRichText(c.text, base), c.runs) << c.text;
  }
  EXPECT_EQ(engine::StripRichText("<color=#00FF00>+ 20</color> Iron"), "+ 20 Iron");
}

TEST_F(WidgetsTest, ScreenColourMultipliesGroupsAndFades) {
  Image* panel = Panel("Panel", {100, 100});
  panel->SetColor(Color(1, 1, 1, 0.8f));
  panel->gameObject()->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
  // The image's own alpha times the group's: 0.8 x 0.5 = 0.4.
  EXPECT_FLOAT_EQ(panel->EffectiveColor().a, 0.4f);

  engine::Text* label = Box("Label", {100, 20})->gameObject()->AddComponent<engine::Text>();
  label->SetText("Saving...");
  label->CrossFadeAlpha(0.0f, 1.0f, true);
  // Halfway through a one-second fade the alpha is only known to lie between the ends. The next
  // step brings the total to 1.1 seconds, past the end, where it must rest at exactly 0 and not
  // run below it.
  StepSeconds(0.5);
  EXPECT_GT(label->crossFadeAlpha(), 0.0f);
  EXPECT_LT(label->crossFadeAlpha(), 1.0f);
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(label->crossFadeAlpha(), 0.0f);

  // Both flags are needed: without panelDrawn an empty draw list would pass, as the colour check
  // inside the loop would never run.
  bool labelDrawn = false, panelDrawn = false;
  for (const engine::UiDrawItem& item : engine::BuildUiDrawList()) {
    labelDrawn = labelDrawn || item.graphic == label;
    if (item.graphic == panel) {
      panelDrawn = true;
      EXPECT_FLOAT_EQ(item.color.a, 0.4f);
    }
  }
  EXPECT_FALSE(labelDrawn) << "a faded-out text is not drawn";
  EXPECT_TRUE(panelDrawn);
}

}  // namespace

// Widget state without a window: fills, sliders, toggles, buttons, text and alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/ui/draw_list.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Button;
using engine::Color;
using engine::Image;
using engine::PointerEventData;
using engine::Slider;
using engine::TextRun;
using engine::Toggle;

class WidgetsTest : public engine::testing::UiFixture {};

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
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_FLOAT_EQ(slider->value(), 0.2f);

  slider->SetRange(0, 10);
  slider->SetWholeNumbers(true);
  seen.clear();
  slider->SetValue(3.6f);
  EXPECT_EQ(seen, (std::vector<float>{4.0f}));
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.4f);
}

TEST_F(WidgetsTest, SliderFollowsThePointerAndMovesItsFill) {
  Slider* slider = Panel("Slider", {200, 20})->gameObject()->AddComponent<Slider>();  // x 300..500
  engine::RectTransform* fill = Box("Fill", {0, 0}, slider->transform());
  slider->SetFillRect(fill);
  Layout();
  events().Tap({350, 300});
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  events().Drag({350, 300}, {450, 300});
  EXPECT_FLOAT_EQ(slider->value(), 0.75f);
  Layout();
  EXPECT_FLOAT_EQ(fill->size().x, 150.0f) << "the fill stretches over the value's share";
}

TEST_F(WidgetsTest, ToggleRaisesOnChangeAndFlipsOnClick) {
  Toggle* toggle = Panel("Toggle", {40, 40})->gameObject()->AddComponent<Toggle>();
  Image* check = Panel("Check", {20, 20}, toggle->transform());
  toggle->SetGraphic(check);
  std::vector<bool> seen;
  auto sub = toggle->onValueChanged().Subscribe([&](bool v) { seen.push_back(v); });
  toggle->SetIsOn(false);
  toggle->SetIsOn(true);
  toggle->SetIsOn(true);
  EXPECT_EQ(seen, (std::vector<bool>{true}));
  EXPECT_TRUE(check->enabled());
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
  image->gameObject()->AddComponent<engine::CanvasGroup>()->SetInteractable(false);
  events().Tap({400, 300});
  EXPECT_EQ(clicks, 0) << "a group that is not interactable stops clicks too";
  image->gameObject()->GetComponent<engine::CanvasGroup>()->SetInteractable(true);
  events().Tap({400, 300});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button->Press()) << "synthetic clicks go through the same checks";
  EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetsTest, RichTextSplitsIntoColouredRuns) {
  const Color base(0.5f, 0.5f, 0.5f, 1);
  const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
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
  EXPECT_FLOAT_EQ(panel->EffectiveColor().a, 0.4f);

  engine::Text* label = Box("Label", {100, 20})->gameObject()->AddComponent<engine::Text>();
  label->SetText("Saving...");
  label->CrossFadeAlpha(0.0f, 1.0f, true);
  StepSeconds(0.5);
  EXPECT_GT(label->crossFadeAlpha(), 0.0f);
  EXPECT_LT(label->crossFadeAlpha(), 1.0f);
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(label->crossFadeAlpha(), 0.0f);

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

// Switches, the touch slider and the bars: state changes, snapping, clamping and time texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "tests/ui/ui_test_fixture.h"
#include "ui/progress_bar.h"
#include "ui/switches.h"

namespace korvel {
namespace {

// Drives switches, sliders and bars through their public calls and compares the visible result,
// such as handle position, colour or text, with the notifications raised. Each fixture has a
// builder that wires a widget from plain panels and boxes, standing in for a scene. Switches are
// clicked through the event system, while slider drags call the handle's own drag methods.
// Handlers write into local variables by reference, so those locals must outlive the calls that
// raise the events.
class SwitchTest : public testing::UiTest {
 public:
  ToggleSwitchController* MakeSwitch() {
    engine::Image* track = Panel("Switch", {60, 30});
    engine::Image* handle = Panel("Handle", {24, 24}, track->transform());
    // With raycasts off, the handle on top does not catch pointer hits meant for the track below
    // it.
    handle->SetRaycastTarget(false);
    auto* s = track->gameObject()->AddComponent<ToggleSwitchController>();
    s->Background = track;
    s->Handle = handle;
    // The first frame runs only after both images are assigned, so the controller never runs a
    // frame without them.
    StepFrames(1);
    return s;
  }
};

TEST_F(SwitchTest, SettingTheStateRaisesOnlyRealChanges) {
  ToggleSwitchController* s = MakeSwitch();
  std::vector<bool> seen;
  // The list is declared before the subscription, so it is destroyed after it and the callback
  // never writes to a dead vector.
  auto sub = s->OnToggleChanged.Subscribe([&](bool v) { seen.push_back(v); });
  s->SetState(false);  // already off
  s->SetState(true);
  s->SetState(true);
  // Three calls give one entry: the switch starts off, so only the step from false to true counts.
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_EQ(s->Handle->transform()->localPosition(), glm::vec3(21, 0, 0));
  EXPECT_EQ(s->Background->color(), colors().UIToggleSwitchGreen);
  engine::EventSystem::Click(s->gameObject());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(s->Handle->transform()->localPosition(), glm::vec3(-21, 0, 0));
  EXPECT_EQ(s->Background->color(), colors().UIToggleSwitchWhite);
}

TEST_F(SwitchTest, DisabledSwitchStoresSilentlyAndShowsOnReenable) {
  ToggleSwitchController* s = MakeSwitch();
  std::vector<bool> seen;
  auto sub = s->OnToggleChanged.Subscribe([&](bool v) { seen.push_back(v); });
  s->SetEnabled(false);
  EXPECT_EQ(s->Background->color(), colors().DisabledButtonLabel);
  engine::EventSystem::Click(s->gameObject());
  s->SetState(true);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(s->State());
  // State and picture part here on purpose: the state is already true while the handle still shows
  // off. Enabling the switch again is what draws the stored state.
  EXPECT_EQ(s->Handle->transform()->localPosition(), glm::vec3(-21, 0, 0)) << "the handle stays put";
  s->SetEnabled(true);
  EXPECT_EQ(s->Handle->transform()->localPosition(), glm::vec3(21, 0, 0));
  EXPECT_EQ(s->Background->color(), colors().UIToggleSwitchGreen);
}

// Slider positions are local x values on the track, and a value is (x + 100) / 200.
class SliderTest : public testing::UiTest {
 public:
  // A 200-wide track at the screen's centre; ends at local x -100 and +100.
  TouchSliderController* MakeSlider(bool snap, std::vector<float> dropXs = {}) {
    engine::Image* track = Panel("Slider", {200, 20});
    // The fields are in place before the object wakes, as a scene load gives them.
    track->gameObject()->SetActive(false);
    auto* slider = track->gameObject()->AddComponent<TouchSliderController>();
    engine::Image* knob = Panel("Knob", {20, 20}, track->transform());
    slider->Handle = knob->gameObject()->AddComponent<TouchSliderHandle>();
    slider->NoSnapStartPoint = Box("Start", {1, 1}, track->transform());
    slider->NoSnapStartPoint->transform()->SetLocalPosition({-100, 0, 0});
    slider->NoSnapEndPoint = Box("End", {1, 1}, track->transform());
    slider->NoSnapEndPoint->transform()->SetLocalPosition({100, 0, 0});
    for (size_t i = 0; i < dropXs.size(); ++i) {
      // Drops keep the order of the argument in the controller's list, so tests can pass them
      // unsorted or equal.
      engine::RectTransform* d = Box("Drop" + std::to_string(i), {1, 1}, track->transform());
      d->transform()->SetLocalPosition({dropXs[i], 0, 0});
      slider->Drops.push_back(d);
    }
    slider->SnapToDrops = snap;
    slider->ValueText = Label("Value");
    slider->TextSuffix = "%";
    track->gameObject()->SetActive(true);
    Layout();
    return slider;
  }
  // Plays one whole gesture: begin, one OnDrag for each delta, end. The numbers are movements
  // since the previous event, not positions, so {20, 20} moves the pointer 40 in all.
  void DragBy(TouchSliderController* s, std::vector<float> dxs) {
    engine::PointerEventData e;
    s->Handle->OnBeginDrag(e);
    for (float dx : dxs) {
      e.delta = {dx, 0};
      s->Handle->OnDrag(e);
    }
    s->Handle->OnEndDrag(e);
  }
};

TEST_F(SliderTest, FreeDragClampsAtTheEnds) {
  TouchSliderController* s = MakeSlider(false);
  std::vector<float> values;
  // The explicit function type picks the overload for float values; the snapped tests use the int
  // one, which receives a drop index.
  s->SetOnValueChangedHandler(std::function<void(float)>([&](float v) { values.push_back(v); }));
  s->SetValue(0.5f);
  DragBy(s, {300});
  EXPECT_EQ(s->Handle->transform()->localPosition().x, 100.0f);
  DragBy(s, {-500});
  EXPECT_EQ(s->Handle->transform()->localPosition().x, -100.0f);
  // Two entries for two drags: the earlier SetValue(0.5) moved the handle to the centre without
  // calling the handler. From 0, +300 stops at 100, and from there -500 stops at -100.
  EXPECT_EQ(values, (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(s->ValueText->text(), "0%");
}

TEST_F(SliderTest, PercentTextRoundsHalvesToEven) {
  // 12.5 and 37.5 are exact in binary, so these are true ties: 12.5 goes down to 12 and 37.5 up to
  // 38. Rounding halves upward would give 13% for the first.
  TouchSliderController* s = MakeSlider(false);
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.125f, "12%"}, {0.375f, "38%"}, {1.0f, "100%"}, {0.0f, "0%"}};
  for (const auto& c : cases) {
    s->SetValue(c.value);
    EXPECT_EQ(s->ValueText->text(), c.text) << c.value;
  }
}

TEST_F(SliderTest, SnappedDragJumpsBetweenSortedPoints) {
  // Listed out of order: the sorted order is -80, 0, 80.
  TouchSliderController* s = MakeSlider(true, {80, -80, 0});
  s->SetSnappedValue(0);
  std::vector<int> indexes;
  int ended = -1;
  s->SetOnValueChangedHandler(std::function<void(int)>([&](int i) { indexes.push_back(i); }));
  s->SetOnDragEndedHandler([&](int i) { ended = i; });
  DragBy(s, {20, 20, 20, 20, 20});  // running x -60, -40, -20, 0, 20
  // Each move reports the nearest point, even if it is unchanged. At -40 the distance to -80 and
  // to 0 is the same and index 0 stays; at -20 the point at 0 is nearer. The running position must
  // add up unsnapped: restarting from the snapped -80 each time would reach only -60 and never
  // leave the first point.
  EXPECT_EQ(indexes, (std::vector<int>{0, 0, 1, 1, 1}));
  EXPECT_EQ(s->Handle->transform()->localPosition().x, 0.0f);
  EXPECT_EQ(ended, 1);
}

TEST_F(SliderTest, EqualDropPointsFavourTheFirstListed) {
  TouchSliderController* s = MakeSlider(true, {50, 50});
  s->Handle->transform()->SetLocalPosition({0, 0, 0});
  std::vector<int> indexes;
  s->SetOnValueChangedHandler(std::function<void(int)>([&](int i) { indexes.push_back(i); }));
  // The drag ends at 50, at distance 0 from both points, so only their order can decide.
  DragBy(s, {50});
  EXPECT_EQ(indexes, std::vector<int>{0}) << "a tie goes to the point listed first";
}

TEST_F(SliderTest, WithoutDropPointsSnappedModeDragsFreely) {
  TouchSliderController* s = MakeSlider(true);
  s->SetValue(0.0f);
  DragBy(s, {50});
  // Value 0 puts the handle at -100; 50 further is -50, a quarter of the 200-wide track.
  EXPECT_FLOAT_EQ(s->Handle->GetValue(), 0.25f);
}

class BarsTest : public testing::UiTest {
 public:
  // Each call makes a new bar with its own label and leaves the other fields at their defaults, so
  // a test sets only what it is about.
  ProgressBarController* MakeBar() {
    engine::Image* fill = Panel("Fill", {100, 10});
    fill->SetType(engine::ImageType::Filled);
    auto* bar = fill->gameObject()->AddComponent<ProgressBarController>();
    bar->FillerBar = fill;
    bar->RemainingDurationText = Label("Time");
    return bar;
  }
};

TEST_F(BarsTest, TimeTextShowsTheFilledOrRemainingShare) {
  // The text is the shown fill times the maximum, or the rest of it when counting backwards: 60 at
  // 0.25 gives 15 or 45 seconds. The fill is clamped to 0..1 first, so 1.3 leaves no time rather
  // than a negative one, and 3.3 seconds show as 4.
  const struct {
    int maxValue;
    float fill;
    bool backwards;
    const char* text;
    float shownFill;
  } cases[] = {
      {60, 0.25f, true, "00:00:45", 0.25f},
      {60, 0.25f, false, "00:00:15", 0.25f},
      {60, 1.3f, true, "00:00:00", 1.0f},
      {60, -1.0f, false, "00:00:00", 0.0f},   // the idle marker of a production cycle
      {10, 0.33f, false, "00:00:04", 0.33f},  // partial seconds round up
      {3600 + 60 + 1, 1.0f, false, "01:01:01", 1.0f},
      // From a day on the days are shown instead of dropped.
      {86400 + 3600 + 60 + 1, 1.0f, false, "01d 01:01:01", 1.0f},
      {26 * 3600, 1.0f, false, "01d 02:00:00", 1.0f},
  };
  for (const auto& c : cases) {
    ProgressBarController* bar = MakeBar();
    bar->SetMaxValue(c.maxValue);
    bar->CountBackwards = c.backwards;
    // This call writes the text, so the maximum and the direction have to be set before it.
    bar->SetFillAmount(c.fill);
    SCOPED_TRACE(std::to_string(c.maxValue) + " at " + std::to_string(c.fill));
    EXPECT_EQ(bar->RemainingDurationText->text(), c.text);
    EXPECT_FLOAT_EQ(bar->FillAmount(), c.shownFill);
  }
}

TEST_F(BarsTest, MaxValueAloneLeavesTheTextAndFixedTextsStay) {
  ProgressBarController* bar = MakeBar();
  bar->SetMaxValue(60);
  bar->SetFillAmount(0.5f);
  bar->SetMaxValue(120);
  // Still half of the old 60; a text refreshed by SetMaxValue would read 00:01:00.
  EXPECT_EQ(bar->RemainingDurationText->text(), "00:00:30");
  bar->AutoUpdateText = false;
  bar->SetFillAmount(1.0f);
  EXPECT_EQ(bar->RemainingDurationText->text(), "00:00:30");
  EXPECT_FLOAT_EQ(bar->FillAmount(), 1.0f);
}

TEST_F(BarsTest, LoadSlotAndHealthBar) {
  auto* slot = Panel("Slot", {10, 10})->gameObject()->AddComponent<LoadBarSlotController>();
  slot->ActiveColor = engine::Color::Green();
  slot->InactiveColor = engine::Color::Gray();
  slot->GemColor = engine::Color::Red();
  auto* image = slot->GetComponent<engine::Image>();
  // The second argument matters only for an active slot: an inactive one is gray even when it is
  // marked as a gem.
  slot->SetActiveStatus(false, true);
  EXPECT_EQ(image->color(), engine::Color::Gray());
  slot->SetActiveStatus(true, true);
  EXPECT_EQ(image->color(), engine::Color::Red());
  slot->SetActiveStatus(true, false);
  EXPECT_EQ(image->color(), engine::Color::Green());

  engine::Image* fill = Panel("Health", {100, 10});
  auto* health = fill->gameObject()->AddComponent<HealthBarController>();
  health->FillerBar = fill;
  health->HealthText = Label("HealthText");
  health->SetHealth(30, 120);
  EXPECT_EQ(health->HealthText->text(), "30/120");
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.25f);
  health->SetFillAmount(1.5f);
  // Unlike the progress bar, which reports its clamped fill, this one returns the raw 1.5 while
  // the image stops at 1.
  EXPECT_FLOAT_EQ(health->FillAmount(), 1.5f) << "kept as given";
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
}

}  // namespace
}  // namespace korvel

// Standard buttons: colour schemes, clickability, the shared click event and sound; the shiny
// effect's badge hop and rest position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "tests/ui/ui_test_fixture.h"
#include "ui/korvel_standard_button.h"

namespace korvel {
namespace {

// Builds a button by hand for each test, so a test picks the scheme and fields first and then
// drives the component through SetActive, SetInactive or a simulated click. The tests that click
// step one frame before doing so.
class ButtonsTest : public testing::UiTest {
 public:
  struct Parts {
    KorvelStandardButton* button;
    engine::Image* panel;
    engine::Text* label;
    engine::Image* icon;
  };
  // The engine Button goes on the panel before KorvelStandardButton, and the references and scheme
  // are filled in before any frame runs. A test can still change fields on the returned parts
  // before its first StepFrames.
  Parts MakeButton(ColorScheme scheme, const std::string& name = "Button") {
    engine::Image* panel = Panel(name, {120, 40});
    panel->gameObject()->AddComponent<engine::Button>();
    engine::Text* label = Label("Label", panel->transform());
    engine::Image* icon = Panel("Icon", {20, 20}, panel->transform());
    // With raycasts off on the icon and the label, neither child can take a pointer hit in place
    // of the panel.
    icon->SetRaycastTarget(false);
    label->SetRaycastTarget(false);
    auto* b = panel->gameObject()->AddComponent<KorvelStandardButton>();
    b->BackgroundPanel = panel;
    b->Label = label;
    b->Icon = icon;
    b->colorScheme = scheme;
    return {b, panel, label, icon};
  }
};

TEST_F(ButtonsTest, SchemesColourPanelLabelAndIconByState) {
  const ColorManager& c = colors();
  // Each row lists panel, label and icon colours in that order. Label and icon differ only in the
  // active Dark and SuperDark rows, and inactive Action has its own panel colour instead of
  // DisabledButton.
  const struct {
    ColorScheme scheme;
    bool active;
    engine::Color panel, label, icon;
  } cases[] = {
      {ColorScheme::Light, true, c.KorvelBlueDark, c.UIGold, c.UIGold},
      {ColorScheme::Light, false, c.DisabledButton, c.DisabledButtonLabel, c.DisabledButtonLabel},
      {ColorScheme::Dark, true, c.KorvelBackground, c.OverchargeFuelBar, c.NormalText},
      {ColorScheme::Dark, false, c.DisabledButton, c.KorvelBlueLight, c.KorvelBlueLight},
      {ColorScheme::Action, true, c.Action, c.UIGold, c.UIGold},
      {ColorScheme::Action, false, c.ActionInactive, c.DisabledButtonLabel, c.DisabledButtonLabel},
      {ColorScheme::SuperDark, true, c.KorvelBlueSuperDark, c.OverchargeFuelBar, c.NormalText},
      {ColorScheme::SuperDark, false, c.DisabledButton, c.DisabledButtonLabel, c.DisabledButtonLabel},
  };
  for (const auto& k : cases) {
    Parts p = MakeButton(k.scheme);
    // Passing through the opposite state first makes the next call a real change, so the colours
    // checked cannot be left over from the button's initial state.
    p.button->SetActive(!k.active);
    p.button->SetActive(k.active);
    SCOPED_TRACE(std::string(engine::EnumName(k.scheme)) + (k.active ? " active" : " inactive"));
    EXPECT_EQ(p.panel->color(), k.panel);
    EXPECT_EQ(p.label->color(), k.label);
    EXPECT_EQ(p.icon->color(), k.icon);
    EXPECT_EQ(p.button->button()->enabled(), k.active);
  }
}

TEST_F(ButtonsTest, EveryAssignmentRecoloursEvenWhenUnchanged) {
  Parts p = MakeButton(ColorScheme::Action);
  p.button->SetActive(true);
  p.panel->SetColor(engine::Color::Black());  // something else painted over it
  // The state is already active here. An early return for an unchanged value would leave the panel
  // black.
  p.button->SetActive(true);
  EXPECT_EQ(p.panel->color(), colors().Action);
}

TEST_F(ButtonsTest, LeaveAloneKeepsColoursButStopsClicks) {
  Parts p = MakeButton(ColorScheme::LeaveAlone);
  p.panel->SetColor(engine::Color::Blue());
  StepFrames(1);
  int clicks = 0;
  auto sub = p.button->button()->onClick().Subscribe([&] { ++clicks; });
  std::vector<std::string> ids;
  auto onButton = KorvelStandardButton::OnButton().Subscribe([&](const std::string& id) { ids.push_back(id); });
  engine::EventSystem::Click(p.panel->gameObject());
  EXPECT_EQ(clicks, 1) << "scene bindings still run";
  EXPECT_TRUE(ids.empty()) << "a LeaveAlone button is not wired";
  // The second click must leave the count at 1, which shows that LeaveAlone still switches the
  // engine button off while the blue paint stays.
  p.button->SetInactive();
  engine::EventSystem::Click(p.panel->gameObject());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(p.panel->color(), engine::Color::Blue());
}

TEST_F(ButtonsTest, ClickReportsEventIdAndPlaysSoundOnlyWhileActive) {
  Parts p = MakeButton(ColorScheme::Light);
  p.button->EventID = "ShopButton";
  p.button->OnClickFX = "Click";
  StepFrames(1);
  std::vector<std::string> ids;
  // OnButton is static and shared by the buttons, so the event ID passed to the subscriber is what
  // tells them apart.
  auto onButton = KorvelStandardButton::OnButton().Subscribe([&](const std::string& id) { ids.push_back(id); });

  p.button->SetActive(true);
  engine::EventSystem::Click(p.panel->gameObject());
  p.button->SetActive(false);
  engine::EventSystem::Click(p.panel->gameObject());

  // Two clicks went in, one active and one inactive. Comparing whole lists fails on a missing
  // entry as well as on an extra one.
  EXPECT_EQ(ids, std::vector<std::string>{"ShopButton"});
  EXPECT_EQ(PlayedClips(), std::vector<std::string>{"Click"});
}

class ShinyTest : public ButtonsTest {
 public:
  // The badge is placed at (30, 30, 0) before the component exists, and the tests treat that as
  // its rest position. The sweep starts disabled, so finding it enabled later proves that Shine
  // did it.
  ShinyButton* MakeShiny(bool withGlow) {
    engine::Image* button = Panel("Quest", {80, 80});
    engine::GameObject* badge = Panel("Badge", {20, 20}, button->transform())->gameObject();
    badge->transform()->SetLocalPosition({30, 30, 0});
    auto* shiny = button->gameObject()->AddComponent<ShinyButton>();
    shiny->ShinyEffect = button->gameObject()->AddComponent<engine::ShineEffect>();
    shiny->ShinyEffect->SetEnabled(false);
    shiny->Badge = badge;
    if (withGlow) shiny->EffectImage = Panel("Glow", {80, 80}, button->transform());
    StepFrames(1);
    return shiny;
  }
};

TEST_F(ShinyTest, RepeatedShineKeepsOneRunAndTheRestPosition) {
  ShinyButton* shiny = MakeShiny(true);
  shiny->Shine();
  StepSeconds(1.05);  // the first hop has begun: the badge is off its rest position
  // Asserted because the second Shine only tests something if the badge is away from rest at that
  // moment.
  ASSERT_GT(shiny->Badge->transform()->localPosition().y, 30.0f);
  shiny->Shine();  // a HUD refresh calls it again mid-hop
  // Had the second call taken the badge's current place as its rest, y would now be above 30 and
  // would creep upwards with each refresh.
  EXPECT_EQ(shiny->BadgePosition(), glm::vec3(30, 30, 0));
  EXPECT_TRUE(shiny->ShinyEffect->enabled());
  EXPECT_TRUE(shiny->EffectImage->gameObject()->activeSelf());
}

TEST_F(ShinyTest, StopMidHopPutsTheBadgeBackExactly) {
  for (bool withGlow : {true, false}) {
    SCOPED_TRACE(withGlow ? "with glow" : "without glow");
    ShinyButton* shiny = MakeShiny(withGlow);
    shiny->Shine();
    StepSeconds(1.04);
    ASSERT_NE(shiny->Badge->transform()->localPosition(), glm::vec3(30, 30, 0)) << "the hop runs";
    shiny->StopShine();
    EXPECT_EQ(shiny->Badge->transform()->localPosition(), glm::vec3(30, 30, 0));
    EXPECT_FALSE(shiny->isAnimating());
    EXPECT_FALSE(shiny->ShinyEffect->enabled());
    // The first hop starts within 1.04 seconds of Shine, so three seconds leave ample time for a
    // leftover timer to show itself.
    StepSeconds(3.0);
    EXPECT_EQ(shiny->Badge->transform()->localPosition(), glm::vec3(30, 30, 0)) << "no hop after the stop";
  }
}

TEST_F(ShinyTest, AfterAStopTheGlowEndsItsSweepAndPauseBeforeItHides) {
  ShinyButton* shiny = MakeShiny(true);
  shiny->Shine();
  StepSeconds(1.2);
  ASSERT_TRUE(shiny->EffectImage->gameObject()->activeSelf());
  shiny->StopShine();
  StepSeconds(0.3);
  EXPECT_TRUE(shiny->EffectImage->gameObject()->activeSelf()) << "the running sweep goes on";
  shiny->Shine();  // back on before the glow ended: the same glow carries on
  // No time passes between this Shine and StopShine, so the glow must survive the quick restart
  // and still hide itself later.
  shiny->StopShine();
  StepSeconds(5.5);
  EXPECT_FALSE(shiny->EffectImage->gameObject()->activeSelf()) << "hidden once its pause is over";
}

TEST_F(ShinyTest, WithoutBadgeOnlyTheSweepRuns) {
  ShinyButton* shiny = MakeShiny(true);
  shiny->Badge = nullptr;
  shiny->Shine();
  EXPECT_TRUE(shiny->ShinyEffect->enabled());
  // isAnimating follows the badge hop and not the sweep, so it stays false although the shine
  // effect is enabled.
  EXPECT_FALSE(shiny->isAnimating());
  shiny->StopShine();
  EXPECT_FALSE(shiny->ShinyEffect->enabled());
}

}  // namespace
}  // namespace korvel

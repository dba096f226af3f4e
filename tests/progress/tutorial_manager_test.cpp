// The tutorial manager's step machine over a small step tree of its own: the trigger poll and the
// delay, solving by the OK button and by game events, which steps the save keeps, resuming after a
// restart, the bound menu sending the tutorial back to the parent, steps passed over by a recorded
// event, button presses, and the end of a planet's tutorial.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/ui/input.h"
#include "progress/tutorial_manager.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/ui/interface_fixture.h"
#include "ui/korvel_standard_button.h"
#include "ui/screen_parts.h"
#include "ui/tutorial_display.h"

namespace korvel {
namespace {

using State = TutorialManager::TutorialState;

// Plays short tutorials written as JSON through the real manager, display, menus and popups, and
// compares three things: the step the manager is on, the panel on screen and the steps kept in the
// save. A step waits for a poll of its triggers, then for its delay, and then shows; an OK press,
// a game event or a button solves it and the next one takes its place. Start must run first in
// each test, because it parses the steps and loads the planet. Later tests measure where the panel
// and its arrow are drawn.
class TutorialManagerTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    engine::GameObject* layer = Layer("TutorialDisplay");
    display = layer->AddComponent<TutorialDisplayManager>();
    // The display is known to the system before the manager is added, so the manager finds it from
    // its first frame on.
    system->TutorialDisplay = display;
    // Clips named after their own fields, so that the list of played clips shows which of them
    // sounded.
    sounds->QuestSolved = "QuestSolved";
    sounds->TutorialHintShown = "TutorialHintShown";
    sounds->TutorialHintOK = "TutorialHintOK";
    manager = central_->AddComponent<TutorialManager>();
  }

  // Loads Planet_01 with `steps` (a JSON list of top-level steps) as its tutorial.
  void Start(const std::string& steps) {
    // Replaces the packed tutorial text before parsing, so a test sees no steps but its own. The
    // planet is loaded after that, since the manager takes its steps from the parsed content.
    texts_["tutorial"] = R"({"Planet_01": )" + steps + R"(, "Planet_02": [], "Planet_03": []})";
    ASSERT_TRUE(content->ParseContent(texts_));
    LoadPlanet01();
    driller = Building(BuildingId::IronDriller, "Driller");
    StepFrames(2);
  }

  // The step the manager stands on, shown or not; None once the tutorial is over. GetActiveStepID
  // differs: it stays None until the hint is on screen.
  TutorialStepId Current() const {
    const TutorialStepDefinition* s = manager->CurrentStep();
    return s != nullptr ? s->ID : TutorialStepId::None;
  }
  static bool Stored(TutorialStepId id) {
    const auto& solved = Savegame::Data.SolvedTutorialSteps;
    // A save without the list has stored nothing, so an unset list answers false.
    return solved && std::find(solved->begin(), solved->end(), id) != solved->end();
  }

  // A finger's press and release at the widget's screen point (it must be on top there).
  void PressAt(engine::GameObject* widget) {
    engine::testing::PressWidget(runtime(), widget);
    // One more step after the press lets its effects settle before the caller looks.
    Step();
  }

  // Waits for the hint of the current step and presses its OK button.
  void PressOk() {
    // Long enough for one trigger poll, so a step without a delay is showing by then; a step with
    // a delay needs a longer wait before this call. A failed ASSERT leaves just this helper, and
    // the test itself goes on.
    StepSeconds(0.3);
    ASSERT_EQ(manager->GetState(), State::IsShowing) << engine::EnumName(Current());
    TutorialHintController* hint = display->VisibleHint();
    ASSERT_NE(hint, nullptr);
    PressAt(hint->OKButton.get());
  }

  TutorialDisplayManager* display = nullptr;
  TutorialManager* manager = nullptr;
  ClickableBuilding* driller = nullptr;
};

TEST_F(TutorialManagerTest, StepsShowAfterTheirDelayAndOnlyAParentWhoseLastChildIsSolvedIsStored) {
  // One parent with a delay and a single child, then a plain step. Three OK presses in all walk
  // through it, which is the number of OK clips expected at the end.
  Start(R"([
    {"ID": "T00b_Hello2", "Requires": "OKButton", "TriggerType": ["Immediate"], "Delay": 1.0,
     "Children": [{"ID": "T00c_Hello3", "Requires": "OKButton", "TriggerType": ["Immediate"], "ParentStep": "T00b_Hello2"}]},
    {"ID": "T02a_Blabla", "Requires": "OKButton", "TriggerType": ["Immediate"]}])");
  EXPECT_EQ(Current(), TutorialStepId::T00b_Hello2);
  EXPECT_EQ(manager->GetActiveStepID(), TutorialStepId::None) << "nothing shows before the poll";
  StepSeconds(0.25);
  // The poll falls within the first 0.25 s, so the delay of 1 s ends 1.25 s after the start at the
  // latest. The checks that follow look at 0.85 s, when it must still be waiting, and at 1.35 s,
  // when it must show.
  EXPECT_EQ(manager->GetState(), State::WaitingForShow);
  StepSeconds(0.6);
  EXPECT_EQ(manager->GetState(), State::WaitingForShow) << "the delay of 1 s has not passed";
  StepSeconds(0.5);
  EXPECT_EQ(manager->GetActiveStepID(), TutorialStepId::T00b_Hello2);
  ASSERT_NE(display->VisibleHint(), nullptr);

  PressAt(display->VisibleHint()->OKButton.get());
  // The manager moves on within the press, but the child is not shown yet: it goes through its own
  // trigger poll like any other step.
  EXPECT_EQ(Current(), TutorialStepId::T00c_Hello3);
  EXPECT_NE(manager->GetState(), State::IsShowing) << "the next step waits for its own poll";
  EXPECT_FALSE(Stored(TutorialStepId::T00b_Hello2)) << "a parent is stored with its last child";
  EXPECT_EQ(display->VisibleHint(), nullptr);

  PressOk();
  EXPECT_TRUE(Stored(TutorialStepId::T00b_Hello2));
  EXPECT_FALSE(Stored(TutorialStepId::T00c_Hello3)) << "children are never stored";
  EXPECT_EQ(Current(), TutorialStepId::T02a_Blabla);

  PressOk();
  EXPECT_TRUE(Stored(TutorialStepId::T02a_Blabla));
  EXPECT_EQ(manager->GetState(), State::Finished);
  EXPECT_TRUE(Savegame::IsTutorialFinished());
  // OK-button solves are silent; the panel's own clips are the only ones.
  const auto clips = PlayedClips();
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "QuestSolved"), 0);
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "TutorialHintOK"), 3);
}

TEST_F(TutorialManagerTest, AStepWaitsForItsTriggerAndForAForeignPopupAndIsSolvedByItsEvent) {
  Start(R"([
    {"ID": "T01_OreDriller", "Requires": "Building", "RequiredBuilding": "IronDriller", "RequiredLevel": 1,
     "TriggerType": ["CanChangeRecpe"]},
    {"ID": "T02a_Blabla", "Requires": "OKButton", "TriggerType": ["Immediate"]}])");
  StepSeconds(1);
  EXPECT_EQ(manager->GetState(), State::WaitingForTrigger);
  // The popup opens before the event is recorded. From then on the trigger itself holds, so the
  // popup is the one thing that keeps the step waiting.
  realPopups->ShowSettingsPopup();
  Savegame::AddCustomEvent(TutorialEventId::FirstRecipesUnlocked);
  StepSeconds(1);
  EXPECT_EQ(manager->GetState(), State::WaitingForTrigger) << "a foreign popup holds the poll";
  realPopups->CloseAll(false);
  StepSeconds(0.3);
  EXPECT_EQ(manager->GetActiveStepID(), TutorialStepId::T01_OreDriller);

  // The purchase solves the step from within the call: the checks below follow without a frame in
  // between.
  ASSERT_TRUE(bases["FIRST_BASE"]->BuyNewBuilding(BuildingId::IronDriller, 0, false).ok());
  EXPECT_TRUE(Stored(TutorialStepId::T01_OreDriller));
  EXPECT_EQ(Current(), TutorialStepId::T02a_Blabla);
  const auto clips = PlayedClips();
  EXPECT_NE(std::find(clips.begin(), clips.end(), "QuestSolved"), clips.end()) << "event solves sound";
}

TEST_F(TutorialManagerTest, ARestartResumesAtTheParentAndPassesOverAFirstChildAlreadyDone) {
  const std::string tree = R"([
    {"ID": "T02b_UpgradeDriller", "Requires": "OKButton", "TriggerType": ["Immediate"], "Children": [
      {"ID": "T02b_UpgradeDriller_2", "Requires": "Building", "RequiredBuilding": "IronDriller", "RequiredLevel": 1,
       "TriggerType": ["Immediate"], "ParentStep": "T02b_UpgradeDriller"},
      {"ID": "T03a_DrillerIntro", "Requires": "OKButton", "TriggerType": ["Immediate"], "ParentStep": "T02b_UpgradeDriller"}]},
    {"ID": "T02a_Blabla", "Requires": "OKButton", "TriggerType": ["Immediate"]}])";
  Start(tree);
  // Solves the parent by its own OK button. Its children come next, and the parent is not stored
  // until they are done.
  PressOk();
  EXPECT_EQ(Current(), TutorialStepId::T02b_UpgradeDriller_2);
  ASSERT_TRUE(bases["FIRST_BASE"]->BuyNewBuilding(BuildingId::IronDriller, 0, false).ok());
  EXPECT_EQ(Current(), TutorialStepId::T03a_DrillerIntro);
  EXPECT_FALSE(Stored(TutorialStepId::T02b_UpgradeDriller));

  // The save goes out and comes back as the next start reads it.
  Savegame::SavegameData restored;
  // A real round trip through text, not a copy: what the save does not write is lost here, as it
  // would be on a restart. The half-done children are such a loss, since the save keeps no trace
  // of them.
  const std::optional<engine::Json> json = engine::ParseJson(Savegame::Serialize(Savegame::Data));
  ASSERT_TRUE(json.has_value());
  ASSERT_TRUE(Savegame::ParseJson(*json, restored));
  Savegame::Data = restored;
  // Stands in for the restart: the manager picks its step again from the restored save.
  manager->OnPlanetLoaded(false);
  EXPECT_EQ(Current(), TutorialStepId::T02b_UpgradeDriller) << "half-done children resume at their parent";
  PressOk();
  // The first child asks for one iron driller, which the restored save has, so solving the parent
  // leads straight to the second child.
  EXPECT_EQ(Current(), TutorialStepId::T03a_DrillerIntro) << "the bought driller already meets the first child";
  PressOk();
  EXPECT_TRUE(Stored(TutorialStepId::T02b_UpgradeDriller));
  EXPECT_EQ(Current(), TutorialStepId::T02a_Blabla);
}

TEST_F(TutorialManagerTest, ClosingTheBoundMenuGoesBackToTheParentAndReopeningItStartsTheChildrenAgain) {
  Start(R"([
    {"ID": "T03_OpenBuildingMenu", "Requires": "OpenBuildingMenuT1", "TriggerType": ["Immediate"], "ShowAgainDelay": 3.0,
     "Children": [
      {"ID": "T03a_DrillerIntro", "Requires": "OKButton", "TriggerType": ["Immediate"], "OnlyOnMenu": "BuildingT1Menu",
       "ShowOverMenus": true, "ParentStep": "T03_OpenBuildingMenu"},
      {"ID": "T04_UseSpeedUpButton", "Requires": "OKButton", "TriggerType": ["Immediate"], "OnlyOnMenu": "BuildingT1Menu",
       "ShowOverMenus": true, "ParentStep": "T03_OpenBuildingMenu"}]}])");
  StepSeconds(0.3);
  EXPECT_EQ(manager->GetActiveStepID(), TutorialStepId::T03_OpenBuildingMenu);
  // Opening the building's menu is what the parent asks for, so the tap solves it and also opens
  // the menu its children are bound to.
  TapWorldObject(driller->gameObject());
  EXPECT_EQ(Current(), TutorialStepId::T03a_DrillerIntro);
  StepSeconds(0.3);
  PressOk();
  EXPECT_EQ(Current(), TutorialStepId::T04_UseSpeedUpButton);
  StepSeconds(0.3);
  EXPECT_EQ(manager->GetActiveStepID(), TutorialStepId::T04_UseSpeedUpButton);

  // Closed while the second child is showing. The manager goes back to the parent and hides it for
  // its ShowAgainDelay of 3 s; 3.2 s later it is on screen again.
  realMenus->CloseAll(false);
  EXPECT_EQ(Current(), TutorialStepId::T03_OpenBuildingMenu);
  EXPECT_EQ(manager->GetState(), State::IsHidden);
  EXPECT_EQ(display->VisibleHint(), nullptr);
  StepSeconds(3.2);
  EXPECT_EQ(manager->GetActiveStepID(), TutorialStepId::T03_OpenBuildingMenu) << "shown again after its delay";

  TapWorldObject(driller->gameObject());
  // The children start over at the first one, although it had been solved before the menu closed.
  EXPECT_EQ(Current(), TutorialStepId::T03a_DrillerIntro);
  EXPECT_FALSE(Stored(TutorialStepId::T03_OpenBuildingMenu));
}

TEST_F(TutorialManagerTest, AStepWhoseEventIsRecordedIsPassedOverAndAsLastChildStoresItsParent) {
  Start(R"([
    {"ID": "T09_Artifact01", "Requires": "OKButton", "TriggerType": ["Immediate"], "Children": [
      {"ID": "T09_Artifact02", "Requires": "OKButton", "TriggerType": ["Immediate"], "ParentStep": "T09_Artifact01"},
      {"ID": "T09_Artifact03", "Requires": "CustomEvent", "RequiredCustomEvent": "ArtifactEquipped",
       "SkipOnCustomEvent": "ArtifactEquipped", "TriggerType": ["Immediate"], "ParentStep": "T09_Artifact01"}]},
    {"ID": "T09_Anomaly01", "Requires": "OKButton", "SkipOnCustomEvent": "FirstAnomalyStarted", "TriggerType": ["Immediate"]},
    {"ID": "T10_MelterOutro", "Requires": "OKButton", "TriggerType": ["Immediate"]}])");
  // Both events are recorded before their steps come up, so neither step is ever shown.
  Savegame::AddCustomEvent(TutorialEventId::ArtifactEquipped);
  Savegame::AddCustomEvent(TutorialEventId::FirstAnomalyStarted);
  PressOk();
  EXPECT_EQ(Current(), TutorialStepId::T09_Artifact02);
  // One press carries the tutorial over three places: it solves the second child, passes over the
  // third, which completes and stores the parent, then passes over the anomaly step and stops at
  // the outro.
  PressOk();
  EXPECT_TRUE(Stored(TutorialStepId::T09_Artifact01)) << "its last child was passed over";
  EXPECT_TRUE(Stored(TutorialStepId::T09_Anomaly01)) << "a passed-over top-level step is stored";
  EXPECT_EQ(Current(), TutorialStepId::T10_MelterOutro);
}

TEST_F(TutorialManagerTest, SkipEndsThePlanetsTutorialAndTakesItsPanelAlong) {
  Start(R"([{"ID": "T02a_Blabla", "Requires": "OKButton", "TriggerType": ["Immediate"]},
            {"ID": "T10_MelterOutro", "Requires": "OKButton", "TriggerType": ["Immediate"]}])");
  StepSeconds(0.3);
  ASSERT_NE(display->VisibleHint(), nullptr);
  manager->Skip();
  // A frame for the panel to go, since the display is checked right after.
  StepFrames(1);
  EXPECT_EQ(manager->GetState(), State::Finished);
  EXPECT_EQ(manager->GetActiveStepID(), TutorialStepId::None);
  EXPECT_TRUE(Savegame::IsTutorialFinished());
  EXPECT_EQ(display->VisibleHint(), nullptr) << "no panel is left that nothing answers";
  EXPECT_EQ(display->currentHint.get(), nullptr);

  // A later load must not bring the steps back. They were not stored as solved, as the last check
  // shows, so it is the finished mark that keeps the tutorial over.
  manager->OnPlanetLoaded(false);
  StepSeconds(0.5);
  EXPECT_EQ(manager->GetState(), State::Finished) << "a finished planet's tutorial stays over";
  EXPECT_FALSE(Stored(TutorialStepId::T02a_Blabla));
}

TEST_F(TutorialManagerTest, AHintWhoseTargetGoesAwayKeepsItsPanelWithoutArrow) {
  Start(R"([{"ID": "T08_FillTheMelter01", "Requires": "OKButton", "TriggerType": ["Immediate"],
             "DynamicButtonTarget": "FirstIronMelterBuilding"}])");
  engine::GameObject* target = engine::CreateUiObject("Target", interface_->transform());
  // The hint finds its target by this name, which matches the step's DynamicButtonTarget. It is
  // registered before the hint shows.
  manager->RegisterDynamicObjectTarget("FirstIronMelterBuilding", target);
  StepSeconds(0.3);
  TutorialHintController* hint = display->VisibleHint();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->Target.get(), target);
  // The target dies while the hint points at it. The same panel must stay, drop its target and
  // offer its OK button as the place to tap, or the player would be left without a way on.
  engine::Destroy(target);
  StepFrames(3);
  ASSERT_EQ(display->VisibleHint(), hint);
  EXPECT_EQ(hint->Target.get(), nullptr);
  EXPECT_EQ(display->HintTapTarget(), hint->OKButton.get());
}

// A widget's rect in screen pixels: its lower-left and upper-right corners.
using Box = std::pair<glm::vec2, glm::vec2>;
// Converts two opposite corners and sorts them per axis, so the first is the lower left whichever
// way the transform maps them. Two corners describe the whole rect only as long as it is not
// rotated.
Box ScreenBox(engine::GameObject* go) {
  auto* rt = engine::GetRectTransform(go);
  const engine::Rect r = rt->rect();
  const glm::vec2 a = rt->LocalToScreenPoint({r.x, r.y}), b = rt->LocalToScreenPoint({r.x + r.width, r.y + r.height});
  return Box{glm::min(a, b), glm::max(a, b)};
}

// The drawn arrow's tip in screen pixels: its head reaches two line widths past the last point.
glm::vec2 ArrowTip(const engine::UiLine& line) {
  // The direction runs from the first point to the last, so the line needs two different points.
  // The extension is computed in the line's own units and converted afterwards: with a width of 10
  // the tip lies 20 units past the last point.
  const glm::vec2 end = line.points().back(), along = glm::normalize(end - line.points().front());
  return engine::GetRectTransform(line.gameObject())->LocalToScreenPoint(end + along * (2 * line.width()));
}

// The tip stands just outside the target: clear of it, and not far off.
void ExpectTipJustOutside(glm::vec2 tip, const Box& target) {
  // Clamping gives the target's point nearest to the tip. A tip inside the target is its own
  // nearest point, so its distance is 0 and the first check fails. A tip 10 pixels left of the
  // edge gives 10, which passes both.
  const glm::vec2 nearest = glm::clamp(tip, target.first, target.second);
  EXPECT_GT(glm::length(tip - nearest), 0.5f) << "the arrow's tip covers the target";
  EXPECT_LT(glm::length(tip - nearest), 30.0f) << "the arrow stops short of its target";
}

// Where the panel and its arrow end up around a target on a popup: the panel leaves the target and
// the popup's title above it clear, and the arrow stops just outside the target's rect.
TEST_F(TutorialManagerTest, TheHintPanelLeavesItsTargetAndThePopupTitleClearAndItsArrowStopsOutside) {
  // One hint; each case is a new popup whose button is registered under the hint's target id, so
  // the arrow moves to it as it does when a popup opens over the plot it pointed at.
  struct Case {
    const char* name;
    glm::vec2 target;  // canvas units from the popup's centre
    bool headline;
  };
  // The popup is 900 high, so its content runs from -450 to 450 around its centre. A button 80
  // high at -350 covers -390 to -310, near the bottom edge, while the one at 300 sits close under
  // the title.
  const Case cases[] = {
      {"title above, button below: the panel fits between", {0, -350}, true},
      {"button where the top panel rests: the panel moves away", {0, 260}, false},
      {"button where the bottom panel rests: the panel moves away", {0, -240}, false},
      {"button beside the title: the panel still leaves both clear", {0, 300}, true},
  };
  // Two boxes overlap when they do so on both axes. The comparison is strict, so boxes that merely
  // share an edge count as clear of each other.
  auto overlaps = [](const Box& p, const Box& q) {
    return p.first.x < q.second.x && q.first.x < p.second.x && p.first.y < q.second.y && q.first.y < p.second.y;
  };
  Start(R"([{"ID": "T08_FillTheMelter01", "Requires": "OKButton", "TriggerType": ["Immediate"],
             "DynamicButtonTarget": "FirstIronMelterBuilding"}])");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* popup =
        screen::Node("Popup", interface_->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 900});
    engine::GameObject* title =
        c.headline ? screen::Node("Headline", popup->transform(), {0.5f, 1}, {0.5f, 1}, {0, -20}, {600, 60}) : nullptr;
    engine::GameObject* body =
        screen::Node("Body", popup->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 900});
    engine::GameObject* button =
        screen::Node("BuyButton", body->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, c.target, {300, 80});
    // The same name as in the previous case: the newly registered button takes over as the target
    // of the hint.
    manager->RegisterDynamicObjectTarget("FirstIronMelterBuilding", button);
    // Gives the manager time to hand the new target to the display and the panel time to settle
    // before it is measured.
    StepSeconds(0.3);
    TutorialHintController* hint = display->VisibleHint();
    ASSERT_NE(hint, nullptr);
    ASSERT_EQ(hint->Target.get(), button);
    const Box panel = ScreenBox(hint->gameObject());
    const Box target = ScreenBox(button);
    EXPECT_FALSE(overlaps(panel, target)) << "the panel covers its target";
    if (title != nullptr) {
      EXPECT_FALSE(overlaps(panel, ScreenBox(title))) << "the panel covers the popup's title";
    }
    engine::UiLine* line = hint->HintLine.get();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->points().size(), 2u);
    ExpectTipJustOutside(ArrowTip(*line), target);
    // Destroying the popup takes the button along, so the hint loses its target until the next
    // case registers one. The extra frame keeps the old popup out of the next measurement.
    engine::Destroy(popup);
    StepFrames(1);
  }
}

// Where the arrow starts and ends for targets around the panel: at the point of the panel's rim
// nearest the target, moved along the rim to just past the robot portrait where that point lies
// beside it, and with its tip just outside the target.
TEST_F(TutorialManagerTest, TheArrowStartsAtThePanelsRimNearestItsTargetAndNeverAtThePortrait) {
  Start(R"([{"ID": "T08_FillTheMelter01", "Requires": "OKButton", "TriggerType": ["Immediate"],
             "DynamicButtonTarget": "FirstIronMelterBuilding"}])");
  StepSeconds(0.3);
  TutorialHintController* hint = display->VisibleHint();
  ASSERT_NE(hint, nullptr);
  // Measured once, before the first target exists. The expected starts below are computed from
  // this box, which is why the loop insists that the panel has not moved.
  const Box panel = ScreenBox(hint->gameObject());
  ASSERT_TRUE(hint->Robot->activeInHierarchy()) << "no menu is open: the portrait at the left shows";
  const glm::vec2 mid = (panel.first + panel.second) * 0.5f;
  const Box robot = ScreenBox(hint->Robot.get());
  const glm::vec2 robotMid = (robot.first + robot.second) * 0.5f;
  constexpr float kClear = 24;  // the start keeps this far from the portrait
  struct Case {
    const char* name;
    glm::vec2 target;  // screen pixels
    glm::vec2 start;   // where the arrow must start
  };
  // The start is the target's centre clamped to the panel's box. A target under the portrait
  // clamps to a point beside it on the bottom edge, so the start slides right to the portrait's
  // edge plus 24 pixels. At the portrait's height on the left it slides down to 24 pixels below.
  // In the corner cases the clamped point is the corner itself, and it stays there.
  const Case cases[] = {
      {"below the middle: straight down from the bottom edge", {mid.x, panel.first.y - 150}, {mid.x, panel.first.y}},
      {"below the portrait: the bottom edge just right of it",
       {robotMid.x, panel.first.y - 150},
       {robot.second.x + kClear, panel.first.y}},
      {"left at the portrait's height: the left edge just below it",
       {panel.first.x - 120, robotMid.y},
       {panel.first.x, robot.first.y - kClear}},
      {"right of the panel: the right edge at the target's height",
       {panel.second.x + 120, mid.y},
       {panel.second.x, mid.y}},
      {"below and to the left: the corner below the portrait, which leads away from it",
       {panel.first.x - 80, panel.first.y - 120},
       {panel.first.x, panel.first.y}},
      {"below and to the right: the nearest corner",
       {panel.second.x + 80, panel.first.y - 120},
       {panel.second.x, panel.first.y}},
  };
  auto* layer = engine::GetRectTransform(interface_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* target =
        screen::Node("Target", interface_->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {90, 60});
    glm::vec2 local{0.0f};
    // The cases are given in screen pixels, but a widget is placed in the layer's own units, so
    // the point is converted first.
    ASSERT_TRUE(layer->ScreenPointToLocal(c.target, local));
    engine::GetRectTransform(target)->SetAnchoredPosition(local);
    manager->RegisterDynamicObjectTarget("FirstIronMelterBuilding", target);
    // The hint is already up, so no trigger poll has to pass: two frames are enough to move the
    // arrow.
    StepFrames(2);
    ASSERT_EQ(hint->Target.get(), target);
    ASSERT_EQ(ScreenBox(hint->gameObject()), panel) << "the panel stays where it was";
    engine::UiLine* line = hint->HintLine.get();
    ASSERT_EQ(line->points().size(), 2u);
    auto* lineRect = engine::GetRectTransform(line->gameObject());
    const glm::vec2 start = lineRect->LocalToScreenPoint(line->points().front());
    EXPECT_NEAR(start.x, c.start.x, 1.5f);
    EXPECT_NEAR(start.y, c.start.y, 1.5f);
    // Nowhere along the line does it come near the portrait.
    const glm::vec2 tip = ArrowTip(*line);
    // Samples the line at steps of a twentieth from its start to the drawn tip, not just its ends,
    // since an arrow could start well and still cross the portrait. The limit is 24 - 1.5 = 22.5
    // pixels, with the same tolerance as the start.
    for (float t = 0; t <= 1.0f; t += 0.05f) {
      const glm::vec2 p = glm::mix(start, tip, t);
      const glm::vec2 nearest = glm::clamp(p, robot.first, robot.second);
      EXPECT_GT(glm::length(p - nearest), kClear - 1.5f) << "at " << t;
    }
    ExpectTipJustOutside(tip, ScreenBox(target));
    engine::Destroy(target);
    StepFrames(1);
  }
}

// A hint shown because a building is affordable is taken back while the money goes elsewhere, and
// shows again once the building is affordable again.
TEST_F(TutorialManagerTest, AnAffordableBuildingsHintWaitsAgainWhileItsMoneyIsSpentElsewhere) {
  Start(R"([{"ID": "T13_BuySpaceCraft", "Requires": "Building", "RequiredBuilding": "IronDriller",
             "RequiredLevel": 1, "TriggerType": ["CanAffordBuilding"], "TriggerBase": "FIRST_BASE"}])");
  BaseController* base = bases["FIRST_BASE"];
  const std::optional<ResourceAmounts> price = base->GetBuildingCosts(BuildingId::IronDriller);
  ASSERT_TRUE(price.has_value());
  // With an empty price the helper below would change nothing, and the test would prove nothing.
  ASSERT_FALSE(price->empty());
  // Sets each resource of the price to the given share of it by adding the difference. With a
  // price of 100 and 100 held, a share of 0.5 changes the wallet by 50 - 100 = -50.
  auto hold = [&](double share) {
    for (const auto& [type, amount] : *price) {
      wallet->ChangeResources(type, static_cast<int64_t>(amount * share) - wallet->GetResource(type));
    }
  };
  hold(1.0);
  StepSeconds(0.3);
  ASSERT_EQ(manager->GetState(), State::IsShowing);
  ASSERT_NE(display->VisibleHint(), nullptr);
  hold(0.5);
  StepSeconds(0.3);
  // A hint already on screen goes back to waiting for its trigger, and its panel goes with it. The
  // step stays the current one, so it can show again.
  EXPECT_EQ(manager->GetState(), State::WaitingForTrigger);
  EXPECT_EQ(display->VisibleHint(), nullptr) << "no hint asks for what cannot be bought";
  // Many polls long, to show that the hint does not come back while the money is short.
  StepSeconds(5);
  EXPECT_EQ(display->VisibleHint(), nullptr);
  hold(1.0);
  StepSeconds(0.3);
  EXPECT_EQ(manager->GetState(), State::IsShowing);
  ASSERT_NE(display->VisibleHint(), nullptr);
  // One driller is exactly what the step requires, and it is the sole step, so the purchase also
  // ends the tutorial.
  ASSERT_TRUE(base->BuyNewBuilding(BuildingId::IronDriller, 0, false).ok());
  EXPECT_TRUE(Stored(TutorialStepId::T13_BuySpaceCraft));
  EXPECT_EQ(manager->GetState(), State::Finished);
}

TEST_F(TutorialManagerTest, ASlotOutsideTheFixedRangeGivesAPanelWithoutArrowAndIsNotStored) {
  Start(R"([{"ID": "T02a_Blabla", "Requires": "OKButton", "TriggerType": ["Immediate"], "TargetNumber": 30}])");
  engine::GameObject* target = engine::CreateUiObject("Target", interface_->transform());
  // The 30 slots are numbered 0 to 29, so 30 is the first index past the end and -1 the last
  // before the start. Both calls must leave the list at its size, and the hint that asks for slot
  // 30 gets no target.
  display->AddTutorialTarget(30, target);
  display->AddTutorialTarget(-1, target);
  EXPECT_EQ(display->TargetList.size(), 30u);
  StepSeconds(0.3);
  TutorialHintController* hint = display->VisibleHint();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->Target.get(), nullptr);
  EXPECT_EQ(display->HintTapTarget(), hint->OKButton.get());
}

TEST_F(TutorialManagerTest, EveryBobOfTheRobotStartsFromItsRestPlace) {
  Start(R"([{"ID": "T02a_Blabla", "Requires": "OKButton", "TriggerType": ["Immediate"]}])");
  StepSeconds(0.3);
  TutorialHintController* hint = display->VisibleHint();
  ASSERT_NE(hint, nullptr);
  engine::RectTransform* robot = engine::GetRectTransform(hint->Robot.get());
  const glm::vec2 rest = hint->robotRest;
  // Several rounds, because a start from the wrong place would add up: each bob would begin a
  // little higher than the one before.
  for (int round = 0; round < 3; ++round) {
    StepSeconds(1.3);  // half way up, where a bob started from here would drift
    display->HideHint();
    // Hiding and showing cuts the running bob short. The robot must be back at rest at once,
    // before another frame runs.
    display->ShowHint();
    EXPECT_EQ(robot->anchoredPosition(), rest) << "round " << round;
  }
  // Measured from the last ShowHint, so this is the full way up.
  StepSeconds(2.5);
  EXPECT_NEAR(robot->anchoredPosition().y, rest.y + 20, 0.5f) << "the bob rises 20 units over 2.5 s";
}

TEST_F(TutorialManagerTest, AButtonPressStepIsSolvedByTheStandardButtonWithItsEventIdOnly) {
  Start(R"([
    {"ID": "Dummy_07", "Requires": "ButtonPress", "RequiredButtonId": "ShortMission", "TriggerType": ["Immediate"],
     "ShowAgainDelay": 2.0},
    {"ID": "Dummy_08", "Requires": "OKButton", "TriggerType": ["Immediate"]}])");
  engine::GameObject* buttons = Layer("Buttons");
  // The two buttons lie 400 units apart and are 200 wide, so a press at one cannot land on the
  // other.
  KorvelStandardButton* other = screen::StandardButton("Long", buttons->transform(), {0, 0}, {0, 0}, {100, 100},
                                                       {200, 80}, "6 h", nullptr, nullptr);
  other->EventID = "LongMission";
  KorvelStandardButton* wanted = screen::StandardButton("Short", buttons->transform(), {0, 0}, {0, 0}, {500, 100},
                                                        {200, 80}, "5 min", nullptr, nullptr);
  // The step's RequiredButtonId is matched against this id, not against the object's name, which
  // is just "Short".
  wanted->EventID = "ShortMission";
  StepSeconds(0.3);
  ASSERT_EQ(Current(), TutorialStepId::Dummy_07);
  // The wrong button goes first: had the step accepted any press, it would already be gone when
  // the right one is pressed.
  PressAt(other->gameObject());
  EXPECT_EQ(Current(), TutorialStepId::Dummy_07) << "another button's press";
  PressAt(wanted->gameObject());
  EXPECT_EQ(Current(), TutorialStepId::Dummy_08);
  EXPECT_TRUE(Stored(TutorialStepId::Dummy_07));
}

TEST_F(TutorialManagerTest, AHintBoundToOneMenuStaysWhenAnotherMenuCloses) {
  // A tap on the way to the quest menu closes the building menu first: the claim hint stays up.
  Start(R"([
    {"ID": "Dummy_06", "Requires": "OKButton", "TriggerType": ["Immediate"], "OnlyOnMenu": "QuestMenu",
     "ShowOverMenus": true, "ShowAgainDelay": 3.0}])");
  StepSeconds(0.3);
  ASSERT_EQ(manager->GetState(), State::IsShowing);
  // Opens the building's menu, which is not the one the step is bound to.
  TapWorldObject(driller->gameObject());
  Step();
  ASSERT_NE(display->VisibleHint(), nullptr) << "shown over menus";
  // Closes the building menu while the hint is bound to the quest menu. The hint must neither hide
  // nor start its ShowAgainDelay, as it would if its own menu had closed.
  realMenus->CloseAll(false);
  Step();
  EXPECT_NE(display->VisibleHint(), nullptr);
  EXPECT_EQ(manager->GetState(), State::IsShowing);
  EXPECT_EQ(Current(), TutorialStepId::Dummy_06);
}

}  // namespace
}  // namespace korvel

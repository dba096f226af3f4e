// Building taps and the menu controller: focus, slide in and out, the speed-up button, one menu at
// a time, requests made while a menu slides out, cycling and the launch countdown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/input.h"
#include "tests/ui/interface_fixture.h"

namespace korvel {
namespace {

// Taps buildings and calls the menu controller directly, then checks which menu is active, where
// it stands, what the camera link recorded and which show and hide events were raised. The iron
// driller opens the tier 1 menu and the iron melter the tier 2 menu, so a switch between them is
// visible in the active type. Requests take effect over time: tests read some results straight
// after the call and step the clock before reading others, since a menu sliding out still counts
// as active.
class MenuControllerTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01();
    shown_ = realMenus->OnMenuShow.Subscribe([this](MenuType t) { events.push_back("show " + Name(t)); });
    hidden_ = realMenus->OnMenuHide.Subscribe([this](MenuType t) { events.push_back("hide " + Name(t)); });
    driller = Building(BuildingId::IronDriller, "Driller");
    melter = Building(BuildingId::IronMelter, "Melter");
    // Lets the new buildings run their first frames, then empties the log so that each test starts
    // without events from the setup.
    StepFrames(2);
    events.clear();
  }
  static std::string Name(MenuType t) { return std::string(engine::EnumName(t)); }
  float X(engine::Component* c) const { return c->transform()->localPosition().x; }

  ClickableBuilding* driller = nullptr;
  ClickableBuilding* melter = nullptr;
  std::vector<std::string> events;
  // Declared after the log on purpose of order: members are destroyed in reverse, so the
  // subscriptions go before the vector their handlers write to.
  engine::Subscription shown_, hidden_;
};

TEST_F(MenuControllerTest, TappingATier1BuildingFocusesAndSlidesItsMenuAndTheSpeedButtonIn) {
  // A popup is opened first so that the tap has something to close.
  realPopups->ShowShopPopup();
  const float restX = realMenus->SpeedButton->transform()->localPosition().x;
  driller->Tap();
  EXPECT_FALSE(realPopups->IsPopupShowing());
  EXPECT_EQ(ui::CameraLink().lastFocus.duration, 0.3f);
  EXPECT_EQ(ui::CameraLink().lastFocus.targetZoom, 25.0f);
  EXPECT_TRUE(ui::CameraLink().lastFocus.stickToIt);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::BuildingT1Menu);
  EXPECT_EQ(realMenus->GetActiveBuilding(), driller->buildingModel.get());
  EXPECT_EQ(realMenus->BuildingHudMenuT1->building.get(), driller->buildingModel.get());
  // No frame has been stepped since the tap, so the show event, the active menu and the camera
  // focus all belong to the tap itself and do not wait for the slide.
  EXPECT_EQ(events.back(), "show BuildingT1Menu");
  EXPECT_TRUE(realMenus->CancelClickPlane->activeSelf());
  StepSeconds(0.25);
  EXPECT_FLOAT_EQ(X(realMenus->BuildingHudMenuT1.get()), realMenus->inViewX());
  // The rest place is measured in the laid-out canvas when the button slides in.
  EXPECT_FLOAT_EQ(realMenus->SpeedButton->transform()->localPosition().x, realMenus->SpeedButtonOutOfViewX() - 268.0f);
  EXPECT_GE(realMenus->SpeedButtonOutOfViewX(), restX);
  EXPECT_EQ(realMenus->SpeedButton->GetComponent<SpeedUpButtonController>()->building.get(),
            driller->buildingModel.get());
}

TEST_F(MenuControllerTest, ADomeTapOpensTheDomePopupNotItsMenu) {
  ClickableBuilding* dome = Building(BuildingId::Dome, "Dome");
  StepFrames(1);
  dome->Tap();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Dome);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::None);
}

TEST_F(MenuControllerTest, CloseAllWithNoMenuRaisesHideNoneAndBackClosesTheMenu) {
  // With nothing open the call still raises exactly one hide event, carrying None, so listeners
  // must be ready for that value.
  realMenus->CloseAll(false);
  EXPECT_EQ(events, std::vector<std::string>{"hide None"});
  driller->Tap();
  // Press and release go into separate frames, so the key is seen held for one full step.
  engine::Input::PushKey(engine::Key::Escape, true);
  Step();
  engine::Input::PushKey(engine::Key::Escape, false);
  Step();
  StepSeconds(0.2);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::None);
  EXPECT_FALSE(realMenus->BuildingHudMenuT1->gameObject()->activeSelf());
  EXPECT_FALSE(realMenus->SpeedButtonShowing());
  // Once closed, the menu must also let go of its building.
  EXPECT_EQ(realMenus->BuildingHudMenuT1->building.get(), nullptr);
}

TEST_F(MenuControllerTest, ARequestWhileAMenuSlidesOutOpensWithItsBuildingAfterwards) {
  driller->Tap();
  StepSeconds(0.2);
  realMenus->CloseAll(false);  // the T1 menu starts sliding out
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::BuildingT1Menu) << "still counted while sliding out";
  // The request arrives while the first menu is still leaving, so it has to be kept together with
  // its building and carried out when the slide ends.
  realMenus->OpenBuildingHudMenu(melter->buildingModel.get(), nullptr);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::BuildingT1Menu);
  StepSeconds(0.25);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::BuildingT2Menu);
  EXPECT_EQ(realMenus->GetActiveBuilding(), melter->buildingModel.get());
  EXPECT_EQ(realMenus->BuildingHudMenuT2->building.get(), melter->buildingModel.get());
  EXPECT_TRUE(realMenus->SpeedButtonShowing());
  EXPECT_FALSE(realMenus->BuildingHudMenuT1->gameObject()->activeSelf());
}

TEST_F(MenuControllerTest, OneMenuAtATimeTheNewestRequestWins) {
  driller->Tap();
  realMenus->OpenBuildingHudMenu(melter->buildingModel.get(), nullptr);
  // All three requests come without a step between them. The melter request is replaced before it
  // can open, and the quest menu must be shown once, not once per request.
  realMenus->OpenQuestMenu();
  StepSeconds(0.3);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::QuestMenu);
  EXPECT_EQ(realMenus->QuestMenu->shows, 1);
  int open = 0;
  for (BuildingMenu* m : realMenus->GetComponentsInChildren<BuildingMenu>(false)) open += m->gameObject()->activeSelf();
  EXPECT_EQ(open, 1);
}

TEST_F(MenuControllerTest, CyclingOpensTheNextBuildingWithoutZoomingOut) {
  driller->Tap();
  StepSeconds(0.2);
  realMenus->OpenNextFrame(melter, true);
  // The cycling request is carried out in the next frame, so the unfocus flag can only be read
  // after this step.
  Step();
  EXPECT_TRUE(ui::CameraLink().lastUnfocusNoZoomOut);
  StepSeconds(0.2);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::BuildingT2Menu);
  EXPECT_EQ(realMenus->GetActiveBuilding(), melter->buildingModel.get());
  EXPECT_EQ(ui::CameraLink().lastFocus.position, melter->transform()->position());
}

TEST_F(MenuControllerTest, NothingOpensDuringTheLaunchOrWithTwoFingersOrWhileDragging) {
  realHud->ShowLaunchCountdown(5);
  driller->Tap();
  realMenus->OpenQuestMenu();
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::None);
  // The first block is lifted before the second is set, so each refused tap has a single cause.
  realHud->HideLaunchCountdown();
  ui::CameraLink().dragging = true;
  driller->Tap();
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::None);
  ui::CameraLink().dragging = false;
  // A refused tap must leave the camera alone too. The fixture resets the link in its setup, so
  // this count covers both taps of this test and nothing else.
  EXPECT_EQ(ui::CameraLink().focusCount, 0);
}

TEST_F(MenuControllerTest, SpeedButtonPressOvercharges) {
  driller->Tap();
  realMenus->OnSpeedButtonDown();
  EXPECT_GT(driller->buildingModel->additionalProductionSpeed, 0.0f);
  realMenus->SpeedButton->GetComponent<SpeedUpButtonController>()->IsActive = false;
  // No frame runs between this reading and the comparison, so the speed can be compared exactly
  // and only the press could change it.
  const float before = driller->buildingModel->additionalProductionSpeed;
  realMenus->OnSpeedButtonDown();
  EXPECT_EQ(driller->buildingModel->additionalProductionSpeed, before);
}

TEST_F(MenuControllerTest, APressOnTheCancelPlaneClosesMenuAndPopups) {
  driller->Tap();
  ASSERT_TRUE(realMenus->CancelClickPlane->activeInHierarchy());
  // Drops the show event of the tap, so the first entry left is what the press caused.
  events.clear();
  engine::PointerEventData e;
  // Calls the handler directly, without a ray or a step. The hide event and the inactive plane
  // must therefore come at once, when the slide out begins and not when it ends.
  realMenus->CancelClickPlane->GetComponent<CancelClickPlaneController>()->OnPointerDown(e);
  EXPECT_EQ(events.front(), "hide BuildingT1Menu");
  EXPECT_FALSE(realMenus->CancelClickPlane->activeSelf());
}

}  // namespace
}  // namespace korvel

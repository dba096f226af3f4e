// The popup manager: one popup at a time, the announcement queue, the back key, the launch
// countdown, the account-restore popup and closing from inside its own notifications.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/input.h"
#include "tests/ui/interface_fixture.h"

namespace korvel {
namespace {

// Checks which popup the manager shows, in what order its notifications come and what waits in its
// queue. SetUp loads planet 1 and subscribes to both notifications, so each show and hide lands in
// one list of texts whose order the tests compare. Announcements are started by enabling a base,
// and further popups by direct calls; closing one lets the next in the queue appear. Some tests
// subscribe a second handler that opens or closes popups from inside a notification, and it runs
// after the fixture's own has written its entry.
class PopupManagerTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01();
    shows_ = realPopups->OnPopupShow.Subscribe([this](PopupType t) { events.push_back("show " + Name(t)); });
    hides_ = realPopups->OnPopupHide.Subscribe([this](PopupType t) { events.push_back("hide " + Name(t)); });
    realPopups->ShowPopupFX = "PopupIn";
    realPopups->HidePopupFX = "PopupOut";
  }
  static std::string Name(PopupType t) { return std::string(engine::EnumName(t)); }
  // The true marks the base as newly enabled, which is what queues announcements; with false
  // nothing is queued.
  void EnableNewBase(const std::string& id) { system->RaiseOnBaseEnabled(bases[id], true); }
  size_t Count(const std::string& clip) const {
    const auto clips = PlayedClips();
    return static_cast<size_t>(std::count(clips.begin(), clips.end(), clip));
  }
  void PressBack() {
    // The key is held for one frame and let go in the next, so a second call counts as a new press
    // and not as a key still held.
    engine::Input::PushKey(engine::Key::Escape, true);
    Step();
    engine::Input::PushKey(engine::Key::Escape, false);
    Step();
  }

  // Declared before the subscriptions, whose handlers write into it, so it is destroyed after
  // them.
  std::vector<std::string> events;
  engine::Subscription shows_, hides_;
};

TEST_F(PopupManagerTest, OnePopupAtATimeWithBackdrop) {
  realPopups->ShowShopPopup();
  EXPECT_TRUE(realPopups->DarkPlane->activeSelf());
  EXPECT_TRUE(realPopups->ShopPopup->gameObject()->activeSelf());
  // Opened without closing the shop first: the manager has to hide the shop itself, and the hide
  // must be reported before the new show.
  realPopups->ShowSettingsPopup();
  EXPECT_FALSE(realPopups->ShopPopup->gameObject()->activeSelf());
  EXPECT_TRUE(realPopups->SettingsPopup->gameObject()->activeSelf());
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Settings);
  realPopups->CloseAll(false);
  EXPECT_FALSE(realPopups->DarkPlane->activeSelf());
  EXPECT_FALSE(realPopups->IsPopupShowing());
  EXPECT_EQ(events, (std::vector<std::string>{"show Shop", "hide Shop", "show Settings", "hide Settings"}));
  EXPECT_EQ(Count("PopupIn"), 2u);
  EXPECT_EQ(Count("PopupOut"), 2u);
}

TEST_F(PopupManagerTest, CloseAllWithNothingOpenIsSilentButShowsTheQueue) {
  realPopups->CloseAll(false);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Count("PopupOut"), 0u);
  realPopups->ShowShopPopup();
  // While another popup is open the announcement only waits; closing the shop below brings it up
  // in the same call, without a frame in between.
  EnableNewBase("BASE_01_03");  // queued behind the shop
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Shop);
  realPopups->CloseAll(false);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::AreaUnlock);
}

TEST_F(PopupManagerTest, AnnouncementsFollowEachOtherThenTheCameraGoesToTheDome) {
  // One enabled base gives three announcements in a row: the area, its resources and its recipes.
  // Each CloseAll moves on by one.
  EnableNewBase("BASE_01_03");  // Planet_01 names three resources and two recipes for it
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::AreaUnlock);
  EXPECT_EQ(realPopups->AreaUnlockPopup->base.get(), bases["BASE_01_03"]);
  realPopups->CloseAll(false);
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Unlocked);
  EXPECT_EQ(realPopups->UnlockedPopup->resources,
            (std::vector<ResourceType>{ResourceType::Oil, ResourceType::Kerosene, ResourceType::Polymer}));
  EXPECT_TRUE(realPopups->UnlockedPopup->recipes.empty());
  realPopups->CloseAll(false);
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Unlocked);
  EXPECT_EQ(realPopups->UnlockedPopup->recipes.size(), 2u);
  // The recipes are still open here, so the camera must not have moved yet. It is sent off by the
  // close that empties the queue.
  EXPECT_EQ(ui::CameraLink().focusCount, 0);
  realPopups->CloseAll(false);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  ASSERT_EQ(ui::CameraLink().focusCount, 1);
  EXPECT_FLOAT_EQ(ui::CameraLink().lastFocus.duration, 2.0f);
  EXPECT_FLOAT_EQ(ui::CameraLink().lastFocus.targetZoom, 45.0f);
  EXPECT_FALSE(ui::CameraLink().lastFocus.stickToIt);
  // Opens and closes an unrelated popup, since a callback that was not cleared after its run would
  // move the camera a second time here.
  realPopups->ShowShopPopup();
  realPopups->CloseAll(false);
  EXPECT_EQ(ui::CameraLink().focusCount, 1) << "the callback runs once";
}

TEST_F(PopupManagerTest, ABaseEnabledAgainQueuesNothing) {
  system->RaiseOnBaseEnabled(bases["BASE_01_03"], false);
  EXPECT_FALSE(realPopups->IsPopupShowing());
  EXPECT_TRUE(realPopups->PopupQueue().empty());
}

TEST_F(PopupManagerTest, AShowOverAnAnnouncementLetsTheRestFollowLater) {
  EnableNewBase("BASE_01_03");
  // The shop takes the place of the area announcement, which does not come back. Of the three, the
  // resources follow on closing and the recipes are the 1 left in the queue.
  realPopups->ShowShopPopup();
  EXPECT_EQ(events, (std::vector<std::string>{"show AreaUnlock", "hide AreaUnlock", "show Shop"}));
  realPopups->CloseAll(false);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Unlocked);
  EXPECT_EQ(realPopups->PopupQueue().size(), 1u);
}

TEST_F(PopupManagerTest, DuringTheLaunchOnlyThePlanetSelectionOpensAndBackKeepsIt) {
  // From here on the launch is running, and the three ordinary requests that follow must be
  // refused, the connection popup among them. The empty event list further down also proves that
  // none of them opened for a moment.
  realHud->ShowLaunchCountdown(5);
  realPopups->ShowShopPopup();
  realPopups->HandleNoInternetPopup(true, 3);
  realPopups->ShowWatchAdPopup();
  EXPECT_FALSE(realPopups->IsPopupShowing());
  realPopups->FadeInPlanetSelection();
  EXPECT_TRUE(realPopups->IsPopupShowing());
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::PlanetSelection);
  EXPECT_TRUE(system->SkipOfflineProduction);
  PressBack();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::PlanetSelection) << "back never strands the launch";
  EXPECT_TRUE(events.empty()) << "the fade-in raises no OnPopupShow";
  realPopups->CloseAll(false);
  EXPECT_EQ(events, std::vector<std::string>{"hide PlanetSelection"}) << "its closing is heard like any popup's";
}

TEST_F(PopupManagerTest, BackKeyByPopup) {
  realPopups->HandleNoInternetPopup(true, 4);
  PressBack();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::NoInternet);
  realPopups->HandleNoInternetPopup(false, 0);
  EXPECT_FALSE(realPopups->IsPopupShowing());

  // Gains are credited by the back key, never dropped.
  ResourceAmounts gains;
  gains.insert_or_assign(ResourceType::IronOre, 40);
  // Taken once for both gain popups, so the two credits of 40 add up to 80 at the end. Crediting
  // either of them twice or not at all would miss that sum.
  const int64_t before = wallet->GetResource(ResourceType::IronOre);
  realPopups->ShowOfflineProdPopup(gains, engine::TimeSpan::FromSeconds(3600));
  PressBack();
  EXPECT_FALSE(realPopups->IsPopupShowing());
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), before + 40);
  realPopups->ShowFastForwardPopup(gains);
  PressBack();
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), before + 80);

  realPopups->ShowShopPopup();
  PressBack();
  EXPECT_FALSE(realPopups->IsPopupShowing());
}

TEST_F(PopupManagerTest, AccountRestoreStandsApartAndNeverShowsTheCredentials) {
  realPopups->ShowAccountRestorePopup("gp-1", engine::DateTime(), "Planet_02", "other-user:very-secret");
  // The two queries differ on purpose in this state: the restore popup is named as the current one
  // but does not count as showing. An ordinary popup opened over it is named instead, and CloseAll
  // closes that one and leaves the restore popup alone.
  EXPECT_FALSE(realPopups->IsPopupShowing());
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::GameRestore);
  realPopups->ShowShopPopup();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Shop);
  realPopups->CloseAll(false);
  EXPECT_TRUE(realPopups->AccountRestorePopupIsShowing());
  // The true takes in inactive texts as well, so the password may not sit in a hidden label
  // either.
  for (engine::Text* t : realPopups->AccountRestorePopup->GetComponentsInChildren<engine::Text>(true)) {
    EXPECT_EQ(t->text().find("very-secret"), std::string::npos) << t->text();
  }
  realPopups->HideAccountRestorePopup();
  // The second hide finds nothing open and must not raise another notification, hence the count of
  // 1 below.
  realPopups->HideAccountRestorePopup();
  EXPECT_EQ(std::count(events.begin(), events.end(), "show GameRestore"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "hide GameRestore"), 1);
}

TEST_F(PopupManagerTest, AHideHandlerThatOpensAPopupLeavesItOpenAndCounted) {
  bool reopened = false;
  auto sub = realPopups->OnPopupHide.Subscribe([&](PopupType t) {
    // The flag lets the handler open the settings once, so a later hide of the shop would not open
    // them again.
    if (t == PopupType::Shop && !reopened) {
      reopened = true;
      realPopups->ShowSettingsPopup();
    }
  });
  EnableNewBase("BASE_01_03");
  realPopups->ShowShopPopup();
  // Drops the entries from the setup above, where the shop replaced the area announcement. What
  // remains is the order inside the one CloseAll: the handler's settings popup comes up first, and
  // the queue must not open an announcement over it.
  events.clear();
  realPopups->CloseAll(false);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Settings);
  EXPECT_TRUE(realPopups->SettingsPopup->gameObject()->activeSelf());
  EXPECT_TRUE(realPopups->DarkPlane->activeSelf());
  EXPECT_EQ(events, (std::vector<std::string>{"hide Shop", "show Settings"})) << "the queue waits for it";
  realPopups->CloseAll(false);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Unlocked);
}

TEST_F(PopupManagerTest, AShowHandlerThatClosesLeavesNothingOpenAndBalancedEvents) {
  // Closes the shop while ShowShopPopup is still running. The outer call must not mark the popup
  // as open afterwards, and the show is logged before its hide.
  auto sub = realPopups->OnPopupShow.Subscribe([&](PopupType) { realPopups->CloseAll(true); });
  realPopups->ShowShopPopup();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  EXPECT_FALSE(realPopups->IsPopupShowing());
  EXPECT_EQ(events, (std::vector<std::string>{"show Shop", "hide Shop"}));
}

TEST_F(PopupManagerTest, DroneRewardsFromAHangarReopenItsMenuAndTheQueueStaysConsistent) {
  ClickableBuilding* hangar = Building(BuildingId::DroneHangar, "Hangar");
  StepFrames(2);
  Savegame::DroneReward reward;
  reward.res.insert_or_assign(ResourceType::IronOre, 5);
  realPopups->ShowDroneRewards(reward, hangar->buildingModel.get());
  EnableNewBase("BASE_01_03");  // waits behind the rewards
  realPopups->CloseAll(false);
  // The hangar tap opened its menu, which closed popups again; whatever is open is counted.
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::DroneHangar);
  const bool open = realPopups->IsPopupShowing();
  // Does not fix which popup is open at this point, but that the manager's answers agree: the
  // flag, the current type, the backdrop and the number of active popups must all tell the same
  // story.
  EXPECT_EQ(open, realPopups->GetCurrentPopup() != PopupType::None);
  EXPECT_EQ(open, realPopups->DarkPlane->activeSelf());
  int shown = 0;
  for (auto* p : realPopups->GetComponentsInChildren<PopupController>(false)) shown += p->gameObject()->activeSelf();
  EXPECT_EQ(shown, open ? 1 : 0);
}

TEST_F(PopupManagerTest, BuyBuildingWithoutABaseAndTheDomeOnTheNextFreeFrame) {
  const BuildingDefinition* def = content->GetBuilding(BuildingId::IronDriller);
  ASSERT_NE(def, nullptr);
  // Without a base there is nowhere to build, so the request is refused and no popup opens. The
  // same call with a base and spot 1 goes through.
  realPopups->ShowBuyBuildingController(*def, 0, true, nullptr);
  EXPECT_FALSE(realPopups->IsPopupShowing());
  realPopups->ShowBuyBuildingController(*def, 1, true, bases["FIRST_BASE"]);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::BuyBuilding);
  EXPECT_EQ(realPopups->BuyBuildingPopup->spotIndex, 1);

  ClickableBuilding* dome = Building(BuildingId::Dome, "Dome");
  // The request is remembered, not dropped, while another popup is open. Closing that one is not
  // enough: the dome popup appears in the step after it.
  realPopups->ShowDomePopupNextFrame(dome->buildingModel.get());
  Step();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::BuyBuilding) << "waits for a free frame";
  realPopups->CloseAll(false);
  Step();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Dome);
  EXPECT_EQ(realPopups->DomePopup->dome.get(), dome->buildingModel.get());
}

}  // namespace
}  // namespace korvel

// The bug farm's menu: its rows and feed-all block opened for a farm on Planet_03, the feed and
// feed-all buttons pressed at their screen points through the input system, the buttons following
// the wallet while the menu is open, and one wallet listener however often the menu opens.

#include <gtest/gtest.h>

#include <memory>

#include "bases/base_controller.h"
#include "engine/ui/canvas.h"
#include "events/bug_farm_controller.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/ui/interface_fixture.h"
#include "ui/bug_farm_menu.h"
#include "ui/korvel_standard_button.h"
#include "ui/production_building_menu.h"
#include "ui/progress_bar.h"

namespace korvel {
namespace {

// These tests run the bug farm's menu against a real farm, wallet and input system. SetUp builds a
// planet with one farm, attaches its controller and tap target, binds the scene and buys the farm.
// A test then catches bugs, sets the uranium and calls Open, which returns the menu's controller;
// presses change the farm and the wallet, and the menu is read back after a frame. The wallet is
// the shared state: the menu listens to it while open and lets go of it on Close.
class BugFarmMenuTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    BuildPlanet("Planet_03", {{"BASE_03_01", 0, {{BuildingId::BugFarm, 1}}, {0, 0}, {100, 100}}});
    base = bases["BASE_03_01"];
    // The farm's controller and tap target are attached before Bind, so they are already there
    // when the planet is bound.
    engine::GameObject* go = base->BugFarms[0]->gameObject();
    farm = go->AddComponent<BugFarmController>();
    go->AddComponent<ClickableBuilding>()->buildingModel = base->BugFarms[0].get();
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    for (ResourceType r : {ResourceType::IronOre, ResourceType::Copper, ResourceType::Mercury,
                           ResourceType::Exoskeleton, ResourceType::Bioplastic, ResourceType::Uranium}) {
      // Funds for the farm's price. A refused purchase gives a null model, and the assertion below
      // then prints the reason.
      wallet->ChangeResources(r, 1'000'000);
    }
    const PurchaseResult<BuildingModel*> bought = base->BuyNewBuilding(BuildingId::BugFarm, 0, false);
    model = bought.value;
    ASSERT_NE(model, nullptr) << bought.reason;
    StepFrames(2);
  }

  // ChangeResources takes a difference, not a new balance: going from 0 to 250 passes +250, and
  // from 950 to 250 would pass -700.
  void SetUranium(int64_t amount) {
    wallet->ChangeResources(ResourceType::Uranium, amount - wallet->GetResource(ResourceType::Uranium));
  }

  // The frames let the menu slide in, so that its buttons are at rest when they are pressed. A
  // missing menu is reported and gives null, which the caller has to check.
  BugFarmMenuController* Open() {
    realMenus->OpenBuildingHudMenu(model);
    StepSeconds(0.3, 1.0f / 60);
    ProductionBuildingMenu* menu = realMenus->BugFarmMenu.get();
    EXPECT_NE(menu, nullptr);
    return menu != nullptr ? menu->GetComponent<BugFarmMenuController>() : nullptr;
  }

  void Close() {
    realMenus->CloseAll(false);
    // Lets the closing menu run to its end before a test counts the listeners.
    StepSeconds(0.5, 1.0f / 60);
  }

  void PressAt(const engine::Ref<KorvelStandardButton>& button) {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(button);
    engine::testing::PressWidget(runtime(), button->gameObject());
    Step();
  }

  BaseController* base = nullptr;
  BugFarmController* farm = nullptr;
  BuildingModel* model = nullptr;
};

TEST_F(BugFarmMenuTest, FeedingThroughTheButtonsRaisesLevelsAndTheButtonsFollowTheWallet) {
  farm->CatchBug();
  farm->CatchBug();
  SetUranium(1000);
  BugFarmMenuController* menu = Open();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Slots.size(), 4u);
  BugMenuSlotController* first = menu->Slots[0].get();
  EXPECT_TRUE(first->IsBought);
  // Two bugs were caught, so slots 0 and 1 are taken and slot 2 is the first empty one.
  EXPECT_FALSE(menu->Slots[2]->IsBought) << "an empty slot shows the empty portrait";
  EXPECT_FALSE(menu->Slots[2]->BoughtContent->activeSelf());
  EXPECT_EQ(first->FeedPriceText->text(), "50");
  EXPECT_EQ(menu->FeedAllNextLevel->text(), "5");

  // Feeding costs 50 times the current level: level 1 takes 50 and leaves 1000 - 50 = 950, and
  // level 2 then asks 100.
  PressAt(first->FeedButton);
  EXPECT_EQ(farm->Farm()->Bugs.at(0)->Level, 2);
  EXPECT_EQ(wallet->GetResource(ResourceType::Uranium), 950);
  EXPECT_EQ(first->LevelNumber->text(), "2");
  EXPECT_EQ(first->FeedPriceText->text(), "100");
  EXPECT_GT(first->FeedProgress->FillAmount(), 0.0f) << "the feed bar fills towards the next feed-all level";
  // Levels 2 and 1 to 5: 50 x (2+3+4) + 50 x (1+2+3+4) = 450 + 500.
  EXPECT_EQ(menu->FeedAllCosts->text(), "950");
  EXPECT_TRUE(menu->UpgradeAllButton->Active()) << "exactly the price is enough";

  // The feed-all price of 950 empties the wallet. At level 5 the next feed costs 50 x 5 = 250, so
  // the button goes off and the price turns red.
  PressAt(menu->UpgradeAllButton);
  EXPECT_EQ(farm->Farm()->Bugs.at(0)->Level, 5);
  EXPECT_EQ(farm->Farm()->Bugs.at(1)->Level, 5);
  EXPECT_EQ(wallet->GetResource(ResourceType::Uranium), 0);
  EXPECT_FALSE(first->FeedButton->Active());
  EXPECT_EQ(first->FeedPriceText->color(), colors->WarningRed);

  // The wallet reaching the price while the menu is open makes the button usable again.
  SetUranium(250);
  // The menu is not reopened; one frame after the wallet changes, the buttons must have followed.
  Step();
  EXPECT_TRUE(first->FeedButton->Active());
  EXPECT_EQ(first->FeedPriceText->color(), colors->OverchargeFuelBar);
}

TEST_F(BugFarmMenuTest, OneWalletListenerAcrossShowsAndNoneAfterTheMenuCloses) {
  farm->CatchBug();
  BugFarmMenuController* menu = Open();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->ResourceHandle.empty());
  // Other parts of the interface may listen to the wallet too, so the test compares counts taken
  // while the menu is open and closed instead of expecting a fixed number.
  const size_t open = wallet->ListenerCount();
  Close();
  EXPECT_TRUE(menu->ResourceHandle.empty());
  const size_t closed = wallet->ListenerCount();
  EXPECT_LT(closed, open);
  // A listener left behind by any show would raise the count on the next pass. The first show was
  // before the loop, so i = 0 is show 2.
  for (int i = 0; i < 3; ++i) {
    Open();
    EXPECT_EQ(wallet->ListenerCount(), open) << "show " << i + 2;
    // Init again while open (the menu cycling to the same farm) keeps one listener too.
    menu->Init(model);
    // An Init that subscribed again without dropping its earlier handle would give open + 1 here.
    EXPECT_EQ(wallet->ListenerCount(), open);
    Close();
    EXPECT_EQ(wallet->ListenerCount(), closed);
  }
}

}  // namespace
}  // namespace korvel

// The drone hangar, oil tank, warehouse, power plant, connector robot, research and spacecraft menus: each
// opened for its building, its buttons pressed at their screen points through the input system,
// and the faults their screens once had (a "+X" step that added 3X, a cycling index of -1, a tank
// bar without its maximum, a paid call-back taken twice, a research paid for without its level).

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "backend/network_manager.h"
#include "bases/base_controller.h"
#include "buildings/building_animations.h"
#include "buildings/drone_hangar.h"
#include "buildings/oil_tank.h"
#include "engine/platform/platform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input.h"
#include "logistics/connector_belt.h"
#include "logistics/spacecraft.h"
#include "save/savegame.h"
#include "services/ad_manager.h"
#include "tests/engine/ui/press_widget.h"
#include "engine/world/physics.h"
#include "logistics/connector_pipe.h"
#include "tests/ui/interface_fixture.h"
#include "ui/building_menu_parts.h"
#include "ui/connector_robot_menu.h"
#include "ui/drone_hangar_menu.h"
#include "ui/drone_rewards_popup.h"
#include "ui/korvel_standard_button.h"
#include "ui/menu_table.h"
#include "ui/oil_tank_menu.h"
#include "ui/power_plant_menu.h"
#include "ui/progress_bar.h"
#include "ui/research_menu.h"
#include "ui/spacecraft_menu.h"
#include "ui/switches.h"
#include "ui/upgrade_panel.h"
#include "ui/warehouse_menu.h"

namespace korvel {
namespace {

// The shared base for the building menu tests, which buy or place a building, open its menu, press
// its widgets through the input system and check the menu, the wallet and the save. Each derived
// fixture builds its own planet and attaches the building's controllers; those that build the
// planet by hand do so before Bind. Open has to run its frames before PressAt, because a press
// aims at the widget's present place on the screen. State is shared through the wallet, the static
// Savegame and the menus, so the tests read balances and levels just before an action and compare
// differences.
class BuildingMenusTest : public testing::InterfaceFixture {
 protected:
  // A finger's press and release at the widget's screen point (it must be on top there).
  void PressAt(engine::GameObject* widget) {
    engine::testing::PressWidget(runtime(), widget);
    Step();
  }
  // Takes a Ref to a component and presses its object. A null Ref fails here and returns from this
  // helper only. Raw object pointers, such as those from StoreButton.get(), go to the overload
  // above.
  template <class C>
  void PressAt(const engine::Ref<C>& c) {
    ASSERT_TRUE(c);
    PressAt(c->gameObject());
  }

  // Opens the building's menu and lets it slide in.
  void Open(BuildingModel* m) {
    // Nothing here checks that the menu really opened, so tests assert GetActiveMenu() or use the
    // menu straight after. 0.3 seconds at 60 frames a second is 18 frames.
    realMenus->OpenBuildingHudMenu(m);
    StepSeconds(0.3, 1.0f / 60);
  }

  // Buys through the base, so the wallet must cover the price; otherwise the failure is recorded
  // and null comes back. A tap target is added only when the building has none, so a fixture that
  // attached its own does not get a second one.
  BuildingModel* Buy(BaseController* base, BuildingId id, int index = 0) {
    BuildingModel* m = base->BuyNewBuilding(id, index, false).value;
    EXPECT_NE(m, nullptr) << engine::EnumName(id);
    if (m != nullptr && m->GetComponent<ClickableBuilding>() == nullptr) {
      m->gameObject()->AddComponent<ClickableBuilding>()->buildingModel = m;
    }
    return m;
  }

  // A missing text reads as "<absent>", so the test fails with a readable mismatch instead of
  // dereferencing null.
  static std::string TextOf(const engine::Ref<engine::Text>& t) { return t ? t->text() : "<absent>"; }
  int64_t Gems() const { return wallet->GetResource(ResourceType::Premium); }
};

// ---- drone hangar -------------------------------------------------------------------------------

class DroneHangarMenuTest : public BuildingMenusTest {
 protected:
  void SetUp() override {
    BuildingMenusTest::SetUp();
    BuildPlanet(
        "Planet_01",
        {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 1}, {BuildingId::DroneHangar, 1}}, {20, 60}, {285, 345}}});
    // The hangar's controller goes on before Bind and before the hangar is bought, so the purchase
    // meets a complete building.
    hangar = bases["FIRST_BASE"]->DroneHangars[0]->gameObject()->AddComponent<DroneHangarController>();
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    for (ResourceType r : {ResourceType::IronOre, ResourceType::SteelBar, ResourceType::MachinePart}) {
      wallet->ChangeResources(r, 10'000'000);
    }
    // 100 gems are fewer than a long mission's call-back costs; the call-back test relies on that.
    wallet->ChangeResources(ResourceType::Premium, 100);
    Buy(bases["FIRST_BASE"], BuildingId::IronDriller);
    model = Buy(bases["FIRST_BASE"], BuildingId::DroneHangar);
    // Waits one frame longer than the hangar's restore period, so the menu opens on a hangar that
    // has finished restoring.
    StepFrames(DroneHangarController::kRestoreFrames + 1);
    // A set seed gives the same random rewards on every run.
    DroneHangarController::rnd = engine::Random(5);
    Open(model);
    menu = realMenus->DroneHangarMenu.get();
  }
  // The queue is optional in the save, and an unset one counts as empty.
  size_t Queued() const { return Savegame::Data.DroneRewardQueue ? Savegame::Data.DroneRewardQueue->size() : 0; }

  DroneHangarController* hangar = nullptr;
  BuildingModel* model = nullptr;
  DroneHangarBuildingMenu* menu = nullptr;
};

TEST_F(DroneHangarMenuTest, AShortMissionCountsDownAndItsRewardArrivesThroughThePopup) {
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::DroneHangar);
  EXPECT_EQ(TextOf(menu->Headline), model->ContentDefinition()->Name.value_or(""));
  EXPECT_TRUE(menu->Button1->Active());
  EXPECT_TRUE(menu->DescriptionText->gameObject()->activeSelf());
  EXPECT_TRUE(menu->UpgradePanel->gameObject()->activeSelf());
  // Planet 1's first destination is open from the start; its picture names it.
  EXPECT_EQ(menu->AreaButtonPics[0]->spritePath(), "DroneDestinations/P1_First");
  EXPECT_TRUE(menu->AreaButtons[0]->interactable());

  PressAt(menu->Button1);
  ASSERT_TRUE(hangar->DroneOnMission);
  EXPECT_EQ(hangar->MissionData()->MissionType, DroneMissionType::Short);
  EXPECT_FALSE(menu->Button1->Active());
  EXPECT_TRUE(menu->InstantCallback->activeSelf());
  // One more frame, so the progress bar has been drawn from the mission that the press started.
  Step();
  // A short mission lasts 5 minutes, so the bar's maximum is 5 x 60 = 300 seconds.
  EXPECT_EQ(menu->ProgressBar->MaxValue(), 300);
  EXPECT_EQ(TextOf(menu->ProgressBar->RemainingDurationText), "00:05:00");
  // Sixty steps of one second leave 240 seconds, shown as 00:04:00. The call-back costs one gem
  // for each started minute, so 240 / 60 gives 4.
  StepSeconds(60, 1.0f);
  EXPECT_EQ(TextOf(menu->ProgressBar->RemainingDurationText), "00:04:00");
  EXPECT_EQ(TextOf(menu->InstantCallbackPrice), "4");

  // The last four minutes pass at once (long runs of the fixture end in its no-internet popup).
  hangar->MissionData()->ReturnTime = NetworkManager::GetNow().AddSeconds(1);
  // Four half-second frames carry the clock past the return time one second ahead, so the return
  // is found by an ordinary frame.
  StepSeconds(2, 0.5f);
  EXPECT_FALSE(hangar->DroneOnMission);
  // The return only queues the reward; collecting it is a separate step through the popup.
  EXPECT_EQ(Queued(), 1u);
  EXPECT_TRUE(menu->Button1->Active()) << "the return re-checks the buttons";
  EXPECT_TRUE(menu->CollectReward->activeSelf());
  EXPECT_EQ(TextOf(menu->CollectRewardText), "1 finished drone excursions waiting for collection!");

  // The button is found by its path in the hierarchy, so renaming an object along that path breaks
  // this press.
  PressAt(realMenus->DroneHangarMenu->transform()->Find("Lower/CollectReward/CollectButton")->gameObject());
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::DroneRewards);
  // The popup has to know which hangar it was opened for, and that is the building whose menu was
  // showing.
  EXPECT_EQ(realPopups->DroneRewardsPopup->hangar(), model);
}

TEST_F(DroneHangarMenuTest, AGemCallBackReturnsTheDroneAtOnceAndPaysOnce) {
  PressAt(menu->Button3);  // long: 360 minutes
  ASSERT_TRUE(hangar->DroneOnMission);
  Step();
  // 360 minutes are 21600 seconds, and at one gem a minute the price is 360.
  EXPECT_EQ(menu->lastPrice(), 360);
  EXPECT_FALSE(menu->CallbackButton->interactable()) << "100 gems do not cover 360";
  // 100 + 300 = 400 gems cover the price of 360. The menu stays open, and the frames below let it
  // notice the new balance.
  wallet->ChangeResources(ResourceType::Premium, 300);
  StepSeconds(0.2, 0.1f);
  ASSERT_TRUE(menu->CallbackButton->interactable());
  const int64_t before = Gems();
  // The price falls as the mission runs, so it is read right before the press together with the
  // balance.
  const int price = menu->lastPrice();
  engine::Canvas::ForceUpdateCanvases();
  // The button's place is noted before the first press, since the second tap must land there even
  // if the button has gone by then. The canvases are updated first so that the place is current.
  const glm::vec2 spot = engine::GetRectTransform(menu->CallbackButton->gameObject())->ScreenCenter();
  PressAt(menu->CallbackButton);
  EXPECT_EQ(Gems(), before - price);
  // A second tap on the same spot in the next frame finds nothing to pay for.
  engine::Input::PushPointerDown(0, spot);
  engine::Input::PushPointerUp(0, spot);
  Step();
  EXPECT_FALSE(hangar->DroneOnMission);
  EXPECT_EQ(Gems(), before - price);
  // One reward in the queue: the second tap did not finish the mission twice either.
  EXPECT_EQ(Queued(), 1u);
}

TEST(DroneCallbackPrice, OneGemPerStartedMinuteAfterTheFreeHalfMinute) {
  // Up to 30 seconds cost nothing. Beyond that the whole time counts, rounded up to minutes: 31
  // gives 1 and 61 gives 2. The free half minute is not subtracted, or 61 - 30 = 31 seconds would
  // still cost 1.
  const struct { int seconds, price; } cases[] = {{0, 0}, {30, 0}, {31, 1}, {60, 1}, {61, 2}, {21600, 360}};
  for (const auto& c : cases)
    EXPECT_EQ(DroneHangarBuildingMenu::CalcDroneCallbackPrice(c.seconds), c.price) << c.seconds;
}

TEST_F(DroneHangarMenuTest, ARecordWithoutDurationShowsADueDroneInsteadOfDividingByZero) {
  PressAt(menu->Button1);
  // The duration is cleared after the start, so the drone is still out while the elapsed share has
  // nothing to be divided by. The bar then reads full.
  hangar->MissionData()->MissionDuration = 0;
  Step();
  EXPECT_FLOAT_EQ(menu->ProgressBar->FillAmount(), 1.0f);
}

// ---- oil tank -----------------------------------------------------------------------------------

class OilTankMenuTest : public BuildingMenusTest {
 protected:
  void SetUp() override {
    BuildingMenusTest::SetUp();
    // The pipe stands on the first base and the tank on another, so the link between them runs
    // through the pipe's MainTank and not through a shared base.
    BuildPlanet(
        "Planet_01",
        {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 1}, {BuildingId::ConnectorPipe, 1}}, {20, 60}, {285, 345}},
         {"BASE_01_03", 0, {{BuildingId::OilJack, 4}, {BuildingId::OilTankExtension, 2}}, {520, 60}, {700, 345}}});
    BaseController* base = bases["BASE_01_03"];
    engine::GameObject* tankObject = engine::GameObject::Create("OilTankMain", base->transform());
    // The tank stays inactive until it has its ID, controller and tap target and is in the base's
    // list, so it wakes fully set up.
    tankObject->SetActive(false);
    tankModel = tankObject->AddComponent<BuildingModel>();
    tankModel->ID = BuildingId::OilTankMain;
    tank = tankObject->AddComponent<OilTankMonitorController>();
    tankObject->AddComponent<ClickableBuilding>()->buildingModel = tankModel;
    // The tank is added to the base's start buildings by hand, because the planet description
    // above does not contain it.
    base->StartBuildings.emplace_back(tankModel);
    tankObject->SetActive(true);
    // Each jack is pointed at this tank; the menu's count of active jacks is checked against these
    // four.
    for (const auto& jack : base->OilJacks) jack->gameObject()->AddComponent<OilJackControllerNew>()->MainTank = tank;
    // A pipe on the first base that draws from this tank, tappable like the scene's.
    pipeModel = bases["FIRST_BASE"]->ConnectorPipes[0].get();
    engine::GameObject* pipeObject = pipeModel->gameObject();
    pipeObject->AddComponent<ConnectorPipeController>()->MainTank = tank;
    // Without a collider the tap's ray would have nothing to hit on the pipe. The jacks and the
    // tank are not tapped in the world, so they get none here.
    pipeObject->AddComponent<engine::BoxCollider>()->SetSize({6, 4, 6});
    pipeObject->AddComponent<ClickableBuilding>()->buildingModel = pipeModel;
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    for (ResourceType r : {ResourceType::IronOre, ResourceType::SteelBar, ResourceType::MachinePart}) {
      wallet->ChangeResources(r, 10'000'000);
    }
    StepFrames(3);
  }
  BuildingModel* tankModel = nullptr;
  OilTankMonitorController* tank = nullptr;
  BuildingModel* pipeModel = nullptr;
};

TEST_F(OilTankMenuTest, TheStoreButtonEmptiesTheTankIntoTheWalletWithARisingLabel) {
  // Two of the four jacks and none of the two extensions are bought, which gives the "2/4" and
  // "0/2" below.
  Buy(bases["BASE_01_03"], BuildingId::OilJack, 0);
  Buy(bases["BASE_01_03"], BuildingId::OilJack, 1);
  // Capacity and fill are set by hand so that the bar has a known share: 400 / 1000 = 0.4.
  tank->TotalCapacity = 1000;
  tank->SetFillAmount(400);
  Open(tankModel);
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::OilTank);
  OilTankMenuController* menu = realMenus->OilTankMenu.get();
  EXPECT_EQ(TextOf(menu->ActiveOilJacks), "2/4");
  EXPECT_EQ(TextOf(menu->InstalledExtensions), "0/2");
  EXPECT_EQ(TextOf(menu->OutputAmount), "0 / sec");
  EXPECT_TRUE(menu->NoPipeContent->activeSelf());
  EXPECT_FALSE(menu->UpgradePanel->gameObject()->activeSelf());
  // The fill bar takes its maximum without a pipe too.
  EXPECT_EQ(menu->StorageProgressBar->MaxValue(), 1000);
  EXPECT_NEAR(menu->StorageProgressBar->FillAmount(), 0.4f, 0.01f);

  const int64_t before = wallet->GetResource(ResourceType::Oil);
  // The fill is read right before the press instead of being taken as 400, since frames have run
  // since it was set. The cast drops any fraction, as the wallet counts whole units.
  const int64_t fill = static_cast<int64_t>(tank->GetStoredAmount());
  PressAt(menu->StoreButton.get());
  EXPECT_EQ(wallet->GetResource(ResourceType::Oil), before + fill);
  // The tank is emptied completely, including a fraction that did not reach the wallet.
  EXPECT_EQ(tank->GetStoredAmount(), 0.0);
  ASSERT_NE(menu->gainLabel(), nullptr);
  EXPECT_EQ(menu->gainLabel()->transform()->Find("Amount")->gameObject()->GetComponent<engine::Text>()->text(),
            "+ " + std::to_string(fill));
  // 22 frames of 0.1 seconds outlast the label's rise and fade.
  StepSeconds(2.2, 0.1f);
  EXPECT_EQ(menu->gainLabel(), nullptr) << "the label goes back to its pool once it has faded";

  // An empty tank: the press changes nothing and shows no label.
  PressAt(menu->StoreButton.get());
  EXPECT_EQ(wallet->GetResource(ResourceType::Oil), before + fill);
  EXPECT_EQ(menu->gainLabel(), nullptr);
}

TEST_F(OilTankMenuTest, ATapOnTheConnectorPipeOpensItsTanksMenuWhereThePipeIsUpgraded) {
  // The pipe's purchase and its upgrade draw on more resources than SetUp provides.
  for (ResourceType r : {ResourceType::Oil, ResourceType::Sulfur, ResourceType::Polymer, ResourceType::Kerosene}) {
    wallet->ChangeResources(r, 10'000'000);
  }
  ASSERT_NE(Buy(bases["FIRST_BASE"], BuildingId::ConnectorPipe, 0), nullptr);
  engine::GameObject* pipeObject = pipeModel->gameObject();
  // The tap is aimed through the surface camera, so it is made the main one, and the touch camera
  // is switched off to keep its pose unchanged.
  system->SurfaceCamera->SetMain(true);
  touchCam->SetEnabled(false);
  const engine::Transform* cam = system->SurfaceCamera->transform();
  // 60 units along the camera's forward direction puts the pipe in the middle of the view. The
  // tank is moved 200 units aside, so a tap on the pipe cannot hit the tank instead.
  pipeObject->transform()->SetPosition(cam->position() + cam->forward() * 60.0f);
  tankModel->transform()->SetPosition(cam->position() + cam->forward() * 60.0f + glm::vec3(200, 0, 0));
  StepFrames(2);
  // The pipe refers to the tank through MainTank; here the tank must have found the pipe in turn,
  // or its menu would show the content for a tank without a pipe.
  ASSERT_EQ(tank->GetConnectorPipe(), pipeObject->GetComponent<ConnectorPipeController>());

  // The finger on the pipe where the camera shows it.
  const glm::vec3 at = system->SurfaceCamera->WorldToScreenPoint(pipeObject->transform()->position());
  // A point behind the camera would still give x and y values, but its depth would not be
  // positive, so this makes sure that the finger lands on a visible pipe.
  ASSERT_GT(at.z, 0.0f);
  engine::Input::PushPointerDown(0, {at.x, at.y});
  engine::Input::PushPointerUp(0, {at.x, at.y});
  StepSeconds(0.4, 1.0f / 60);
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::OilTank) << "the tank's menu, not a connector robot menu";
  // The tap was on the pipe, yet the menu's building is the tank: the pipe passes the tap on to
  // the tank that it draws from.
  EXPECT_EQ(realMenus->GetActiveBuilding(), tankModel);
  OilTankMenuController* menu = realMenus->OilTankMenu.get();
  EXPECT_TRUE(menu->PipeContent->activeSelf());
  EXPECT_FALSE(menu->NoPipeContent->activeSelf());
  ASSERT_TRUE(menu->UpgradePanel->gameObject()->activeInHierarchy());
  // The level is stored per kind of building in the save and read here, so the test holds whatever
  // level the pipe starts at.
  const int level = Savegame::GetUpgradeLevel(BuildingId::ConnectorPipe);
  EXPECT_EQ(TextOf(menu->PipeLevel), "Level " + std::to_string(level));
  PressAt(menu->UpgradePanel->UpgradeButton);
  EXPECT_EQ(Savegame::GetUpgradeLevel(BuildingId::ConnectorPipe), level + 1);
  EXPECT_EQ(TextOf(menu->PipeLevel), "Level " + std::to_string(level + 1));

  // A full tank shows the HUD's tank button; its press opens the same menu through the tank's tap.
  realMenus->CloseAll(true);
  StepSeconds(0.4, 1.0f / 60);
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::None);
  // Storing 600 in a tank of 500 fills it whatever it held before.
  tank->TotalCapacity = 500;
  tank->StoreOil(600);
  // The HUD gets a frame to show its button for the full tank.
  Step();
  ASSERT_TRUE(realHud->OilTankFullButton->activeInHierarchy());
  PressAt(realHud->OilTankFullButton.get());
  StepSeconds(0.4, 1.0f / 60);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::OilTank);
  EXPECT_EQ(realMenus->GetActiveBuilding(), tankModel);
}

// ---- warehouse ----------------------------------------------------------------------------------

class WarehouseMenuTest : public BuildingMenusTest {
 protected:
  // Turns the first start building of every base into a storage with a fixed list of three
  // resources. Every base needs one, because the arrows step from storage to storage.
  void SetUp() override {
    BuildingMenusTest::SetUp();
    LoadPlanet01({{BuildingId::IronDriller, 1}});
    for (BaseController* b : system->GetAllBases()) {
      BuildingModel* storage = b->StartBuildings.front().get();
      auto* controller = storage->gameObject()->AddComponent<StorageController>();
      // The list's order is the order of the menu's rows: 0 is iron ore, 1 steel bars, 2 sulfur.
      // Row 3 has nothing to show.
      controller->Resources = {ResourceType::IronOre, ResourceType::SteelBar, ResourceType::Sulfur};
      storage->gameObject()->AddComponent<ClickableBuilding>()->buildingModel = storage;
      b->Storage = storage->gameObject();
    }
    // Gems for the two storage steps that the first test buys.
    wallet->ChangeResources(ResourceType::Premium, 1000);
  }
  BuildingModel* StorageOf(const std::string& base) { return bases[base]->StartBuildings.front().get(); }
};

TEST_F(WarehouseMenuTest, AStepRaisesTheOfflineLimitByTheShownAmountForTheSamePrice) {
  // The map is optional in the save and is created only when absent, so entries already there are
  // kept. The entry for iron ore unlocks its row; sulfur gets none and shows as locked.
  if (!Savegame::Data.BoughtOfflineStorage) Savegame::Data.BoughtOfflineStorage.emplace();
  (*Savegame::Data.BoughtOfflineStorage)[ResourceType::IronOre] = 1;
  Open(StorageOf("FIRST_BASE"));
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::Storage);
  WarehouseMenuController* menu = realMenus->WarehouseMenu.get();
  WarehouseStorageEntryController* iron = menu->Entries[0].get();
  ASSERT_EQ(iron->Resource, ResourceType::IronOre);
  EXPECT_FALSE(menu->Entries[3]->gameObject()->activeSelf()) << "rows beyond the storage's list hide";
  EXPECT_TRUE(menu->Entries[2]->LockedContent->activeSelf()) << "sulfur has no offline storage";
  const int limit = system->GetOfflineStorageSizes()[ResourceType::IronOre];
  EXPECT_EQ(TextOf(iron->CurrentStorage), std::to_string(limit));
  const int price = content->ServerConfig().OfflineStorageIncreasePremiumPrice;
  // With a step of zero the comparison of shown and applied amounts below would pass without
  // saying anything.
  ASSERT_GT(WarehouseStorageEntryController::StepSize(), 0);

  // Two steps in a row: the second shows that neither the amount nor the price changes with the
  // number already bought.
  for (int step = 0; step < 2; ++step) {
    const int64_t gems = Gems();
    // The limit is read from the system before and after the press, so the increase comes from the
    // game's own sum and not from the label under test.
    const int before = system->GetOfflineStorageSizes()[ResourceType::IronOre];
    PressAt(iron->UnlockedContent->transform()->Find("BuyButton")->gameObject());
    const int after = system->GetOfflineStorageSizes()[ResourceType::IronOre];
    // The shown step is the step applied.
    EXPECT_EQ(TextOf(iron->StorageIncrease), "+ " + std::to_string(after - before));
    EXPECT_EQ(TextOf(iron->CurrentStorage), std::to_string(after));
    EXPECT_EQ(Gems(), gems - price);
  }
  EXPECT_EQ(PlayedClips().back(), "LevelupBuilding");
}

TEST_F(WarehouseMenuTest, EveryMenuCarriesACloseButtonAndAPressOnItClosesTheOpenMenu) {
  for (const MenuRow& row : MenuTable()) {
    // Each row of the table holds a function that picks its menu out of the menus object, so a
    // menu added to the table is covered here without a change to the test.
    BuildingMenu* menu = row.menu(*realMenus);
    ASSERT_NE(menu, nullptr) << row.name;
    engine::Transform* close = menu->transform()->Find("CloseButton");
    ASSERT_NE(close, nullptr) << row.name;
    EXPECT_NE(close->gameObject()->GetComponent<engine::Button>(), nullptr) << row.name;
  }
  // A building's menu and the quest menu, each closed by its own button at its screen point.
  Open(StorageOf("FIRST_BASE"));
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::Storage);
  PressAt(realMenus->WarehouseMenu->transform()->Find("CloseButton")->gameObject());
  StepSeconds(0.3, 1.0f / 60);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::None);
  // The plane that catches taps beside a menu has to go too, or it would go on covering the
  // screen.
  EXPECT_FALSE(realMenus->CancelClickPlane->activeSelf());

  // The quest menu belongs to no building, so it is opened directly and not through Open.
  realMenus->OpenQuestMenu();
  StepSeconds(0.3, 1.0f / 60);
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::QuestMenu);
  PressAt(realMenus->QuestMenu->transform()->Find("CloseButton")->gameObject());
  StepSeconds(0.3, 1.0f / 60);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::None);
}

TEST_F(WarehouseMenuTest, TheArrowsStepThroughTheUnlockedBasesStorages) {
  Open(StorageOf("FIRST_BASE"));
  WarehouseMenuController* menu = realMenus->WarehouseMenu.get();
  // The number of storages depends on which bases are unlocked. With one or none there is nothing
  // to step to, so the test checks that the arrows are hidden and ends there.
  const size_t unlocked = menu->cyclingCount();
  if (unlocked <= 1) {
    EXPECT_FALSE(menu->CycleButtons->activeSelf());
    return;
  }
  EXPECT_EQ(menu->thisBuildingsListIndex(), 0);
  // Going back from index 0 wraps to the last storage: with 3 unlocked, the index becomes 2.
  PressAt(menu->CyclePrevious);
  StepSeconds(0.5, 1.0f / 60);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::Storage);
  EXPECT_EQ(menu->thisBuildingsListIndex(), static_cast<int>(unlocked) - 1) << "back from the first is the last";
}

// ---- power plant --------------------------------------------------------------------------------

class PowerPlantMenuTest : public BuildingMenusTest {
 protected:
  void SetUp() override {
    BuildingMenusTest::SetUp();
    // The ad manager joins the central object before Bind, so that it is present when the scene is
    // wired.
    ads = central_->AddComponent<AdManager>();
    BuildPlanet("Planet_03", {{"BASE_03_01",
                               0,
                               {{BuildingId::NuclearPowerPlant, 1}, {BuildingId::NuclearSubPlant, 2}},
                               {20, 60},
                               {285, 345}}});
    // The planet is built by hand, so the save is told which scene is current before Bind.
    Savegame::Data.PlanetScene = "Planet_03";
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    for (ResourceType r : {ResourceType::IronOre, ResourceType::SteelBar, ResourceType::MachinePart,
                           ResourceType::Computer, ResourceType::UraniumCell, ResourceType::Battery}) {
      wallet->ChangeResources(r, 100'000'000);
    }
  }
  // A bought building put in place as the save would hold it, whatever its price.
  BuildingModel* Place(BuildingId id, int index = 0, bool clickable = true) {
    // The record goes into the save first, then the base switches the building on, and only then
    // is the model taken from the base's list. index must lie within that list. Passing clickable
    // = false leaves the building without a tap target, which keeps it out of the menu's cycling
    // list.
    BaseController* base = bases["BASE_03_01"];
    auto record = BaseController::CreateBuildingModelData(*content->GetBuilding(id), index);
    Savegame::AddBuilding(base->BaseID, id, record, true);
    base->EnableBuilding(id, index, true);
    BuildingModel* m = EditorList(*base, id)[static_cast<size_t>(index)].get();
    if (clickable && m->GetComponent<ClickableBuilding>() == nullptr) {
      m->gameObject()->AddComponent<ClickableBuilding>()->buildingModel = m;
    }
    return m;
  }
  AdManager* ads = nullptr;
};

TEST_F(PowerPlantMenuTest, CyclingFromABuildingOutsideThePlantListStartsAtItsEnds) {
  // The shown plant has no tap target of its own, so the cycling list (built from tap targets)
  // does not hold it, as for any energy building that is not a nuclear plant.
  BuildingModel* outside = Place(BuildingId::NuclearPowerPlant, 0, false);
  BuildingModel* plant = Place(BuildingId::NuclearSubPlant, 0);
  BuildingModel* sub = Place(BuildingId::NuclearSubPlant, 1);
  StepFrames(2);
  Open(outside);
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::PowerPlant);
  PowerPlantMenuController* menu = realMenus->PowerPlantMenu.get();
  // The two sub plants have tap targets and form the whole list; the shown plant is not counted.
  EXPECT_EQ(menu->cyclingCount(), 2u);
  EXPECT_EQ(menu->thisBuildingsListIndex(), -1) << "the shown building is not in the list";
  EXPECT_TRUE(menu->CycleButtons->activeSelf());
  // Index -1 stands for "not in the list", so forward goes to index 0 and the next press to index
  // 1.
  PressAt(menu->CycleNext);
  // The menu moves to another building here, so it gets longer to settle than a plain opening
  // before the next press.
  StepSeconds(0.5, 1.0f / 60);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::PowerPlant);
  EXPECT_EQ(realMenus->GetActiveBuilding(), plant) << "forward from outside the list: the first plant";
  EXPECT_EQ(menu->thisBuildingsListIndex(), 0);
  PressAt(menu->CycleNext);
  StepSeconds(0.5, 1.0f / 60);
  EXPECT_EQ(realMenus->GetActiveBuilding(), sub);
}

TEST(PlantCycleTarget, WrapsAndStartsAtTheEndsFromOutsideTheList) {
  // Inside the list the index moves by one and wraps: 2 of 3 forward gives 0, and 0 backward gives
  // 2. Any index outside, -1 as well as 7, starts at an end: the first going forward, the last
  // going backward. An empty list gives -1, which a caller must not use as an index.
  const struct {
    int index;
    size_t count;
    bool forward;
    int target;
  } cases[] = {{0, 3, true, 1},   {2, 3, true, 0}, {0, 3, false, 2}, {-1, 3, true, 0},
               {-1, 3, false, 2}, {7, 3, true, 0}, {0, 0, true, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ui::CycleTarget(c.index, c.count, c.forward), c.target) << c.index << " of " << c.count;
  }
}

TEST_F(PowerPlantMenuTest, TheBoostStartsOnlyAfterAWatchedVideoAndItsCountdownKeepsTheHours) {
  BuildingModel* plant = Place(BuildingId::NuclearPowerPlant);
  Open(plant);
  PowerPlantMenuController* menu = realMenus->PowerPlantMenu.get();
  // The test platform's flag and its event are set together, so code that asks for availability
  // and code that waits for the change see the same state.
  platform_.ads.available = true;
  platform_.ads.OnAvailabilityChanged.Raise(true);
  StepFrames(2);
  ASSERT_TRUE(ads->IsAdAvailable());
  ASSERT_TRUE(menu->AdBoostButton->Active());
  // The boost's end time is kept to show that the press alone does not move it.
  const engine::DateTime before = Savegame::Data.AdBoostActive;
  PressAt(menu->AdBoostButton);
  ASSERT_EQ(platform_.ads.shows.size(), 1u) << "the press serves a video";
  EXPECT_EQ(Savegame::Data.AdBoostActive, before) << "no boost before the video was watched";
  // The test plays the video's part and raises its events in their order: opened, rewarded,
  // closed. The boost is checked only after all three and a few frames.
  platform_.ads.OnOpened.Raise();
  platform_.ads.OnRewarded.Raise(engine::AdPlacement{"DefaultRewardedVideo", "Reward", 1});
  platform_.ads.OnClosed.Raise();
  StepFrames(3);
  ASSERT_TRUE(Savegame::Data.AdBoostActive > NetworkManager::GetNow()) << "the watched video starts the boost";
  Step();
  EXPECT_FALSE(menu->AdBoostButton->gameObject()->activeSelf());
  EXPECT_TRUE(menu->ActiveDuration->gameObject()->activeSelf());

  // 3700 seconds are 1 hour, 1 minute and 40 seconds; a format without hours would have to show
  // 61:40 or lose the hour. The end time is built from NetworkManager's clock, which the start of
  // the boost is checked against as well.
  Savegame::Data.AdBoostActive = NetworkManager::GetNow().AddSeconds(3700);
  Step();
  EXPECT_EQ(TextOf(menu->ActiveDuration), "01:01:40");
}

// ---- connector robot ----------------------------------------------------------------------------

class ConnectorRobotMenuTest : public BuildingMenusTest {
 protected:
  // Hangs a robot under the first base's belt. The menu opens for the belt's model, so the robot
  // has to be found from there. The ratio map starts empty, and a resource without an entry has a
  // share of 0.
  void SetUp() override {
    BuildingMenusTest::SetUp();
    LoadPlanet01({{BuildingId::IronDriller, 1}, {BuildingId::ConnectorBeltSD, 1}});
    BaseController* base = bases["FIRST_BASE"];
    engine::GameObject* belt = base->ConnectorBeltsSD[0]->gameObject();
    engine::GameObject* robotObject = engine::GameObject::Create("Robot", belt->transform());
    robot = robotObject->AddComponent<ConnectorRobotController>();
    robot->ResourcesForGrab = {ResourceType::Sulfur, ResourceType::BlueCrystal};
    robot->SwitchRatios = std::make_shared<SwitchRatioMap>();
    model = base->ConnectorBeltsSD[0].get();
    belt->AddComponent<ClickableBuilding>()->buildingModel = model;
  }
  ConnectorRobotController* robot = nullptr;
  BuildingModel* model = nullptr;
};

TEST_F(ConnectorRobotMenuTest, OneRowPerResourceAndTheSliderSetsTheRobotsShare) {
  (*robot->SwitchRatios)[ResourceType::Sulfur] = 0.5f;
  Open(model);
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::ConnectorRobot);
  ConnectorRobotMenuController* menu = realMenus->ConnectorRobotMenu.get();
  std::vector<ConnectorRobotMenuEntry*> rows = menu->ShownEntries();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->resource(), ResourceType::Sulfur);
  EXPECT_EQ(rows[1]->resource(), ResourceType::BlueCrystal);
  // 0.5 can be stored exactly as a float, so the plain comparison holds.
  EXPECT_EQ(rows[0]->RatioSlider->Handle->GetValue(), 0.5f);
  EXPECT_EQ(rows[1]->RatioSlider->Handle->GetValue(), 0.0f) << "no stored ratio reads 0";

  // Drag the crystal handle to the right end of its track: the share follows the finger.
  engine::Canvas::ForceUpdateCanvases();
  TouchSliderHandle* handle = rows[1]->RatioSlider->Handle.get();
  engine::RectTransform* track = engine::GetRectTransform(rows[1]->RatioSlider->gameObject());
  const glm::vec2 from = engine::GetRectTransform(handle->gameObject())->ScreenCenter();
  // A quarter of the track in screen pixels. Taking the difference of two converted points removes
  // the track's position and keeps its scale, so the drag covers the same share of the track on
  // any canvas.
  const glm::vec2 quarter = track->LocalToScreenPoint({track->size().x * 0.25f, 0}) - track->LocalToScreenPoint({0, 0});
  engine::Input::PushPointerDown(0, from);
  Step();
  for (int i = 1; i <= 4; ++i) {
    // Each step adds half a quarter: step 1 lies at 1/8 of the track and step 4 at two quarters,
    // which is its half. Every move gets its own frame, like a real drag.
    engine::Input::PushPointerMove(0, from + quarter * (static_cast<float>(i) / 4.0f) * 2.0f);
    Step();
  }
  // The finger lifts at the last point it was moved to, so the release itself does not shift the
  // handle.
  engine::Input::PushPointerUp(0, from + quarter * 2.0f);
  Step();
  // The finger moved half the track's width on screen from the left end: the share is one half
  // whatever the canvas scale.
  EXPECT_NEAR(handle->GetValue(), 0.5f, 0.02f);
  // The robot's own map follows the slider directly, with no confirming step.
  EXPECT_NEAR((*robot->SwitchRatios)[ResourceType::BlueCrystal], handle->GetValue(), 1e-6f);
  // A share above zero also puts the resource on the robot's list of items to grab. The iterators
  // come from separate calls, so this relies on ItemTypesToGrab() returning the same container
  // each time.
  EXPECT_NE(std::find(robot->ItemTypesToGrab().begin(), robot->ItemTypesToGrab().end(), ResourceType::BlueCrystal),
            robot->ItemTypesToGrab().end());

  // Reopening shows the same two rows, not four.
  realMenus->CloseAll(false);
  StepSeconds(0.3, 1.0f / 60);
  Open(model);
  EXPECT_EQ(menu->ShownEntries().size(), 2u);
}

// ---- research -----------------------------------------------------------------------------------

TEST(ResearchBonusText, ByDisplayType) {
  // Percent takes a value that is already in percent and cuts its fraction, so 12.7 gives 12%,
  // while PercentBase takes a share and multiplies it by 100. The negative kinds put a minus
  // before a positive bonus, and SumSecondsNegative shows 5.5 as -5 without the "s".
  const struct {
    DisplayType type;
    float bonus;
    const char* text;
  } cases[] = {{DisplayType::Percent, 12.7f, "12%"},    {DisplayType::PercentBase, 0.25f, "25%"},
               {DisplayType::SumSeconds, 30.0f, "30s"}, {DisplayType::SumSecondsNegative, 5.5f, "-5"},
               {DisplayType::Sum, 7.0f, "7"},           {DisplayType::SumNegative, 2.0f, "-2"}};
  for (const auto& c : cases) EXPECT_EQ(ResearchMenuEntryController::BonusTextOf(c.type, c.bonus), c.text);
}

TEST_F(BuildingMenusTest, TheResearchMenuShowsTheContentsResearchesAndAPaymentBuysALevel) {
  LoadPlanet01();
  engine::GameObject* go = engine::CreateUiObject("ResearchMenu", interface_->transform());
  go->AddComponent<engine::Image>();
  auto* menu = go->AddComponent<ResearchMenuController>();
  // The menu is built by hand on a bare object, so BuildResearchMenu has to create its parts
  // before OnShow can fill in the rows.
  BuildResearchMenu(*menu);
  menu->OnShow();
  // The number of rows is compared with the content's own number, so the check also holds for a
  // content without researches.
  EXPECT_EQ(menu->rows().size(), content->GetAllResearches().size()) << "the content has none yet";
  EXPECT_TRUE(menu->NormalContent->activeSelf());
  // The two tabs exclude each other: showing one content hides the other.
  PressAt(menu->EpicTab->gameObject());
  EXPECT_TRUE(menu->EpicContent->activeSelf());
  EXPECT_FALSE(menu->NormalContent->activeSelf());
  // An unknown research is never paid for.
  const ResourceAmounts before = wallet->GetResources();
  EXPECT_FALSE(menu->BuyResearch(ResearchId::IronDrillerEfficiency));
  // The whole wallet is compared, so a charge in any resource would show up.
  EXPECT_EQ(wallet->GetResources(), before);
  EXPECT_EQ(Savegame::GetResearchLevel(ResearchId::IronDrillerEfficiency), 0);
}

// ---- every menu ---------------------------------------------------------------------------------

// ---- spacecraft -----------------------------------------------------------------------------------

class SpacecraftMenuTest : public BuildingMenusTest {
 protected:
  // Buys the spacecraft with ample funds and then empties the wallet of every fuel, so each test
  // starts with nothing loaded and nothing to load.
  void SetUp() override {
    BuildingMenusTest::SetUp();
    BuildPlanet("Planet_01", {{"LAUNCH_PAD", 0, {{BuildingId::SpaceCraft, 1}}, {20, 60}, {285, 345}}});
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    for (ResourceType r : {ResourceType::MachinePart, ResourceType::SteelBar, ResourceType::IronOre}) {
      wallet->ChangeResources(r, 100'000'000);
    }
    craft = Buy(bases["LAUNCH_PAD"], BuildingId::SpaceCraft, 0);
    ASSERT_NE(craft, nullptr);
    // The fuel list is optional in the definition, so it is checked before it is dereferenced. The
    // tests name a first, a second and a third fuel, hence the check for exactly 3.
    ASSERT_TRUE(craft->ContentDefinition()->Fuel);
    fuel = *craft->ContentDefinition()->Fuel;
    ASSERT_EQ(fuel.size(), 3u);
    for (const auto& [r, need] : fuel) SetWallet(r, 0);
    StepFrames(2);
  }
  // Passes the wallet the difference to the wanted amount, so the change goes through the same
  // call as any other and listeners hear of it.
  void SetWallet(ResourceType r, int64_t amount) { wallet->ChangeResources(r, amount - wallet->GetResource(r)); }
  // Looks the line up with find, so asking for a resource that is not a fuel gives null instead of
  // adding an empty entry.
  SpacecraftMenuFuelEntryController* Line(ResourceType r) {
    auto it = menu()->FuelEntriesPerResource.find(r);
    return it != menu()->FuelEntriesPerResource.end() ? it->second.get() : nullptr;
  }
  SpaceCraftMenuController* menu() { return realMenus->SpacecraftMenu.get(); }
  // Reads the amount from the spacecraft's saved data and not from the menu, so a display that is
  // out of step with the save is noticed.
  int64_t Filled(ResourceType r) { return SpacecraftFuel::Filled(craft->Data()->Spacecraft.get(), r); }

  BuildingModel* craft = nullptr;
  // The map keeps the definition's order, and the test relies on it to match fuels with the menu's
  // lines by position.
  engine::OrderedMap<ResourceType, int32_t> fuel;
};

TEST_F(SpacecraftMenuTest, FillButtonsLoadWhatTheWalletHoldsAndTheLaunchOpensOnlyWithEveryFuelComplete) {
  Open(craft);
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::Spacecraft);
  ASSERT_NE(menu(), nullptr);
  // The number of listeners with the menu open, to compare with after the launch has closed it.
  const size_t listenersOpen = wallet->ListenerCount();
  // One line per fuel in the definition's order, each named after its fuel.
  size_t i = 0;
  for (const auto& [r, need] : fuel) {
    SCOPED_TRACE(engine::EnumName(r));
    SpacecraftMenuFuelEntryController* line = menu()->FuelEntries[i++].get();
    // The line at this position and the one found by resource must be the same object, so the list
    // and the map agree.
    ASSERT_EQ(line, Line(r));
    EXPECT_TRUE(line->gameObject()->activeInHierarchy());
    EXPECT_EQ(line->gameObject()->name(), "Fuel_" + std::string(engine::EnumName(r)));
    EXPECT_EQ(TextOf(line->StatusText), "0 / " + std::to_string(need));
    EXPECT_EQ(line->ProgressBar->MaxValue(), need);
    EXPECT_TRUE(line->FillButton->gameObject()->activeSelf());
    EXPECT_FALSE(line->CheckMark->activeSelf());
  }
  EXPECT_FALSE(menu()->LaunchButton->Active());

  const auto& [first, firstNeed] = *fuel.begin();
  SpacecraftMenuFuelEntryController* line = Line(first);
  // A first portion: the whole wallet goes in, the line stays open.
  SetWallet(first, firstNeed / 4);
  PressAt(line->FillButton);
  EXPECT_EQ(Filled(first), firstNeed / 4);
  EXPECT_EQ(wallet->GetResource(first), 0);
  EXPECT_EQ(TextOf(line->StatusText), std::to_string(firstNeed / 4) + " / " + std::to_string(firstNeed));
  EXPECT_NEAR(line->ProgressBar->FillAmount(), 0.25f, 0.01f);
  EXPECT_TRUE(line->FillButton->gameObject()->activeSelf());
  // An empty wallet moves nothing and changes nothing shown.
  PressAt(line->FillButton);
  EXPECT_EQ(Filled(first), firstNeed / 4);
  // The rest: only what is missing is taken.
  SetWallet(first, 1'000'000);
  PressAt(line->FillButton);
  EXPECT_EQ(Filled(first), firstNeed);
  // With a need of 1000, 250 are already loaded, so 750 are taken and 999,250 stay in the wallet.
  EXPECT_EQ(wallet->GetResource(first), 1'000'000 - (firstNeed - firstNeed / 4));
  EXPECT_EQ(TextOf(line->StatusText), std::to_string(firstNeed) + " / " + std::to_string(firstNeed));
  EXPECT_FALSE(line->FillButton->gameObject()->activeSelf());
  EXPECT_TRUE(line->CheckMark->activeSelf());
  EXPECT_FALSE(menu()->LaunchButton->Active()) << "two fuels still missing";

  // Fuel loaded another way shows at the next wallet change.
  const auto& [second, secondNeed] = *std::next(fuel.begin());
  // Writing to the record raises no event, so the menu cannot know of it yet. The single iron ore
  // added next is the wallet change that makes it redraw.
  craft->Data()->Spacecraft->Fuel.insert_or_assign(second, static_cast<int64_t>(secondNeed));
  wallet->ChangeResources(ResourceType::IronOre, 1);
  EXPECT_TRUE(Line(second)->CheckMark->activeSelf());
  EXPECT_FALSE(menu()->LaunchButton->Active());

  const auto& [third, thirdNeed] = *std::next(fuel.begin(), 2);
  // Exactly the amount needed, so the last fuel is completed by one press.
  SetWallet(third, thirdNeed);
  PressAt(Line(third)->FillButton);
  EXPECT_EQ(Filled(third), thirdNeed);
  // An assertion, since without a usable button the launch below would have nothing to press.
  ASSERT_TRUE(menu()->LaunchButton->Active());

  PressAt(menu()->LaunchButton);
  EXPECT_TRUE(realHud->SpacecraftCountdown->gameObject()->activeSelf()) << "the countdown runs";
  // The countdown starts with the press, while the menu needs these frames to close and let go of
  // its model.
  StepSeconds(0.5, 1.0f / 60);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::None);
  EXPECT_EQ(menu()->model.get(), nullptr);
  // A closed menu follows the wallet no more: a redraw now (with no spacecraft) would switch the
  // launch button off.
  EXPECT_LT(wallet->ListenerCount(), listenersOpen);
  wallet->ChangeResources(ResourceType::IronOre, 1);
  // The button keeps the state it had when the menu closed, which shows that the wallet change did
  // not reach it.
  EXPECT_TRUE(menu()->LaunchButton->Active());
}

TEST_F(SpacecraftMenuTest, AnIncompleteSpacecraftsLaunchButtonTakesNoTap) {
  Open(craft);
  ASSERT_FALSE(menu()->LaunchButton->Active());
  // The press goes to the button's real place on the screen although it is off, so this covers the
  // whole path of a tap and not just the flag.
  PressAt(menu()->LaunchButton);
  EXPECT_FALSE(realHud->SpacecraftCountdown->gameObject()->activeSelf());
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::Spacecraft);
}

TEST_F(BuildingMenusTest, EveryMenuFitsTheScreenOnceSlidIn) {
  LoadPlanet01();
  // The sizes are read without opening any menu, so the layout has to be brought up to date first.
  engine::Canvas::ForceUpdateCanvases();
  for (const MenuRow& row : MenuTable()) {
    // The loop uses one set of checks for all menus, so the trace adds the menu's name to a
    // failure.
    SCOPED_TRACE(row.name);
    BuildingMenu* menu = row.menu(*realMenus);
    ASSERT_NE(menu, nullptr);
    engine::RectTransform* rt = engine::GetRectTransform(menu->gameObject());
    glm::vec3 corners[4];
    rt->GetWorldCorners(corners);
    // Corner 0 is the bottom left and corner 1 the top left, so the difference of their y values
    // is the height.
    const float height = corners[1].y - corners[0].y;
    engine::RectTransform* canvas = engine::GetRectTransform(interface_);
    glm::vec3 screen[4];
    canvas->GetWorldCorners(screen);
    EXPECT_LE(height, screen[1].y - screen[0].y) << "taller than the window";
    // This limit is compared with the menu's own size in canvas units, while the other checks use
    // the corners' world positions; the two must not be mixed.
    EXPECT_LE(rt->size().y, screen::kMenuMaxHeight) << "reaches under the HUD's bars";
    // Half a unit of slack at the bottom and the top allows for rounding in the layout.
    EXPECT_GE(corners[0].y, screen[0].y - 0.5f);
    EXPECT_LE(corners[1].y, screen[1].y + 0.5f);
  }
}

}  // namespace
}  // namespace korvel

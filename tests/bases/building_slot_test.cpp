// Building slots: the tap reaches the buy popup with the plot's kind, index, lock state and base;
// the tutorial lock; locked kinds; the price shown is the price a purchase then pays.
#include <gtest/gtest.h>

#include "buying_test_support.h"
#include "content/korvel_utility.h"

namespace korvel {
namespace {

// Checks what a plot shows and what a tap on it does. Each test builds a planet, attaches a slot
// display to its driller, melter and factory models with AddDisplays, and only then binds the
// systems. Displays are looked up through View by base, kind and index. A plot refreshes its
// prices only while it is visible, so tests that read them first put the plot on screen and step
// two frames. Taps are judged by the calls the popup double records.
class BuildingSlotTest : public testing::BuyingFixture {
 protected:
  // The key is the base id, the kind's number, an underscore and the index, and must be built
  // exactly as in AddDisplays. A plot without a display makes at() throw.
  SlotView& View(const std::string& base, BuildingId id, int k) {
    return views.at(base + std::to_string(int(id)) + "_" + std::to_string(k));
  }
  // Needs the model lists that BuildPlanet fills, so it comes after that call. Only drillers,
  // melters and factories get a display; another kind needs its own add() line before View can
  // find it.
  void AddDisplays() {
    for (auto& [id, base] : bases) {
      auto add = [&](BaseController::ModelList& list) {
        for (size_t k = 0; k < list.size(); ++k) {
          BuildingModel* m = list[k].get();
          views[id + std::to_string(int(m->ID)) + "_" + std::to_string(k)] = AddSlotDisplay(m);
        }
      };
      add(base->IronDrillers);
      add(base->IronMelters);
      add(base->Factories);
    }
  }
  std::map<std::string, SlotView> views;
};

TEST_F(BuildingSlotTest, ATapOnAnEmptyPlotOpensTheBuyPopupWithItsKindIndexLockAndBase) {
  BuildPlanet("Planet_02",
              {{"BASE_02_01", 0, {{BuildingId::IronDriller, 2}, {BuildingId::IronMelter, 1}}, {0, 0}, {100, 100}}});
  AddDisplays();
  Bind();
  BaseController* b = bases["BASE_02_01"];
  // Nothing has been bought, so both plots are empty. The last logged argument is true for the
  // driller and false for the melter, whose unlock building does not exist yet: a locked kind
  // still opens the popup.
  View("BASE_02_01", BuildingId::IronDriller, 1).slot->OnTap();
  View("BASE_02_01", BuildingId::IronMelter, 0).slot->OnTap();
  EXPECT_EQ(popups->calls, (std::vector<std::string>{"ShowBuyBuildingController(IronDriller,1,true)",
                                                     "ShowBuyBuildingController(IronMelter,0,false)"}));
  // The logged text does not contain the base, so it is checked separately, for the latest tap.
  EXPECT_EQ(popups->lastBuyBase, b);
  // A tap while the camera drags or pinches is ignored.
  popups->Clear();
  touchCam->SetGesturesForTesting(true, false);
  View("BASE_02_01", BuildingId::IronDriller, 0).slot->OnTap();
  // Each gesture is set without the other, so either one alone must be enough to block the tap.
  touchCam->SetGesturesForTesting(false, true);
  View("BASE_02_01", BuildingId::IronDriller, 0).slot->OnTap();
  EXPECT_TRUE(popups->calls.empty());
}

TEST_F(BuildingSlotTest, DuringTheFirstTutorialPartOnlyTheFirstIronDrillerPlotOpens) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 3}}, {0, 0}, {100, 100}}});
  AddDisplays();
  Bind();
  // This tap must leave no call behind. The later check compares the whole log, which then holds
  // only the tap on plot 0.
  View("FIRST_BASE", BuildingId::IronDriller, 1).slot->OnTap();
  EXPECT_TRUE(View("FIRST_BASE", BuildingId::IronDriller, 1).slot->isTutorialLock());
  View("FIRST_BASE", BuildingId::IronDriller, 0).slot->OnTap();
  EXPECT_EQ(popups->calls, std::vector<std::string>{"ShowBuyBuildingController(IronDriller,0,true)"});
  // Solving this step lifts the lock without binding the slots again. The count of 2 is the
  // earlier tap on plot 0 plus this one on plot 1.
  Savegame::SolveTutorialStep(TutorialStepId::T02_ClaimReward);
  View("FIRST_BASE", BuildingId::IronDriller, 1).slot->OnTap();
  EXPECT_EQ(popups->Count("ShowBuyBuildingController"), 2);
}

TEST_F(BuildingSlotTest, AKindLockedByItsUnlockBuildingShowsTheLockUntilThatBuildingExists) {
  BuildPlanet("Planet_02",
              {{"BASE_02_01", 0, {{BuildingId::IronMelter, 1}, {BuildingId::Factory, 1}}, {0, 0}, {100, 100}}});
  AddDisplays();
  Bind();
  SlotView& melter = View("BASE_02_01", BuildingId::IronMelter, 0);
  PutOnScreen(melter);
  StepFrames(2);
  // The plot has to be visible here, because the purchase below is expected to update it and an
  // unseen plot may put off its refresh.
  ASSERT_TRUE(melter.plane->isVisible());
  EXPECT_FALSE(melter.panel->activeSelf());
  EXPECT_TRUE(melter.locked->activeSelf());
  GiveCosts(bases["BASE_02_01"], BuildingId::Factory);
  // The factory is what unlocks the melter. No frame is stepped afterwards, so the purchase itself
  // must switch the display from lock to price.
  ASSERT_NE(bases["BASE_02_01"]->BuyNewBuilding(BuildingId::Factory, 0, false).value, nullptr);
  EXPECT_TRUE(melter.panel->activeSelf());
  EXPECT_FALSE(melter.locked->activeSelf());
  // No melter has been bought yet, so the price shown is the one for level 0.
  EXPECT_EQ(melter.price1->text(),
            KorvelUtility::FormatNumber(double(Price(BuildingId::IronMelter, ResourceType::Aluminium, 0)), true));
}

TEST_F(BuildingSlotTest, ThePriceShownOnAPlotIsThePriceItsPurchasePays) {
  // Iron drillers on this planet are priced per base: drillers bought in one base must not raise
  // the price shown in another.
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::IronDriller, 3}}, {0, 0}, {100, 100}},
                            {"BASE_02_02", 1, {{BuildingId::IronDriller, 2}}, {200, 0}, {300, 100}}});
  AddDisplays();
  Bind();
  // The test depends on this setting. With a price counted over all bases, the two drillers bought
  // below would raise the other base's level to 2.
  ASSERT_FALSE(content->GetBuilding(BuildingId::IronDriller)->CalcCostOverAllBases);
  BaseController* a = bases["BASE_02_01"];
  BaseController* b = bases["BASE_02_02"];
  for (int k = 0; k < 2; ++k) {
    GiveCosts(a, BuildingId::IronDriller);
    ASSERT_NE(a->BuyNewBuilding(BuildingId::IronDriller, k, false).value, nullptr);
  }
  // The purchase at the end needs an open base; a locked one is refused whatever the wallet holds.
  b->EnableBase(true);
  SlotView& plot = View("BASE_02_02", BuildingId::IronDriller, 0);
  PutOnScreen(plot);
  StepFrames(2);
  ASSERT_TRUE(plot.panel->activeSelf());
  const int64_t shown1 = Price(BuildingId::IronDriller, ResourceType::MachinePart, 0);
  const int64_t shown2 = Price(BuildingId::IronDriller, ResourceType::BlueCrystal, 0);
  EXPECT_EQ(plot.price1->text(), KorvelUtility::FormatNumber(double(shown1), true));
  EXPECT_EQ(plot.price2->text(), KorvelUtility::FormatNumber(double(shown2), true));
  // Not affordable yet: red; once the wallet holds it: normal.
  wallet->ChangeResources(ResourceType::MachinePart, -Held(ResourceType::MachinePart));
  wallet->ChangeResources(ResourceType::BlueCrystal, -Held(ResourceType::BlueCrystal));
  EXPECT_EQ(plot.price1->color(), colors->WarningRed);
  // Gives exactly the amounts shown. A purchase that charged more would be refused, and one that
  // charged less would leave a remainder in the final checks.
  Give(ResourceType::MachinePart, shown1);
  Give(ResourceType::BlueCrystal, shown2);
  EXPECT_EQ(plot.price1->color(), colors->NormalText);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::IronDriller, 0, false).value, nullptr);
  EXPECT_EQ(Held(ResourceType::MachinePart), 0);
  EXPECT_EQ(Held(ResourceType::BlueCrystal), 0);
}

TEST_F(BuildingSlotTest, AWalletChangeOfAResourceThePlotDoesNotCostLeavesItAlone) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::IronDriller, 1}}, {0, 0}, {100, 100}}});
  AddDisplays();
  Bind();
  SlotView& plot = View("BASE_02_01", BuildingId::IronDriller, 0);
  PutOnScreen(plot);
  StepFrames(2);
  // A hidden plot skips refreshes, so without this check the unchanged count after the lithium
  // gift would prove nothing.
  ASSERT_TRUE(plot.plane->isVisible());
  const int before = plot.slot->refreshCount();
  Give(ResourceType::Lithium, 5);
  EXPECT_EQ(plot.slot->refreshCount(), before);
  // Blue crystals are part of a driller's cost, so this one change must cause exactly one refresh.
  Give(ResourceType::BlueCrystal, 5);
  EXPECT_EQ(plot.slot->refreshCount(), before + 1);
  // Off screen, even a resource it costs waits until the plot comes into view.
  plot.slot->transform()->SetPosition({-5000, -5000, -5000});
  // Visibility is worked out during a frame, so the move takes effect only after this step.
  StepFrames(1);
  ASSERT_FALSE(plot.plane->isVisible());
  Give(ResourceType::BlueCrystal, 5);
  EXPECT_EQ(plot.slot->refreshCount(), before + 1);
}

}  // namespace
}  // namespace korvel

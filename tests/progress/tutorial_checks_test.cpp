// Step triggers, requirement state tests and the shape check of a step tree, over the save alone.
#include <gtest/gtest.h>

#include "progress/tutorial_step_checks.h"
#include "save/savegame.h"

namespace korvel {
namespace {

// Tests the stateless checks behind the tutorial: whether a step's trigger holds, whether its
// requirement is already met, and whether a step tree is well formed. The first two read the step
// and the process-wide save, so a test sets up both and asks again after a change. The tree check
// works on the definitions alone and returns a list of problems.
class TutorialChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    Savegame::state = {};
    // The optional list starts out present but empty, so no event counts as recorded.
    Savegame::Data.CustomEvents = std::vector<TutorialEventId>{};
  }
  void TearDown() override { Savegame::state = {}; }
};

TEST_F(TutorialChecks, TriggersCombineWithAndAndAnEmptyListHoldsAtOnce) {
  TutorialStepDefinition s;
  EXPECT_TRUE(CheckTrigger(s));
  s.TriggerType = std::vector<TutorialTriggerType>{};
  EXPECT_TRUE(CheckTrigger(s));
  s.TriggerType = std::vector<TutorialTriggerType>{TutorialTriggerType::Immediate, TutorialTriggerType::BuildingLevel};
  s.TriggerBuilding = BuildingId::IronDriller;
  // Both triggers in the list hold here. With the value raised to 1 the building part fails while
  // Immediate still holds, which shows that one failing trigger is enough.
  s.TriggerValue = 0;
  EXPECT_TRUE(CheckTrigger(s)) << "a count of 0 holds with nothing bought";
  s.TriggerValue = 1;
  EXPECT_FALSE(CheckTrigger(s));
  s.TriggerType = std::vector<TutorialTriggerType>{TutorialTriggerType::CanChangeRecpe};
  EXPECT_FALSE(CheckTrigger(s));
  Savegame::AddCustomEvent(TutorialEventId::FirstRecipesUnlocked);
  EXPECT_TRUE(CheckTrigger(s));
}

TEST_F(TutorialChecks, ATriggerRequiredStepIsNotSolvedWhileItsTriggerFails) {
  TutorialStepDefinition s;
  s.Requires = TutorialRequirementType::CustomEvent;
  s.RequiredCustomEvent = TutorialEventId::RobotArmBought;
  Savegame::AddCustomEvent(TutorialEventId::RobotArmBought);
  EXPECT_TRUE(CheckSolved(s));
  // Without this flag the recorded event alone solved the step. With it, the unmet trigger (no
  // melter bought) outweighs the met requirement.
  s.TriggerRequired = true;
  s.TriggerType = std::vector<TutorialTriggerType>{TutorialTriggerType::BuildingLevel};
  s.TriggerBuilding = BuildingId::IronMelter;
  s.TriggerValue = 1;
  EXPECT_FALSE(CheckSolved(s));
}

TEST_F(TutorialChecks, RequirementsWithoutAStateTestAreNeverSolvedByState) {
  for (TutorialRequirementType r :
       {TutorialRequirementType::OKButton, TutorialRequirementType::GemCollect,
        TutorialRequirementType::HoldDownSpeedButton, TutorialRequirementType::AnomalyStart}) {
    TutorialStepDefinition s;
    s.Requires = r;
    EXPECT_FALSE(CheckSolved(s)) << static_cast<int>(r);
  }
  TutorialStepDefinition upgrade;
  upgrade.Requires = TutorialRequirementType::BuildingUpgrade;
  upgrade.RequiredBuilding = BuildingId::IronDriller;
  upgrade.RequiredLevel = 1;
  EXPECT_TRUE(CheckSolved(upgrade)) << "a never upgraded building is at level 1";
}

TEST_F(TutorialChecks, TheTreeCheckNamesAWrongParentAStepTooDeepAReusedIdAndAnUnsolvableStep) {
  TutorialStepDefinition top;
  top.ID = TutorialStepId::T01_OreDriller;
  TutorialStepDefinition child;
  child.ID = TutorialStepId::T01_OreDriller_2;
  child.ParentStep = TutorialStepId::T02_ClaimReward;
  TutorialStepDefinition deep;
  deep.ID = TutorialStepId::Dummy_01;
  // The lists hold copies, so the tree is built from the inside out: a step added to child after
  // child went into top would be lost.
  child.Children.push_back(deep);
  top.Children.push_back(child);
  TutorialStepDefinition again;
  again.ID = TutorialStepId::T01_OreDriller;
  again.Requires = TutorialRequirementType::ButtonPress;
  const auto problems = CheckTutorialTree({top, again});
  // The order is that of the walk: child names T02_ClaimReward although it hangs under
  // T01_OreDriller, deep sits on a third level, and the last step gives two entries, one for the
  // id it repeats and one for a button press that names no button.
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].step, TutorialStepId::T01_OreDriller_2);
  EXPECT_EQ(problems[1].step, TutorialStepId::Dummy_01);
  EXPECT_EQ(problems[2].step, TutorialStepId::T01_OreDriller);
  EXPECT_EQ(problems[3].step, TutorialStepId::T01_OreDriller);
  EXPECT_TRUE(RequirementHasNoSolver(again));
}

}  // namespace
}  // namespace korvel

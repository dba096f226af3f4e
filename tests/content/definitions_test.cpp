// Operations of the definition records: upgrade thresholds and quest progress.
#include "content/definitions.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/save/savegame_test_support.h"

namespace korvel {
namespace {

using E = ResearchEffectType;

// The lists are read in parallel: index i ties a level to its effect and its amount.
// ProductionAcceleration stands at both ends, so a total for it has to add 10 and 15.5 while
// skipping the 50 in between.
UpgradeRewardDefinition Thresholds() {
  UpgradeRewardDefinition u;
  u.LevelRanges = std::vector<int>{5, 10, 25};
  u.Effects = std::vector<E>{E::ProductionAcceleration, E::StorageIncrease, E::ProductionAcceleration};
  u.EffectValues = std::vector<float>{10, 50, 15.5f};
  return u;
}

// A threshold counts from its own level on: level 5 already has 5 as the last one and 10 as the
// next, while 24 still waits for 25. From 25 on nothing follows, so the pair repeats 25 and the
// next reward is empty.
TEST(UpgradeRewardDefinitionTest, ThresholdsAroundALevel) {
  struct Case {
    int level;
    std::pair<int, int> lastAndNext;
    std::optional<std::pair<E, double>> next;
    // The percent form is 1 plus the reached sum over 100, so level 25 gives 1 + (10 + 15.5) / 100
    // = 1.255.
    float accelerationPercent;  // GetTotalBonusFactor(level, ProductionAcceleration, true)
    float storageSum;           // GetTotalBonusFactor(level, StorageIncrease, false)
    // Grows by 1000 per threshold reached, whatever its effect: level 5 has reached just a
    // ProductionAcceleration entry and still gets 1000.
    int storageBonus;
  };
  const Case cases[] = {
      {1, {0, 5}, std::make_pair(E::ProductionAcceleration, 10.0), 1.0f, 0, 0},
      {5, {5, 10}, std::make_pair(E::StorageIncrease, 50.0), 1.1f, 0, 1000},
      {24, {10, 25}, std::make_pair(E::ProductionAcceleration, 15.5), 1.1f, 50, 2000},
      {25, {25, 25}, std::nullopt, 1.255f, 50, 3000},
      {400, {25, 25}, std::nullopt, 1.255f, 50, 3000},
  };
  const UpgradeRewardDefinition u = Thresholds();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(u.GetLastAndNextUpgradeLevel(c.level), c.lastAndNext);
    EXPECT_EQ(u.GetNextUpgradeReward(c.level), c.next);
    // 1.1 and 1.255 have no exact float form, so this check allows rounding; the storage sums are
    // whole numbers and compare exactly.
    EXPECT_FLOAT_EQ(u.GetTotalBonusFactor(c.level, E::ProductionAcceleration, true), c.accelerationPercent);
    EXPECT_EQ(u.GetTotalBonusFactor(c.level, E::StorageIncrease, false), c.storageSum);
    EXPECT_EQ(u.GetStorageBonus(c.level), c.storageBonus);
  }
}

TEST(UpgradeRewardDefinitionTest, MissingOrShortListsGiveNeutralAnswers) {
  UpgradeRewardDefinition empty;
  EXPECT_EQ(empty.GetLastAndNextUpgradeLevel(3), std::make_pair(0, 0));
  EXPECT_EQ(empty.GetNextUpgradeReward(3), std::nullopt);
  // With no lists the percent form falls back to 1, which leaves a product unchanged, where a 0
  // would wipe it out.
  EXPECT_EQ(empty.GetTotalBonusFactor(3, E::ResourceValue, true), 1.0f);
  EXPECT_EQ(empty.GetStorageBonus(3), 0);

  UpgradeRewardDefinition shortLists = Thresholds();
  // Level 7 looks ahead to threshold 10 at index 1, which now has no effect, so there is no reward
  // to name. Level 30 has reached three thresholds but can count just index 0, giving 10 and not
  // 25.5.
  shortLists.Effects->resize(1);
  EXPECT_EQ(shortLists.GetNextUpgradeReward(7), std::nullopt);
  EXPECT_EQ(shortLists.GetTotalBonusFactor(30, E::ProductionAcceleration, false), 10.0f);
}

// The values are picked to trip common float printing: 0.00001 and 12345678 tend to turn into
// exponent form, and 0.7f widened to double shows as 0.69999998.
TEST(CameraBoundsTest, TextFormWritesPlainDecimals) {
  struct Case {
    float top, bottom, left, right;
    const char* text;
  };
  const Case cases[] = {
      {60.25f, -40, -120.5f, 80, "base: Btop: 60.25 bottom: -40 left: -120.5 right: 80"},
      {100000, 0.00001f, 0.7f, 12345678, "base: Btop: 100000 bottom: 0.00001 left: 0.7 right: 12345678"},
  };
  for (const auto& c : cases) {
    CameraBounds b;
    b.baseid = "B";
    b.top = c.top;
    b.bottom = c.bottom;
    b.left = c.left;
    b.right = c.right;
    EXPECT_EQ(b.ToString(), c.text);
  }
}

class QuestDefinitionTest : public testing::SavegameTest {
 protected:
  void SetUp() override {
    SavegameTest::SetUp();
    Savegame::Init(std::vector<std::string>{"B1", "B2"});
    Savegame::Fix(std::vector<std::string>{"B1", "B2"});
  }
  // Building, Resource and Requirements keep their defaults here, so a test that depends on them
  // sets them itself.
  static QuestDefinition Quest(RequirementType type, int value) {
    QuestDefinition q;
    q.ID = QuestId::Dummy_01;
    q.Type = type;
    q.Value = value;
    return q;
  }
};

// Progress is the current amount capped at the target, paired with the target, and the quest is
// reached once the two are equal. Seven drillers against a target of 5 give {5, 5}; three big bugs
// against 4 give {3, 4}. A target of 0 is reached with nothing done.
TEST_F(QuestDefinitionTest, ProgressComesFromTheGameState) {
  for (int i = 0; i < 7; ++i) {
    auto r = std::make_shared<BuildingModelData>();
    r->SavegameIndex = i;
    // Four drillers go to B1 and three to B2. Neither base alone meets the BuildingCount target of
    // 5, so that case passes only if bases are added together.
    Savegame::AddBuilding(i < 4 ? "B1" : "B2", BuildingId::IronDriller, r, false);
  }
  auto dome = std::make_shared<BuildingModelData>();
  dome->Dome = std::make_shared<DomeData>();
  dome->Dome->Equipped.insert_or_assign(ArtifactId::FactoryValue, ArtifactRarity::Common);
  Savegame::AddBuilding("B2", BuildingId::Dome, dome, false);
  Savegame::Data.Progress->UFOsCaught = 4;
  Savegame::Data.Progress->DroneMissions = 6;
  Savegame::Data.Progress->BugsCaught = 10;
  // Big bugs also count as bugs: the CatchBug case expects 10 + 3 = 13, while CatchBigBug sees
  // just these 3.
  Savegame::Data.Progress->BigBugsCaught = 3;
  // Larger than an int can hold, so the cap must be applied in 64 bits. Narrowed first, the amount
  // would wrap to 705032704 and fall short of the INT_MAX target.
  Savegame::Data.Wallet->Resources.insert_or_assign(ResourceType::IronOre, int64_t{5'000'000'000});
  system.boughtRobotArms = 2;
  // Differs on purpose from the eight buildings added above, so the expected 9 shows that
  // TotalBuildingCount takes this figure and does not count the save's buildings.
  system.totalProductionBuildings = 9;
  system.bugsInFarms = 5;
  system.bugMaxLevel = 12;
  system.bugMinLevel = 2;

  struct Case {
    RequirementType type;
    int value;
    std::pair<int, int> progress;
    bool reached;
  };
  using R = RequirementType;
  const Case cases[] = {
      {R::BuildingCount, 5, {5, 5}, true},
      {R::UpgradeCount, 2, {1, 2}, false},
      {R::ResearchLevel, 0, {0, 0}, true},
      {R::CatchUFO, 5, {4, 5}, false},
      {R::StartDroneExcursion, 6, {6, 6}, true},
      {R::ProduceResources, 1, {0, 1}, false},
      {R::ProduceResources, 0, {0, 0}, true},
      {R::BuyRobotArm, 2, {2, 2}, true},
      {R::OwnResources, INT_MAX, {INT_MAX, INT_MAX}, true},
      {R::ArtifactsEquipped, 1, {1, 1}, true},
      {R::TotalBuildingCount, 10, {9, 10}, false},
      {R::CatchBug, 13, {13, 13}, true},
      {R::CatchBigBug, 4, {3, 4}, false},
      {R::BugsInFarms, 5, {5, 5}, true},
      {R::BugMaxLevel, 12, {12, 12}, true},
      {R::BugMinLevel, 3, {2, 3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(engine::EnumName(c.type)));
    QuestDefinition q = Quest(c.type, c.value);
    q.Building = BuildingId::IronDriller;
    q.Resource = ResourceType::IronOre;
    EXPECT_EQ(q.GetProgress(), c.progress);
    EXPECT_EQ(q.CheckReached(), c.reached);
  }
}

TEST_F(QuestDefinitionTest, AvailableOnceEveryRequiredQuestIsClaimed) {
  QuestDefinition q = Quest(RequirementType::CatchUFO, 1);
  EXPECT_TRUE(q.CheckAvailable());  // no requirements
  q.Requirements = std::vector<QuestId>{};
  EXPECT_TRUE(q.CheckAvailable());
  // Claims pile up in the save as the test goes on, so the order of the steps below matters: one
  // of two claimed is not enough, both are.
  q.Requirements = std::vector<QuestId>{QuestId::CatchUFO1, QuestId::CatchUFO10};
  Savegame::MarkQuestClaimed(QuestId::CatchUFO1);
  EXPECT_FALSE(q.CheckAvailable());
  Savegame::MarkQuestClaimed(QuestId::CatchUFO10);
  EXPECT_TRUE(q.CheckAvailable());
  // Claiming the quest itself closes it again, although its requirements are still met.
  Savegame::MarkQuestClaimed(q.ID);
  EXPECT_FALSE(q.CheckAvailable());
}

}  // namespace
}  // namespace korvel

// Quest claiming and the tracker over the packed content of Planet_01: a claim pays once and only
// for a reached quest, the reward table (resources, artifacts, empty lists, a target of 0), the
// per-type progress sources seen through a claim, and the tracker's wallet monitoring.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/testing/central_fixture.h"
#include "progress/quest_tracker.h"

namespace korvel {
namespace {

// Runs quest claims and the tracker against a loaded planet with one base and the real wallet.
// Progress comes from the save and the wallet, a claim checks it, pays the reward and raises the
// claimed event, and the tracker watches the wallet for resources that active quests ask for. The
// fixture logs claimed ids, so a test can tell a paid claim from a refused one. Tests add quests
// under the dummy ids and then change them in place.
class QuestTrackerTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first: the tracker is attached to the central object that it creates.
    CentralFixture::SetUp();
    tracker = central_->AddComponent<QuestTracker>();
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 2}}, {20, 60}, {285, 345}}});
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    claims_ = Savegame::OnQuestClaimed.Subscribe([this](QuestId id) { claimed.push_back(id); });
  }

  // A quest of this planet, added after the packed ones.
  QuestDefinition& AddQuest(QuestId id, RequirementType type, int value) {
    QuestDefinition q;
    q.ID = id;
    q.Name = "Test quest";
    q.Type = type;
    q.Value = value;
    auto& quests = content->Quests["Planet_01"];
    quests.insert_or_assign(id, q);
    // Returns the stored quest, not the local one, so that a test can still change its fields.
    // Tests keep such references while they add further quests, so the container must not move its
    // elements.
    return quests.at(id);
  }

  // Writes the building straight into the save, past the base's own purchase. No ore is taken,
  // which the exact ore + 60 after the claim relies on.
  void BuyDriller(int index) {
    auto record = std::make_shared<BuildingModelData>();
    record->SavegameIndex = index;
    Savegame::AddBuilding("FIRST_BASE", BuildingId::IronDriller, record, true);
  }

  std::vector<QuestId> ActiveIds() {
    std::vector<QuestId> out;
    for (const auto& [id, q] : CopyActiveQuests(*content)) out.push_back(id);
    return out;
  }

  QuestTracker* tracker = nullptr;
  std::vector<QuestId> claimed;
  // Declared after the list its callback writes to, and so destroyed before it.
  engine::Subscription claims_;
};

TEST_F(QuestTrackerTest, AClaimPaysOnceAndOnlyForAReachedQuest) {
  // The wallet's starting amount is kept, so the checks measure only what the claim adds.
  const int64_t ore = wallet->GetResource(ResourceType::IronOre);
  EXPECT_EQ(ActiveIds(), std::vector<QuestId>{QuestId::BuildFirstOreDriller});

  EXPECT_EQ(ClaimQuestAndPay(*content, wallet, QuestId::BuildFirstOreDriller), QuestClaimOutcome::NotReached);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), ore);
  EXPECT_TRUE(claimed.empty());

  BuyDriller(0);
  EXPECT_EQ(ClaimQuestAndPay(*content, wallet, QuestId::BuildFirstOreDriller), QuestClaimOutcome::Paid);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), ore + 60);
  // A second claim (a stale view, a double press) pays nothing and raises nothing.
  EXPECT_EQ(ClaimQuestAndPay(*content, wallet, QuestId::BuildFirstOreDriller), QuestClaimOutcome::AlreadyClaimed);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), ore + 60);
  EXPECT_EQ(claimed, std::vector<QuestId>{QuestId::BuildFirstOreDriller});
  // The claim freed the place for the quests that waited for it.
  const std::vector<QuestId> next = ActiveIds();
  EXPECT_NE(std::find(next.begin(), next.end(), QuestId::BuildSecondDriller), next.end());
  EXPECT_EQ(std::find(next.begin(), next.end(), QuestId::BuildFirstOreDriller), next.end());
}

TEST_F(QuestTrackerTest, RewardsPayTheirResourcesOrTheFirstArtifactAndEmptyListsPayNothing) {
  using Artifacts = std::vector<Savegame::InventoryArtifact>;
  const Savegame::InventoryArtifact first{ArtifactId::IronDrillerEfficiency, ArtifactRarity::Special, true};
  const Savegame::InventoryArtifact second{ArtifactId::FactoryValue, ArtifactRarity::Epic, true};
  ResourceAmounts two;
  two.insert_or_assign(ResourceType::SteelBar, 5);
  two.insert_or_assign(ResourceType::Premium, 2);
  ResourceAmounts seven;
  seven.insert_or_assign(ResourceType::SteelBar, 7);
  struct Case {
    const char* name;
    std::optional<ResourceAmounts> reward;
    std::optional<Artifacts> artifacts;
    int64_t steel, gems;
    std::optional<Savegame::InventoryArtifact> given;
  };
  // A non-empty artifact list replaces the resources altogether, and just its first entry is
  // given: in the fourth row neither the 5 steel nor the 2 gems are paid. An empty list counts as
  // no list, so the last row pays its 7 steel. A missing reward and an empty one both pay nothing,
  // yet the claim still counts as paid.
  const Case cases[] = {
      {"resources", two, std::nullopt, 5, 2, std::nullopt},
      {"no reward", std::nullopt, std::nullopt, 0, 0, std::nullopt},
      {"empty reward", ResourceAmounts{}, std::nullopt, 0, 0, std::nullopt},
      {"artifacts instead of resources", two, Artifacts{first, second}, 0, 0, first},
      {"empty artifact list", seven, Artifacts{}, 7, 0, std::nullopt},
  };
  // A new id for each case, since a claimed quest would answer AlreadyClaimed. The cast at the
  // loop's end steps to the next value, so Dummy_01 must be followed by at least four more ids.
  QuestId id = QuestId::Dummy_01;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A target of 0 asks for nothing: reached at once, whatever the progress source says.
    QuestDefinition& q = AddQuest(id, RequirementType::ProduceResources, 0);
    q.Reward = c.reward;
    q.ArtifactReward = c.artifacts;
    EXPECT_TRUE(q.CheckReached());
    // With a target of 0 the fraction is defined as 1, not the result of dividing 0 by 0.
    EXPECT_EQ(q.GetProgressFraction(), 1.0f);
    // Wallet and inventory carry over from case to case, so amounts are compared as differences
    // and the inventory by its growth.
    const int64_t steel = wallet->GetResource(ResourceType::SteelBar);
    const int64_t gems = wallet->GetResource(ResourceType::Premium);
    const size_t inventory = Savegame::GetArtifactInventory().size();
    EXPECT_EQ(ClaimQuestAndPay(*content, wallet, id), QuestClaimOutcome::Paid);
    EXPECT_EQ(wallet->GetResource(ResourceType::SteelBar) - steel, c.steel);
    EXPECT_EQ(wallet->GetResource(ResourceType::Premium) - gems, c.gems);
    const auto& items = Savegame::GetArtifactInventory();
    ASSERT_EQ(items.size(), inventory + (c.given ? 1 : 0));
    if (c.given) {
      EXPECT_EQ(items.back()->ID, c.given->ID);
      EXPECT_EQ(items.back()->Rarity, c.given->Rarity);
      EXPECT_FALSE(items.back()->Seen) << "a quest's artifact arrives as new";
    }
    id = static_cast<QuestId>(static_cast<int>(id) + 1);
  }
}

TEST_F(QuestTrackerTest, ProgressIsReadFromTheGameStateEachTime) {
  // Progress is asked of the definitions directly, so it does not matter here whether these quests
  // are active.
  QuestDefinition& drills = AddQuest(QuestId::Dummy_01, RequirementType::BuildingCount, 2);
  drills.Building = BuildingId::IronDriller;
  QuestDefinition& level = AddQuest(QuestId::Dummy_02, RequirementType::UpgradeCount, 3);
  level.Building = BuildingId::IronDriller;
  QuestDefinition& ore = AddQuest(QuestId::Dummy_03, RequirementType::OwnResources, 100);
  ore.Resource = ResourceType::IronOre;
  EXPECT_EQ(drills.GetProgress(), (std::pair<int, int>{0, 2}));
  EXPECT_EQ(level.GetProgress(), (std::pair<int, int>{1, 3})) << "never upgraded counts 1";
  BuyDriller(0);
  BuyDriller(1);
  Savegame::AddUpgradeLevel(BuildingId::IronDriller);
  // Adds the difference to 1000, which sets the ore to exactly 1000 whatever the wallet held
  // before.
  wallet->ChangeResources(ResourceType::IronOre, 1000 - wallet->GetResource(ResourceType::IronOre));
  EXPECT_EQ(drills.GetProgress(), (std::pair<int, int>{2, 2}));
  EXPECT_EQ(level.GetProgress(), (std::pair<int, int>{2, 3}));
  // Progress is capped at the target: 1000 ore against 100 reads 100 of 100.
  EXPECT_EQ(ore.GetProgress(), (std::pair<int, int>{100, 100}));
  EXPECT_FLOAT_EQ(level.GetProgressFraction(), 2.0f / 3.0f);
  EXPECT_TRUE(ore.CheckReached());
  // Leaves 1000 - 950 = 50 ore, below the target of 100.
  wallet->ChangeResources(ResourceType::IronOre, -950);
  EXPECT_FALSE(ore.CheckReached()) << "nothing is stored: spending moves the quest back";
}

TEST_F(QuestTrackerTest, TheTrackerRaisesForResourcesOfActiveOwnResourcesQuestsOnly) {
  // Targets far above the wallet keep both quests active and unreached while the resource changes.
  // Both name the same resource on purpose.
  QuestDefinition& ore = AddQuest(QuestId::Dummy_01, RequirementType::OwnResources, 1'000'000);
  ore.Resource = ResourceType::SteelBar;
  QuestDefinition& twice = AddQuest(QuestId::Dummy_02, RequirementType::OwnResources, 2'000'000);
  twice.Resource = ResourceType::SteelBar;
  Step();
  EXPECT_TRUE(tracker->IsSubscribedToWallet());
  tracker->GetActiveTrackedQuests();
  // The list has one entry per quest, not per resource, so SteelBar stands in it twice; a single
  // change must still raise the event just once.
  EXPECT_EQ(tracker->MonitoredResources(), (std::vector<ResourceType>{ResourceType::SteelBar, ResourceType::SteelBar}));
  int raised = 0;
  auto sub = tracker->OnTrackedQuestsChanged.Subscribe([&] { ++raised; });
  wallet->ChangeResources(ResourceType::SteelBar, 5);
  EXPECT_EQ(raised, 1) << "once per change, however often the resource is named";
  wallet->ChangeResources(ResourceType::IronOre, 5);
  EXPECT_EQ(raised, 1);
  // A claim recomputes the list: a claimed quest's resource is no longer watched.
  ore.Value = 0;
  twice.Value = 0;
  // Targets of 0 make both quests claimable at once. The claims do not raise the tracker's event
  // either: the count is still 1 at the end.
  ClaimQuestAndPay(*content, wallet, QuestId::Dummy_01);
  ClaimQuestAndPay(*content, wallet, QuestId::Dummy_02);
  EXPECT_TRUE(tracker->MonitoredResources().empty());
  wallet->ChangeResources(ResourceType::SteelBar, 5);
  EXPECT_EQ(raised, 1);
  // Disabled, the tracker lets go of the wallet; enabled again it takes it back.
  tracker->SetEnabled(false);
  EXPECT_FALSE(tracker->IsSubscribedToWallet());
  tracker->SetEnabled(true);
  EXPECT_TRUE(tracker->IsSubscribedToWallet());
}

}  // namespace
}  // namespace korvel

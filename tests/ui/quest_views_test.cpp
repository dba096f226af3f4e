// The quest views as a player meets them: the on-screen list and the quest menu follow purchases,
// the HUD's quest button opens the menu, a press on a claim button pays the reward once and the
// next quest takes the place; rewards show their icon (or no row at all), a target of 0 shows as
// reached with a full bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/input.h"
#include "progress/quest_tracker.h"
#include "tests/ui/interface_fixture.h"
#include "ui/quest_list.h"
#include "ui/quest_menu.h"

namespace korvel {
namespace {

class QuestViewsTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    central_->AddComponent<QuestTracker>();
    LoadPlanet01();
    Step();
    list = realHud->QuestList->GetComponent<OnScreenQuestController>();
    menu = realMenus->QuestMenu.get();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
  }

  // A finger's press and release at a point; returns what the ray met first.
  engine::GameObject* PressPoint(glm::vec2 point) {
    engine::Canvas::ForceUpdateCanvases();
    engine::GameObject* hit = runtime().Get<engine::UiSystems>()->events().Raycast(point).gameObject;
    engine::Input::PushPointerDown(0, point);
    engine::Input::PushPointerUp(0, point);
    Step();
    return hit;
  }
  static glm::vec2 PointOf(engine::GameObject* widget) {
    engine::Canvas::ForceUpdateCanvases();
    return engine::GetRectTransform(widget)->ScreenCenter();
  }
  void PressAt(engine::GameObject* widget) {
    engine::GameObject* hit = PressPoint(PointOf(widget));
    bool onTop = false;
    for (const engine::GameObject* go = hit; go != nullptr && !onTop;) {
      onTop = go == widget;
      const engine::Transform* parent = go->transform()->parent();
      go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    ASSERT_TRUE(onTop) << widget->name() << " is covered at its screen point";
  }
  void BuyDriller(int index) {
    wallet->ChangeResources(ResourceType::IronOre, 100000);
    ASSERT_TRUE(system->GetBase("FIRST_BASE")->BuyNewBuilding(BuildingId::IronDriller, index, false));
  }
  const OnScreenQuestListEntryController* Row(size_t i) const {
    return i < list->EntriesOnScreen().size() ? list->EntriesOnScreen()[i] : nullptr;
  }
  QuestDefinition& AddQuest(QuestId id, int value) {
    QuestDefinition q;
    q.ID = id;
    q.Name = "Test quest";
    q.Type = RequirementType::BuildingCount;
    q.Building = BuildingId::Dome;
    q.Value = value;
    q.Priority = true;
    auto& quests = content->Quests["Planet_01"];
    quests.insert_or_assign(id, q);
    return quests.at(id);
  }

  OnScreenQuestController* list = nullptr;
  QuestMenuController* menu = nullptr;
};

TEST_F(QuestViewsTest, BuyingMakesTheFirstQuestClaimableAndItsClaimButtonPaysOnce) {
  ASSERT_EQ(list->EntriesOnScreen().size(), 1u);
  EXPECT_EQ(Row(0)->QuestName->text(), "First Drill");
  EXPECT_EQ(Row(0)->QuestProgress->text(), "0/1");
  EXPECT_FALSE(Row(0)->Done->activeSelf());
  EXPECT_FALSE(realHud->QuestBadge->activeSelf());

  BuyDriller(0);
  EXPECT_TRUE(Row(0)->Done->activeSelf()) << "the list follows the purchase";
  EXPECT_FALSE(Row(0)->QuestProgress->enabled());
  EXPECT_TRUE(realHud->QuestBadge->activeSelf());
  EXPECT_EQ(realHud->QuestBadgeAmountText->text(), "1");

  PressAt(realHud->QuestButton.get());
  StepSeconds(1);
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::QuestMenu);
  QuestMenuEntryController* entry = menu->EntryOf(QuestId::BuildFirstOreDriller);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Name->text(), "First Drill");
  EXPECT_EQ(entry->RewardAmount->text(), "60");
  EXPECT_EQ(entry->RewardIcon->spritePath(), "ResIcons/IronOre");
  EXPECT_EQ(entry->ProgressText->text(), "1 / 1");
  EXPECT_FLOAT_EQ(entry->ProgressBar->FillAmount(), 1.0f);
  ASSERT_TRUE(entry->ClaimButton->gameObject()->activeInHierarchy());

  const int64_t ore = wallet->GetResource(ResourceType::IronOre);
  engine::GameObject* claim = entry->ClaimButton->gameObject();
  const glm::vec2 point = PointOf(claim);
  PressAt(claim);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), ore + 60);
  EXPECT_TRUE(Savegame::IsQuestClaimed(QuestId::BuildFirstOreDriller));
  const auto clips = PlayedClips();
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "ClaimQuest"), 1);
  // The claim rebuilt the menu and the list at once: the next quest is in the first entry, not
  // yet reached, so the second press at the same point meets no claim button and pays nothing.
  EXPECT_EQ(menu->EntryOf(QuestId::BuildFirstOreDriller), nullptr);
  QuestMenuEntryController* next = menu->EntryOf(QuestId::BuildSecondDriller);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->ProgressText->text(), "1 / 2");
  EXPECT_FLOAT_EQ(next->ProgressBar->FillAmount(), 0.5f);
  EXPECT_FALSE(next->ClaimButton->gameObject()->activeSelf());
  PressPoint(point);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), ore + 60);
  EXPECT_FALSE(realHud->QuestBadge->activeSelf());
  ASSERT_GE(list->EntriesOnScreen().size(), 1u);
  const auto shown = std::find_if(list->EntriesOnScreen().begin(), list->EntriesOnScreen().end(),
                                  [](const auto* r) { return r->Definition->ID == QuestId::BuildSecondDriller; });
  ASSERT_NE(shown, list->EntriesOnScreen().end());
  EXPECT_EQ((*shown)->QuestProgress->text(), "1/2");
}

TEST_F(QuestViewsTest, RewardRowsAndATargetOfZero) {
  QuestDefinition& none = AddQuest(QuestId::Dummy_01, 0);
  none.Reward = ResourceAmounts{};
  QuestDefinition& artifact = AddQuest(QuestId::Dummy_02, 5);
  artifact.ArtifactReward = std::vector<Savegame::InventoryArtifact>{{ArtifactId::FactoryValue, ArtifactRarity::Epic}};
  ResourceAmounts big;
  big.insert_or_assign(ResourceType::SteelBar, 25000);
  AddQuest(QuestId::Dummy_03, 2).Reward = big;
  realMenus->OpenQuestMenu();
  StepSeconds(1);

  QuestMenuEntryController* empty = menu->EntryOf(QuestId::Dummy_01);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->RewardAmount->gameObject()->activeSelf()) << "no reward, no reward row";
  EXPECT_FALSE(empty->RewardIcon->transform()->parent()->gameObject()->activeSelf());
  EXPECT_FALSE(empty->ArtifactReward->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(empty->ProgressBar->FillAmount(), 1.0f) << "a target of 0 is reached";
  EXPECT_TRUE(empty->ClaimButton->gameObject()->activeSelf());

  QuestMenuEntryController* tile = menu->EntryOf(QuestId::Dummy_02);
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->ArtifactReward->gameObject()->activeSelf());
  EXPECT_FALSE(tile->ArtifactReward->raycastTarget()) << "the tile does not react to taps";
  EXPECT_FALSE(tile->RewardAmount->gameObject()->activeSelf());

  QuestMenuEntryController* digits = menu->EntryOf(QuestId::Dummy_03);
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(digits->RewardAmount->text(), "25000") << "rewards show every digit";
  EXPECT_EQ(digits->RewardIcon->spritePath(), "ResIcons/SteelBar");

  // Claiming the quest without a reward pays nothing and frees its place.
  const auto wallet0 = wallet->GetResources();
  PressAt(empty->ClaimButton->gameObject());
  EXPECT_TRUE(Savegame::IsQuestClaimed(QuestId::Dummy_01));
  EXPECT_EQ(wallet->GetResources(), wallet0);
  EXPECT_EQ(menu->EntryOf(QuestId::Dummy_01), nullptr);
}

TEST_F(QuestViewsTest, TheListRebuildsWhenTheActiveSetChangesAndOpensTheMenuWhenTapped) {
  ASSERT_EQ(list->EntriesOnScreen().size(), 1u);
  // A quest that becomes available outside a claim is picked up by the poll.
  AddQuest(QuestId::Dummy_01, 3);
  StepSeconds(0.5);
  EXPECT_EQ(list->EntriesOnScreen().size(), 2u);
  PressAt(realHud->QuestList.get());
  StepSeconds(1);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::QuestMenu);
  // Open and closed repeatedly, the menu keeps one pair of handlers: a purchase refreshes it once.
  realMenus->CloseAll(false);
  StepSeconds(1);
  realMenus->OpenQuestMenu();
  StepSeconds(1);
  BuyDriller(0);
  QuestMenuEntryController* entry = menu->EntryOf(QuestId::BuildFirstOreDriller);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->Solved()) << "a purchase while the menu is open updates its claim buttons at once";
}

}  // namespace
}  // namespace korvel

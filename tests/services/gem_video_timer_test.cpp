// The free-gems offer's timer of the shop: the HUD's button comes up two minutes into a loaded
// planet once the artifact step of the tutorial is solved, stands while the button shows, and
// waits ten minutes after each showing of the popup; with the day's rewards gone it never comes.
#include <gtest/gtest.h>

#include "shop/shop_manager.h"
#include "tests/services/services_test_support.h"

namespace korvel {
namespace {

class GemVideoTimerTest : public testing::ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    GameContext::BindOnCurrentRuntime().planetLoaded = &loaded_;
    shop_ = engine::GameObject::Create("Shop")->AddComponent<ShopManager>();
    Step();
  }
  bool loaded_ = true;
  ShopManager* shop_ = nullptr;
};

TEST_F(GemVideoTimerTest, TheButtonComesUpAfterTwoMinutesOnceTheArtifactStepIsSolved) {
  EXPECT_EQ(hud_->Count("HideWatchVideoForGemsButton"), 1) << "hidden when the shop starts";
  StepSeconds(130);
  EXPECT_FALSE(hud_->IsWatchVideoButtonShowing()) << "the tutorial has not shown artifacts yet";
  Savegame::SolveTutorialStep(TutorialStepId::T09_Artifact01);
  StepSeconds(119);
  EXPECT_FALSE(hud_->IsWatchVideoButtonShowing());
  StepSeconds(1.5);
  EXPECT_TRUE(hud_->IsWatchVideoButtonShowing());
  StepSeconds(10);
  EXPECT_EQ(hud_->Count("ShowWatchVideoForGemsButton"), 1) << "the timer stands while the button shows";

  shop_->ResetGemVideoTimer();  // the popup opened
  hud_->HideWatchVideoForGemsButton();
  StepSeconds(599);
  EXPECT_FALSE(hud_->IsWatchVideoButtonShowing());
  StepSeconds(1.5);
  EXPECT_TRUE(hud_->IsWatchVideoButtonShowing());
}

TEST_F(GemVideoTimerTest, NoButtonWithoutAPlanetOrWithTheDaysRewardsTaken) {
  Savegame::SolveTutorialStep(TutorialStepId::T09_Artifact01);
  loaded_ = false;
  StepSeconds(200);
  EXPECT_FALSE(hud_->IsWatchVideoButtonShowing());
  loaded_ = true;
  Savegame::Data.Shop = std::make_shared<Savegame::ShopData>();
  Savegame::Data.Shop->LastAdsForGems = NetworkManager::GetNow();
  for (int i = 0; i < ShopManager::kGemVideosPerDay; ++i) Savegame::OnGemVideoWatch();
  ASSERT_EQ(shop_->GetAvailableVideosToday(), 0);
  StepSeconds(200);
  EXPECT_FALSE(hud_->IsWatchVideoButtonShowing());
}

}  // namespace
}  // namespace korvel

// The free-gems popup: grants only while the day's gem rewards last, on the fake platform with a
// scripted backend.
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "save/savegame.h"
#include "tests/services/services_test_support.h"
#include "ui/watch_ad_popup.h"

namespace korvel {
namespace {

using WatchAdPopupTest = testing::ServicesFixture;

TEST_F(WatchAdPopupTest, FreeGemsAreGrantedOnlyWhileRewardsRemainToday) {
  LogIn();  // anchors the game clock
  Savegame::Data.Shop = std::make_shared<Savegame::ShopData>();
  Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
  Savegame::Data.Shop->LastAdsForGems = NetworkManager::GetNow();
  auto* go = engine::GameObject::Create("WatchAdPopup");
  go->AddComponent<engine::RectTransform>();
  auto* popup = go->AddComponent<WatchAdPopupController>();
  popup->YesButton = go->AddComponent<engine::Button>();
  popup->NextAvailableInText = engine::GameObject::Create("Next")->AddComponent<engine::Text>();
  int grants = 0;
  auto granted =
      wallet_->Listen([&](ResourceType type, int64_t, int64_t) { grants += type == ResourceType::Premium ? 1 : 0; });
  for (int watched : {4, 5}) {
    SCOPED_TRACE(watched);
    Savegame::Data.Shop->WatchedToday = watched;
    popup->OnShow();
    Step();
    const bool left = watched < 5;
    EXPECT_EQ(popup->YesButton->interactable(), left);
    EXPECT_EQ(popup->NextAvailableInText->text() == "-", !left);
    grants = 0;
    popup->OnYesButton();
    popup->OnYesButton();  // pressed again before the popup closed
    EXPECT_EQ(grants, left ? 1 : 0);
    EXPECT_EQ(Savegame::Data.Shop->WatchedToday, 5) << "never past the day's rewards";
  }
}

// The day of the free-gems count is the game's day. Logged in at 23:59 of the day before the
// device's, so a save that dated its records by the device clock would start a new count at once.
TEST_F(WatchAdPopupTest, TheFreeGemsDayIsTheGameClocksDayNotTheDevices) {
  const engine::DateTime device = engine::SystemUtcNow();
  const engine::DateTime gameDay = device.Date() - engine::TimeSpan::FromDays(1);
  LogIn((gameDay + engine::TimeSpan::FromMinutes(23 * 60 + 59)).ToIso8601());
  ASSERT_NE(NetworkManager::GetNow().Date(), device.Date());
  Savegame::Data.Shop = std::make_shared<Savegame::ShopData>();
  Savegame::Data.Shop->LastAdsForGems = NetworkManager::GetNow();
  Savegame::Data.Shop->WatchedToday = 3;
  auto* go = engine::GameObject::Create("WatchAdPopup");
  go->AddComponent<engine::RectTransform>();
  auto* popup = go->AddComponent<WatchAdPopupController>();
  popup->YesButton = go->AddComponent<engine::Button>();
  int grants = 0;
  auto granted =
      wallet_->Listen([&](ResourceType type, int64_t, int64_t) { grants += type == ResourceType::Premium ? 1 : 0; });

  popup->OnShow();
  EXPECT_EQ(popup->WatchTimesAvailableToday(), 2);
  popup->OnYesButton();
  EXPECT_EQ(grants, 1);
  EXPECT_EQ(Savegame::Data.Shop->WatchedToday, 4) << "the same game day goes on counting";
  EXPECT_EQ(Savegame::Data.Shop->LastAdsForGems.Date(), gameDay);

  // Past the game's midnight the day's rewards are all there again and the count starts anew.
  realtime_.Advance(120.0);
  popup->OnShow();
  EXPECT_EQ(popup->WatchTimesAvailableToday(), 5);
  popup->OnYesButton();
  EXPECT_EQ(grants, 2);
  EXPECT_EQ(Savegame::Data.Shop->WatchedToday, 1);
  EXPECT_EQ(Savegame::Data.Shop->LastAdsForGems.Date(), gameDay + engine::TimeSpan::FromDays(1));
}

}  // namespace
}  // namespace korvel

// The gem shop and the popups that carry gains, played through the real interface: purchases are
// pressed at their buttons' screen points, the game clock moves through the manual clock, and the
// gains of a popup reach the wallet exactly once on every way it closes (or at the next start).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bases/offline_production.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input.h"
#include "engine/ui/text.h"
#include "services/ad_manager.h"
#include "shop/shop_manager.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/ui/interface_fixture.h"

namespace korvel {
namespace {

constexpr int kGems = 500;

ResourceAmounts Amounts(std::initializer_list<std::pair<ResourceType, int64_t>> list) {
  ResourceAmounts out;
  for (const auto& [type, amount] : list) out.insert_or_assign(type, amount);
  return out;
}

class ShopAndGainsTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    shop = central_->AddComponent<ShopManager>();
    shop->random = engine::Random(7);
    offline = central_->AddComponent<OfflineProduction>();
    ads = central_->AddComponent<AdManager>();
    LoadPlanet01();
    Savegame::EnableShop();
    wallet->ChangeResources(ResourceType::Premium, kGems - wallet->GetResource(ResourceType::Premium));
    Step();
  }

  void PressAt(engine::GameObject* widget) {
    engine::testing::PressWidget(runtime(), widget);
    Step();
  }
  void OpenShop() {
    PressAt(realHud->ShopButton->gameObject());
    ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Shop);
  }
  void PressBackKey() {
    engine::Input::PushKey(engine::Key::Escape, true);
    Step();
    engine::Input::PushKey(engine::Key::Escape, false);
    Step();
  }
  ShopPopupController& Shop() { return *realPopups->ShopPopup; }
  int64_t Gems() const { return wallet->GetResource(ResourceType::Premium); }
  size_t Inventory() const { return Savegame::GetArtifactInventory().size(); }
  engine::DateTime Now() const { return Game().Now(); }

  ShopManager* shop = nullptr;
  OfflineProduction* offline = nullptr;
  AdManager* ads = nullptr;
};

// Each excursion purchase as the player presses it: what it costs, what it stores, where the shop
// goes and when the next free one comes.
TEST_F(ShopAndGainsTest, ExcursionsArePressedThroughTheShop) {
  struct Case {
    const char* name;
    ArtifactMissionType mission;
    bool due;      // the free timer has run out
    int supplies;  // free large excursions in stock
    int gems;      // in the wallet before the press
    int paid;      // gems taken
    bool bought;
    PopupType after;
    int repeatCount;  // handed to the artifact-bought popup
  };
  const int medium = ShopManager::GetExcursionPrice(ArtifactMissionType::Medium, 0);
  const int large = ShopManager::GetExcursionPrice(ArtifactMissionType::Large, 0);
  ASSERT_GT(medium, 0);
  ASSERT_GT(large, 0);
  const std::vector<Case> cases = {
      {"free medium", ArtifactMissionType::Medium, true, 0, kGems, 0, true, PopupType::ArtifactBought, 0},
      {"paid medium", ArtifactMissionType::Medium, false, 0, kGems, medium, true, PopupType::ArtifactBought, 1},
      {"medium short of gems stays in the shop", ArtifactMissionType::Medium, false, 0, medium - 1, 0, false,
       PopupType::Shop, 0},
      {"large from a free supply", ArtifactMissionType::Large, false, 2, kGems, 0, true, PopupType::ArtifactBought, 0},
      {"paid large", ArtifactMissionType::Large, false, 0, kGems, large, true, PopupType::ArtifactBought, 1},
      {"large short of gems closes the shop", ArtifactMissionType::Large, false, 0, large - 1, 0, false,
       PopupType::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& record = *Savegame::Data.Shop;
    const engine::TimeSpan offset = engine::TimeSpan::FromHours(c.due ? -1 : 5);
    record.NextFreeMediumExcursion = Now() + offset;
    record.NextFreeLargeExcursion = Now() + offset;
    record.FreeArtifactSupplies = c.supplies;
    wallet->ChangeResources(ResourceType::Premium, c.gems - Gems());
    const size_t before = Inventory();
    const engine::DateTime largeTimer = record.NextFreeLargeExcursion;
    std::vector<int> reported;
    auto heard = ShopManager::OnArtifactBought.Subscribe(
        [&](ArtifactMissionType, ArtifactId, ArtifactRarity, int price) { reported.push_back(price); });
    OpenShop();
    const bool isMedium = c.mission == ArtifactMissionType::Medium;
    PressAt(isMedium ? Shop().MediumExcursionButton.get() : Shop().LargeExcursionButton.get());
    EXPECT_EQ(Gems(), c.gems - c.paid);
    ASSERT_EQ(Inventory(), before + (c.bought ? 1 : 0));
    EXPECT_EQ(realPopups->GetCurrentPopup(), c.after);
    if (!c.bought) {
      EXPECT_TRUE(reported.empty());
      realPopups->CloseAll(false);
      continue;
    }
    EXPECT_EQ(reported, std::vector<int>{c.paid});
    const auto& found = *Savegame::GetArtifactInventory().back();
    EXPECT_FALSE(found.Seen);
    const ArtifactBoughtPopupController& popup = *realPopups->ArtifactBoughtPopup;
    EXPECT_EQ(popup.artifact, found.ID);
    EXPECT_EQ(popup.rarity, found.Rarity);
    EXPECT_EQ(popup.showAgainCounter, c.repeatCount);
    // The medium excursion never finds more than Improved; the large one never Common or Legendary.
    if (isMedium) {
      EXPECT_LE(static_cast<int>(found.Rarity), static_cast<int>(ArtifactRarity::Improved));
    } else {
      EXPECT_NE(found.Rarity, ArtifactRarity::Common);
      EXPECT_NE(found.Rarity, ArtifactRarity::Legendary);
    }
    if (c.due) {
      EXPECT_EQ(record.NextFreeMediumExcursion, Now() + engine::TimeSpan::FromDays(1));
    }
    if (c.supplies > 0) {
      EXPECT_EQ(record.FreeArtifactSupplies, c.supplies - 1);
      EXPECT_EQ(record.NextFreeLargeExcursion, largeTimer) << "a supply leaves the timer alone";
    }
    realPopups->CloseAll(false);
  }
}

// After a free medium excursion the next one is free a game-clock day later: the shop counts down
// on its 0.5 s refresh, and at the due moment the press costs nothing again.
TEST_F(ShopAndGainsTest, TheMediumExcursionIsFreeAgainADayLaterOnTheGameClock) {
  Savegame::Data.Shop->NextFreeMediumExcursion = Now();
  OpenShop();
  EXPECT_EQ(Shop().GetForFreeMediumText->text(), "now");
  EXPECT_TRUE(Shop().mediumIsFree);
  PressAt(Shop().MediumExcursionButton.get());
  ASSERT_EQ(Gems(), kGems);
  ASSERT_EQ(Inventory(), 1u);
  realPopups->CloseAll(false);

  OpenShop();
  EXPECT_FALSE(Shop().mediumIsFree);
  EXPECT_FALSE(Shop().MediumExcursionFreeText->gameObject()->activeSelf());
  EXPECT_EQ(Shop().MediumExcursionPrice->text(),
            std::to_string(ShopManager::GetExcursionPrice(ArtifactMissionType::Medium, 0)));
  const engine::DateTime due = Savegame::Data.Shop->NextFreeMediumExcursion;
  // Just past an hour later: the countdown, rounded up, is rewritten on the next refresh.
  clock().Advance((due - Now()).TotalSeconds() - 23 * 3600.0 + 0.1);
  StepSeconds(0.5);
  EXPECT_EQ(Shop().GetForFreeMediumText->text(), "23:00:00") << "rounded up, refreshed while shown";
  clock().Advance((due - Now()).TotalSeconds() - 0.95);
  StepSeconds(0.5);
  EXPECT_FALSE(Shop().mediumIsFree) << "still a moment to go";
  EXPECT_EQ(Shop().GetForFreeMediumText->text(), "00:00:01");
  StepSeconds(1.0);
  EXPECT_TRUE(Shop().mediumIsFree);
  EXPECT_EQ(Shop().GetForFreeMediumText->text(), "now");
  PressAt(Shop().MediumExcursionButton.get());
  EXPECT_EQ(Gems(), kGems) << "free again";
  EXPECT_EQ(Inventory(), 2u);
}

// Right after the shop opens nothing is free (medium in an hour, large in three days); the HUD's
// badge follows the game clock every second.
TEST_F(ShopAndGainsTest, TheShopBadgeCountsTheFreeItemsOnTheGameClock) {
  StepSeconds(1.1);
  EXPECT_EQ(ShopManager::GetFreeStuffBadgeCounter(), 0);
  EXPECT_FALSE(realHud->ShopBadge->activeSelf());
  clock().Advance(3600);
  StepSeconds(1.1);
  EXPECT_TRUE(realHud->ShopBadge->activeSelf());
  EXPECT_EQ(realHud->ShopBadgeAmountText->text(), "1");
  Savegame::Data.Shop->FreeArtifactSupplies = 2;
  StepSeconds(1.1);
  EXPECT_EQ(realHud->ShopBadgeAmountText->text(), "3");
}

// Bought storage raises a toast per resource: "+ amount" with its icon, rising and fading for three
// seconds, then put away.
TEST_F(ShopAndGainsTest, AStorageToastRisesFadesAndIsPutAway) {
  engine::OrderedMap<ResourceType, int> raised;
  raised.insert_or_assign(ResourceType::IronOre, 400);
  realHud->ShowOfflineStorageNotification(raised);
  Step();
  const auto toasts = realHud->GetComponentsInChildren<OfflineStorageToastNotificationController>(true);
  ASSERT_EQ(toasts.size(), 1u);
  OfflineStorageToastNotificationController& toast = *toasts.front();
  EXPECT_EQ(toast.Amount->text(), "+ 400");
  EXPECT_EQ(toast.Icon->spritePath(), "ResIcons/IronOre");
  const float startY = engine::GetRectTransform(toast.gameObject())->anchoredPosition().y;
  StepSeconds(1.5);
  EXPECT_TRUE(toast.IsAnimating());
  EXPECT_NEAR(engine::GetRectTransform(toast.gameObject())->anchoredPosition().y - startY, 70 * 1.5, 3.0);
  EXPECT_NEAR(toast.CVG->alpha(), 0.5f, 0.03f);
  StepSeconds(1.6);
  EXPECT_FALSE(toast.IsAnimating());
  EXPECT_FALSE(toast.gameObject()->activeSelf());
}

// A price below zero or a shop without artifact kinds sells nothing and pays nothing out.
TEST_F(ShopAndGainsTest, BrokenPricesAndEmptyListsAreRefused) {
  Savegame::Data.Shop->NextFreeMediumExcursion = Now() + engine::TimeSpan::FromDays(1);
  Savegame::Data.Shop->NextFreeLargeExcursion = Now() + engine::TimeSpan::FromDays(1);
  RemoteConfig& config = const_cast<RemoteConfig&>(content->ServerConfig());
  PremiumPurchasable negativePack = ShopManager::GetPremiumPurchasables().front();
  negativePack.GemPrice = -5;
  struct Case {
    const char* name;
    std::function<Refusal()> buy;
    Refusal expected;
  };
  const std::vector<Case> cases = {
      {"discount past a low medium price",
       [&] {
         config.ShopSmallArtifactPrice = 10;
         return shop->BuyExcursion(ArtifactMissionType::Medium, 2).reason;
       },
       Refusal::BrokenPrice},
      {"a negative large price",
       [&] {
         config.ShopLargeArtifactPrice = -1;
         return shop->BuyExcursion(ArtifactMissionType::Large, 0).reason;
       },
       Refusal::BrokenPrice},
      {"a negative pack price", [&] { return shop->BuyPremiumPurchasable(negativePack).reason; }, Refusal::BrokenPrice},
      {"no artifact kinds to find",
       [&] {
         config.ShopSmallArtifactPrice = 60;
         content->Artifacts.clear();
         return shop->BuyExcursion(ArtifactMissionType::Medium, 0).reason;
       },
       Refusal::NotForSale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.buy(), c.expected);
    EXPECT_EQ(Gems(), kGems);
    EXPECT_EQ(Inventory(), 0u);
    EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  }
}

// A pack pays its price once and hands the closed-form production of its span to the fast-forward
// popup, which credits it once, whichever way it closes; until then the save keeps it pending.
TEST_F(ShopAndGainsTest, APackCreditsItsSpanOnceOnEveryClosePath) {
  wallet->ChangeResources(Amounts({{ResourceType::IronOre, 100000}}));
  ASSERT_TRUE(bases["FIRST_BASE"]->BuyNewBuilding(BuildingId::IronDriller, 0, false));
  Step();
  const PremiumPurchasable& pack = ShopManager::GetPremiumPurchasables().front();
  const ResourceAmounts expected =
      offline->CalculateOfflineProd(engine::TimeSpan::FromSeconds(pack.FastForwardSeconds), false, false, false);
  ASSERT_GT(expected.find(ResourceType::IronOre)->second, 0);
  struct Case {
    const char* name;
    std::function<void()> close;
  };
  const std::vector<Case> cases = {
      {"its button", [&] { PressAt(realPopups->FastForwardPopup->transform()->Find("CloseButton")->gameObject()); }},
      {"the back key", [&] { PressBackKey(); }},
      {"another popup", [&] { realPopups->ShowSettingsPopup(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t gems = Gems();
    const int64_t ore = wallet->GetResource(ResourceType::IronOre);
    OpenShop();
    PressAt(Shop().PurchasablesParent->transform()->Find("FastForward60/BuyButton")->gameObject());
    ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::FastForward);
    EXPECT_EQ(Gems(), gems - pack.GemPrice);
    const FastForwardPopupController& popup = *realPopups->FastForwardPopup;
    EXPECT_EQ(popup.gains, expected) << "the full production of the span";
    EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), ore) << "nothing before the close";
    ASSERT_TRUE(Savegame::Data.PendingGains.has_value());
    EXPECT_EQ(*Savegame::Data.PendingGains, expected);
    EXPECT_TRUE(popup.Rows().front()->gameObject()->activeSelf());
    c.close();
    EXPECT_NE(realPopups->GetCurrentPopup(), PopupType::FastForward);
    EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), ore + expected.find(ResourceType::IronOre)->second);
    EXPECT_FALSE(Savegame::Data.PendingGains.has_value());
    realPopups->CloseAll(false);
    EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), ore + expected.find(ResourceType::IronOre)->second)
        << "credited once";
  }
}

// Gains still held when the game quits travel in the save and are credited by the next start's
// after-load sequence, once.
class PendingAtStartTest : public testing::InterfaceFixture {};

TEST_F(PendingAtStartTest, PendingGainsSurviveASaveAndAreCreditedAtTheNextStart) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {}, {20, 60}, {285, 345}}});
  Savegame::Init(std::vector<std::string>{"FIRST_BASE"});
  Savegame::Data.HasGotStartResources = true;
  Savegame::Data.Wallet->Resources.insert_or_assign(ResourceType::IronOre, 7);
  const ResourceAmounts gains = Amounts({{ResourceType::IronOre, 1234}, {ResourceType::SteelBar, 56}});
  Savegame::Data.PendingGains = gains;
  // What the quit uploaded, read back as the next start's login reply.
  Savegame::SavegameData reloaded;
  ASSERT_TRUE(Savegame::ParseJson(engine::ParseJson(Savegame::GetSerializedData(true)).value(), reloaded, "test"));
  ASSERT_TRUE(reloaded.PendingGains.has_value());
  EXPECT_EQ(*reloaded.PendingGains, gains);
  Savegame::Data = reloaded;
  Savegame::HasLoadedData = true;
  Bind();
  ASSERT_TRUE(system->IsPlanetLoaded());
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), 7 + 1234);
  EXPECT_EQ(wallet->GetResource(ResourceType::SteelBar), 56);
  EXPECT_FALSE(Savegame::Data.PendingGains.has_value()) << "credited once: the next upload holds none";
  EXPECT_EQ(Savegame::GetSerializedData(true).find("PendingGains"), std::string::npos);
}

// The offline popup's rows, and its video doubling: nothing doubles before the rewarded video's
// callback, a video closed early doubles nothing, and a rewarded one doubles and collects once.
TEST_F(ShopAndGainsTest, OfflineGainsDoubleOnlyAfterTheVideosReward) {
  const ResourceAmounts gains =
      Amounts({{ResourceType::IronOre, 300}, {ResourceType::Oil, 40}, {ResourceType::SteelBar, 0}});
  const auto show = [&] {
    realPopups->ShowOfflineProdPopup(gains, engine::TimeSpan::FromSeconds(2 * 3600 + 3 * 60 + 4));
    Step();
  };
  platform_.ads.available = true;
  platform_.ads.OnAvailabilityChanged.Raise(true);
  show();
  const OfflineProductionPopupController& popup = *realPopups->OfflineProductionPopup;
  EXPECT_EQ(popup.OfflineDurationText->text(), "02:03:04");
  ASSERT_GE(popup.Rows().size(), 3u);
  const OfflinePopupResourceDisplay& ore = *popup.Rows()[0];
  const OfflinePopupResourceDisplay& oil = *popup.Rows()[1];
  EXPECT_TRUE(ore.gameObject()->activeSelf());
  EXPECT_EQ(ore.Icon->spritePath(), "ResIcons/IronOre");
  EXPECT_TRUE(ore.AmountText->text().rfind("300 / ", 0) == 0) << ore.AmountText->text();
  EXPECT_TRUE(ore.ProgressBar->gameObject()->activeSelf());
  EXPECT_EQ(oil.AmountTextNoLimit->text(), "40") << "oil shows no limit";
  EXPECT_FALSE(oil.ProgressBar->gameObject()->activeSelf());
  EXPECT_FALSE(popup.Rows()[2]->gameObject()->activeSelf()) << "a gain of 0 gets no row";

  const int64_t before = wallet->GetResource(ResourceType::IronOre);
  engine::GameObject* video = popup.TripleWithAdsButton->gameObject();
  // Closed early: no reward, no doubling, the popup still open.
  PressAt(video);
  ASSERT_EQ(platform_.ads.shows.size(), 1u);
  platform_.ads.OnOpened.Raise();
  platform_.ads.OnClosed.Raise();
  StepFrames(2);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::OfflineProduction);
  EXPECT_EQ(popup.gains, gains);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), before);
  // Watched: the reward doubles and collects.
  PressAt(video);
  ASSERT_EQ(platform_.ads.shows.size(), 2u);
  EXPECT_EQ(popup.gains, gains) << "nothing before the reward";
  platform_.ads.OnOpened.Raise();
  platform_.ads.OnRewarded.Raise(engine::AdPlacement{"DefaultRewardedVideo", "", 1});
  platform_.ads.OnClosed.Raise();
  StepFrames(2);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), before + 600);
  EXPECT_EQ(wallet->GetResource(ResourceType::Oil), 80);
  realPopups->CloseAll(false);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), before + 600) << "once";
}

// Collecting a drone reward credits it, stores its artifacts and takes it off the queue, so the
// next opening shows the next reward; a close by another popup leaves it waiting.
TEST_F(ShopAndGainsTest, ADroneRewardIsCollectedOnceAndLeavesTheQueue) {
  Savegame::DroneReward first;
  first.res = Amounts({{ResourceType::IronOre, 120}});
  first.artifacts.push_back({ArtifactId::IronDrillerEfficiency, ArtifactRarity::Special, false});
  Savegame::DroneReward second;
  second.res = Amounts({{ResourceType::IronOre, 7}});
  Savegame::Data.DroneRewardQueue = std::vector<Savegame::DroneReward>{first, second};
  const int64_t before = wallet->GetResource(ResourceType::IronOre);
  realPopups->ShowDroneRewards(first, nullptr);
  realPopups->ShowSettingsPopup();
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), before) << "another popup leaves the reward queued";
  EXPECT_EQ(Savegame::Data.DroneRewardQueue->size(), 2u);
  realPopups->ShowDroneRewards(Savegame::Data.DroneRewardQueue->front(), nullptr);
  PressAt(realPopups->DroneRewardsPopup->transform()->Find("CloseButton")->gameObject());
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), before + 120);
  ASSERT_EQ(Savegame::Data.DroneRewardQueue->size(), 1u);
  EXPECT_EQ(Savegame::Data.DroneRewardQueue->front().res, second.res);
  ASSERT_EQ(Inventory(), 1u);
  EXPECT_EQ(Savegame::GetArtifactInventory().front()->Rarity, ArtifactRarity::Special);
  EXPECT_FALSE(Savegame::GetArtifactInventory().front()->Seen);
}

}  // namespace
}  // namespace korvel

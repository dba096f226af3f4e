// The wallet over the live save: exact and saturating sums, all-or-nothing payment, listeners.
#include <gtest/gtest.h>

#include <climits>

#include "bases/resource_wallet.h"
#include "core/testing/process_state.h"
#include "engine/core/object.h"
#include "engine/core/testing.h"

namespace korvel {
namespace {

// Exercises ResourceWallet against the save it works on. SetUp installs an empty wallet record in
// Savegame::Data and then creates the component; tests set starting amounts directly in the save's
// map and read them back through the wallet. Changes made through the wallet tell its listeners
// the type with the amounts before and after, whereas direct writes to the map tell nobody. The
// tests cover limits, payment, the entries that a read or a check creates, and the lifetime of
// subscriptions.
class ResourceWalletTest : public engine::testing::RuntimeFixture {
 protected:
  void SetUp() override {
    // The save is process-wide state, so it is reset both before and after each test to keep
    // amounts from leaking into the next one.
    testing::ResetProcessState();
    Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    wallet = engine::GameObject::Create("Central")->AddComponent<ResourceWallet>();
  }
  void TearDown() override { testing::ResetProcessState(); }

  struct Heard {
    ResourceType type;
    int64_t before, after;
    // Lets a whole vector of notifications be compared at once, order included.
    bool operator==(const Heard&) const = default;
  };
  // The caller must keep the returned token, since the subscription ends with it. The lambda holds
  // a reference to the vector, so the vector has to be declared before the token and thereby
  // outlive it.
  ResourceWallet::Listener Record(std::vector<Heard>& out) {
    return wallet->Listen([&out](ResourceType t, int64_t a, int64_t b) { out.push_back({t, a, b}); });
  }
  ResourceWallet* wallet = nullptr;
};

// The starts are chosen to catch narrower types: 20,000,001 has no exact 32-bit float form and
// 3,000,000,001 does not fit a 32-bit integer. Near the limits a plain signed addition would
// overflow, which is undefined, so the sum has to be clamped instead. Debt is allowed and kept as
// a negative amount.
TEST_F(ResourceWalletTest, SumsAreExactAndSaturateAtTheLimits) {
  struct Case {
    const char* name;
    int64_t start, delta, expected;
  };
  const Case cases[] = {
      {"TwentyMillionPlusOne", 20'000'000, 1, 20'000'001},
      {"ThreeBillionPlusOne", 3'000'000'000, 1, 3'000'000'001},
      {"BelowZeroIsKept", 5, -8, -3},
      {"SaturatesHigh", INT64_MAX - 1, 10, INT64_MAX},
      {"SaturatesLow", INT64_MIN + 1, -10, INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Savegame::Data.Wallet->Resources.insert_or_assign(ResourceType::SteelBar, c.start);
    wallet->ChangeResources(ResourceType::SteelBar, c.delta);
    EXPECT_EQ(wallet->GetResource(ResourceType::SteelBar), c.expected);
  }
}

TEST_F(ResourceWalletTest, ZeroDeltaCreatesTheEntryAndTellsEveryListener) {
  std::vector<Heard> a, b;
  auto la = Record(a);
  auto lb = Record(b);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), 0);
  EXPECT_FALSE(Savegame::Data.Wallet->Resources.contains(ResourceType::IronOre));  // reading adds nothing
  wallet->ChangeResources(ResourceType::IronOre, 0);
  EXPECT_TRUE(Savegame::Data.Wallet->Resources.contains(ResourceType::IronOre));
  EXPECT_EQ(a, (std::vector<Heard>{{ResourceType::IronOre, 0, 0}}));
  EXPECT_EQ(b, a);
}

// None is entered ahead of Premium to show that the bad entry is skipped without ending the call.
// It leaves no map entry and no notification.
TEST_F(ResourceWalletTest, NoneIsRefusedButTheRestOfAMapApplies) {
  std::vector<Heard> heard;
  auto l = Record(heard);
  ResourceAmounts deltas;
  deltas.insert_or_assign(ResourceType::None, 5);
  deltas.insert_or_assign(ResourceType::Premium, 7);
  wallet->ChangeResources(deltas);
  EXPECT_EQ(wallet->GetResource(ResourceType::Premium), 7);
  EXPECT_FALSE(Savegame::Data.Wallet->Resources.contains(ResourceType::None));
  EXPECT_EQ(heard, (std::vector<Heard>{{ResourceType::Premium, 0, 7}}));
}

// The ore alone could be paid, 10 of 12, but steel is one short, so the whole cost must be checked
// before anything is subtracted. Once steel is 5 the exact amount is enough, and listeners hear
// the removals in the order of the cost.
TEST_F(ResourceWalletTest, RemovalPaysAllOrNothingInTheCostOrder) {
  auto& held = Savegame::Data.Wallet->Resources;
  held.insert_or_assign(ResourceType::IronOre, 12);
  held.insert_or_assign(ResourceType::SteelBar, 4);
  ResourceAmounts cost;
  cost.insert_or_assign(ResourceType::IronOre, 10);
  cost.insert_or_assign(ResourceType::SteelBar, 5);
  std::vector<Heard> heard;
  auto l = Record(heard);
  EXPECT_FALSE(wallet->RemoveResources(cost));
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), 12);
  EXPECT_EQ(wallet->GetResource(ResourceType::SteelBar), 4);
  EXPECT_TRUE(heard.empty());
  held.insert_or_assign(ResourceType::SteelBar, 5);
  EXPECT_TRUE(wallet->RemoveResources(cost));
  EXPECT_EQ(heard, (std::vector<Heard>{{ResourceType::IronOre, 12, 2}, {ResourceType::SteelBar, 5, 0}}));
}

// The check walks the cost in order, creates a missing entry as zero and stops at the first type
// that falls short. Here sulfur fails, so lithium behind it gets no entry. An empty cost is
// affordable.
TEST_F(ResourceWalletTest, CanAffordAddsAZeroEntryOnlyForTypesItLooksAt) {
  ResourceAmounts cost;
  cost.insert_or_assign(ResourceType::Copper, 0);
  EXPECT_TRUE(wallet->CanAfford(cost));
  EXPECT_TRUE(Savegame::Data.Wallet->Resources.contains(ResourceType::Copper));
  cost.insert_or_assign(ResourceType::Sulfur, 1);
  cost.insert_or_assign(ResourceType::Lithium, 0);
  EXPECT_FALSE(wallet->CanAfford(cost));
  EXPECT_FALSE(Savegame::Data.Wallet->Resources.contains(ResourceType::Lithium));  // never reached
  EXPECT_TRUE(wallet->CanAfford({}));
}

TEST_F(ResourceWalletTest, HandlesAndTokensUnsubscribeAndChangesDuringAWalkWaitForTheNext) {
  std::vector<std::string> order;
  std::string lateHandle;
  const std::string first = wallet->SubscribeToResourceChange([&](ResourceType, int64_t, int64_t) {
    order.push_back("first");
    // Subscribing only once keeps later changes from adding further listeners. The new listener
    // must not be called in the walk that is already running, hence its absence from the first
    // order.
    if (lateHandle.empty()) {
      lateHandle = wallet->SubscribeToResourceChange([&](ResourceType, int64_t, int64_t) { order.push_back("late"); });
    }
  });
  EXPECT_EQ(first.size(), 36u);
  {
    // The token goes out of scope at the end of this block, which unsubscribes it, so the next
    // change reaches only the two handle subscriptions.
    auto token = wallet->Listen([&](ResourceType, int64_t, int64_t) { order.push_back("token"); });
    wallet->ChangeResources(ResourceType::IronOre, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "token"}));
  }
  order.clear();
  wallet->ChangeResources(ResourceType::IronOre, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "late"}));
  wallet->UnsubscribeFromResourceChange(first);
  wallet->UnsubscribeFromResourceChange(first);  // a second time changes nothing
  wallet->UnsubscribeFromResourceChange("unknown");
  EXPECT_EQ(wallet->ListenerCount(), 1u);
}

TEST_F(ResourceWalletTest, ATokenOutlivingTheWalletIsHarmless) {
  ResourceWallet::Listener token = wallet->Listen([](ResourceType, int64_t, int64_t) {});
  engine::DestroyImmediate(wallet->gameObject());
  Step();
  // The wallet is already gone, so the token has to notice that rather than reach into it.
  token.Reset();
  EXPECT_FALSE(token.active());
}

}  // namespace
}  // namespace korvel

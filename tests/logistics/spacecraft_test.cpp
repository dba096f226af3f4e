// Spacecraft fuel: a fill moves what the wallet and the need allow, never a negative amount; the
// launch button's test; the rocket's ignition, vibration and ever faster rise.
#include <gtest/gtest.h>

#include "bases/resource_wallet.h"
#include "core/testing/process_state.h"
#include "engine/core/testing.h"
#include "engine/platform/platform.h"
#include "logistics/spacecraft.h"
#include "save/savegame.h"

namespace korvel {
namespace {

// Checks the fuel transfer from the wallet into a spacecraft, the test for a complete craft, and
// the rocket's launch. The fuel half is plain data: a building definition states the need, the
// spacecraft data holds what was filled, and the wallet works on the process-wide save, so a save
// wallet must be in place before resources change. The rocket half runs the controller in the
// engine's runtime and measures its model frame by frame.
class SpacecraftFuelTest : public ::testing::Test {
 protected:
  // Reset on both sides because the tests write to the process-wide save: before, so that nothing
  // is inherited, and after, so that nothing is passed on.
  void SetUp() override { testing::ResetProcessState(); }
  void TearDown() override { testing::ResetProcessState(); }
  ResourceWallet wallet;
};

TEST_F(SpacecraftFuelTest, AFillMovesTheSmallerOfWalletAndMissingAndNeverANegativeAmount) {
  struct Case {
    const char* name;
    int need;
    int64_t filled, held;
    int64_t moved, filledAfter, heldAfter;
  };
  // The amount moved is the smaller of the wallet and the missing fuel, but at least 0. First row:
  // 500 - 120 = 380 are missing and 300 are held, so 300 move. A negative filled amount counts as
  // 0: from -50 the fill moves 500, not 550, and ends at exactly 500. Overfull tanks and wallets
  // in debt stay as they are.
  const Case cases[] = {
      {"wallet short of the need", 500, 120, 300, 300, 420, 0},
      {"the rest of the need", 500, 420, 1000, 80, 500, 920},
      {"nothing in the wallet", 500, 120, 0, 0, 120, 0},
      {"already full", 500, 500, 1000, 0, 500, 1000},
      {"filled past the need", 500, 700, 1000, 0, 700, 1000},
      {"a negative saved amount", 500, -50, 1000, 500, 500, 500},
      {"a wallet in debt", 500, 0, -30, 0, 0, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildingDefinition def;
    def.Fuel.emplace();
    def.Fuel->insert_or_assign(ResourceType::Kerosene, c.need);
    SpacecraftData fuel;
    fuel.Fuel.insert_or_assign(ResourceType::Kerosene, c.filled);
    // A new save wallet for each case; otherwise the amounts held in earlier cases would add up.
    Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    wallet.ChangeResources(ResourceType::Kerosene, c.held);
    EXPECT_EQ(SpacecraftFuel::Fill(def, fuel, wallet, ResourceType::Kerosene), c.moved);
    EXPECT_EQ(fuel.Fuel.at(ResourceType::Kerosene), c.filledAfter);
    EXPECT_EQ(wallet.GetResource(ResourceType::Kerosene), c.heldAfter);
  }
}

TEST_F(SpacecraftFuelTest, TheSpacecraftIsReadyOnlyOnceEveryFuelIsComplete) {
  BuildingDefinition def;
  EXPECT_TRUE(SpacecraftFuel::IsComplete(def, nullptr)) << "no fuel needed";
  def.Fuel.emplace();
  def.Fuel->insert_or_assign(ResourceType::MachinePart, 50);
  def.Fuel->insert_or_assign(ResourceType::Polymer, 10);
  SpacecraftData fuel;
  EXPECT_FALSE(SpacecraftFuel::IsComplete(def, &fuel));
  Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
  wallet.ChangeResources(ResourceType::MachinePart, 100);
  wallet.ChangeResources(ResourceType::Polymer, 100);
  SpacecraftFuel::Fill(def, fuel, wallet, ResourceType::MachinePart);
  EXPECT_FALSE(SpacecraftFuel::IsComplete(def, &fuel));
  EXPECT_EQ(SpacecraftFuel::Fill(def, fuel, wallet, ResourceType::Kerosene), 0) << "not a fuel of this craft";
  SpacecraftFuel::Fill(def, fuel, wallet, ResourceType::Polymer);
  EXPECT_TRUE(SpacecraftFuel::IsComplete(def, &fuel));
  EXPECT_EQ(wallet.GetResource(ResourceType::MachinePart), 50);
  EXPECT_EQ(wallet.GetResource(ResourceType::Polymer), 90);
}

class RocketTest : public engine::testing::RuntimeFixture {};

TEST_F(RocketTest, IgnitionShowsTheEffectsVibratesOnceAndTheRiseGrowsEveryFrame) {
  engine::FakePlatform platform;
  // Has to be in place before the launch, so that the vibration lands in the fake's list, where
  // its pattern can be read.
  engine::ScopedPlatform scoped(platform.services());
  engine::GameObject* go = engine::GameObject::Create("Rocket");
  auto* rocket = go->AddComponent<SpacecraftController>();
  rocket->Fire = engine::GameObject::Create("Fire", go->transform());
  rocket->Smoke = engine::GameObject::Create("Smoke", go->transform());
  engine::GameObject* model = engine::GameObject::Create("SpacecraftModel", go->transform());
  rocket->SpacecraftModel = model;
  Step(1.0f / 60);
  EXPECT_FALSE(rocket->Fire->activeSelf());
  EXPECT_FALSE(rocket->Smoke->activeSelf());
  StepFrames(10, 1.0f / 60);
  EXPECT_FLOAT_EQ(model->transform()->position().y, 0.0f) << "standing until launched";

  rocket->Launch();
  // The second launch must change nothing: exactly one vibration is recorded below.
  rocket->Launch();
  EXPECT_TRUE(rocket->Fire->activeSelf());
  ASSERT_EQ(platform.vibration.played.size(), 1u);
  const engine::VibrationPattern& p = platform.vibration.played[0];
  ASSERT_EQ(p.timingsMs.size(), 31u);
  // On Android a repeat index of -1 plays the pattern once.
  EXPECT_EQ(p.repeatIndex, -1);
  int64_t total = 0;
  for (int64_t ms : p.timingsMs) total += ms;
  EXPECT_EQ(total, 3000);
  EXPECT_EQ(p.amplitudes[1], 20);
  EXPECT_EQ(p.amplitudes[23], 240);
  EXPECT_EQ(p.amplitudes[29], 60);

  float y = model->transform()->position().y;
  Step(1.0f / 60);
  // The nth frame after the launch lifts the model by about n * 0.01. This is frame 1, so 0.01; 59
  // more frames make 60, and the next one, frame 61, gives 0.61; after another 59 comes frame 121
  // with 1.21. Comparing single frames shows the growth, which a total height would hide.
  EXPECT_NEAR(model->transform()->position().y - y, 0.01f, 1e-4f);
  StepFrames(59, 1.0f / 60);
  y = model->transform()->position().y;
  Step(1.0f / 60);
  EXPECT_NEAR(model->transform()->position().y - y, 0.61f, 0.01f);
  StepFrames(59, 1.0f / 60);
  y = model->transform()->position().y;
  Step(1.0f / 60);
  EXPECT_NEAR(model->transform()->position().y - y, 1.21f, 0.01f);
}

}  // namespace
}  // namespace korvel

// The artifact rules on a loaded planet built in code: every refusal of equip, unequip and fuse
// leaves the inventory and the domes as they were; fusing reads the inventory after each change;
// the fuse count adds the equipped one only when it is the one looked at; an equipped artifact's
// effect reaches the production numbers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/testing/central_fixture.h"
#include "events/artifact_rules.h"

namespace korvel {
namespace {

using A = ArtifactId;
using R = ArtifactRarity;

// Tests write the savegame's inventory and the dome's equipped map directly, call the rules, then
// read both back as plain pairs. The second base serves as a control for effects that must stay
// within one base.
class ArtifactRulesTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 1}}, {0, 0}, {100, 100}},
                              {"BASE_01_02", 1, {}, {200, 0}, {300, 100}}});
    // Comes after BuildPlanet, so that the planet has its bases when it is bound and loaded.
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    dome = bases["FIRST_BASE"]->GetDomeModel();
    // The helpers below dereference this record without checking it. A fatal failure in SetUp
    // keeps the test body from running.
    ASSERT_NE(artifacts::DomeOf(dome), nullptr);
  }

  // Replaces the whole inventory, so a table row inherits nothing from the one before it.
  // Duplicates are kept as separate entries, which fusing depends on.
  void Inventory(std::vector<std::pair<A, R>> entries) {
    Savegame::GetArtifactInventory().clear();
    for (auto [id, r] : entries) Savegame::AddArtifactToInventory(id, r, true, true);
  }

  // Bypasses the equip rules, so a dome can be put in a state without the inventory taking part.
  // The map is keyed by kind: a kind listed twice would keep only its last rarity.
  void Equipped(std::vector<std::pair<A, R>> entries) {
    DomeData* d = artifacts::DomeOf(dome, true);
    d->Equipped.clear();
    for (auto [id, r] : entries) d->Equipped.insert_or_assign(id, r);
  }

  // Copies ids and rarities out of the live entries, so comparisons go by content, order and
  // duplicates, not by pointer.
  std::vector<std::pair<A, R>> InventoryNow() const {
    std::vector<std::pair<A, R>> out;
    for (const auto& a : Savegame::GetArtifactInventory()) out.emplace_back(a->ID, a->Rarity);
    return out;
  }

  // Pairs come in the map's own iteration order, and expected lists have to be written in that
  // order.
  std::vector<std::pair<A, R>> EquippedNow() const {
    std::vector<std::pair<A, R>> out;
    for (const auto& [id, r] : artifacts::DomeOf(dome)->Equipped) out.emplace_back(id, r);
    return out;
  }

  BuildingModel* dome = nullptr;
};

struct RefusalCase {
  const char* name;
  std::vector<std::pair<A, R>> inventory;
  std::vector<std::pair<A, R>> equipped;
  // Selects the call to make. The two fuse operations differ only in the last argument of Fuse,
  // which says whether the equipped artifact is the one looked at.
  enum Op { Equip, Unequip, FuseInventory, FuseEquipped } op;
  A id;
  R rarity;
  Refusal expected;
};

TEST_F(ArtifactRulesTest, EveryRefusalNamesItsReasonAndChangesNothing) {
  // Rows are set up so that the expected reason stands out. The fourth equip has its artifact in
  // the inventory and a kind not yet equipped, leaving only the three used slots in its way. The
  // legendary row holds three copies, enough to fuse, so its rarity must be what refuses it. The
  // last row has two copies and no equipped third, and must report the missing equipped one rather
  // than the low count.
  const std::vector<RefusalCase> cases = {
      {"a fourth equip",
       {{A::IronMelterValue, R::Common}},
       {{A::IronDrillerValue, R::Common}, {A::IronDrillerEfficiency, R::Common}, {A::FactoryValue, R::Common}},
       RefusalCase::Equip,
       A::IronMelterValue,
       R::Common,
       Refusal::DomeSlotsFull},
      {"a second of one kind at another rarity",
       {{A::IronDrillerValue, R::Epic}},
       {{A::IronDrillerValue, R::Common}},
       RefusalCase::Equip,
       A::IronDrillerValue,
       R::Epic,
       Refusal::KindAlreadyEquipped},
      {"an artifact not in the inventory",
       {{A::IronDrillerValue, R::Common}},
       {},
       RefusalCase::Equip,
       A::IronDrillerValue,
       R::Special,
       Refusal::NotInInventory},
      {"unequipping at another rarity",
       {},
       {{A::IronDrillerValue, R::Common}},
       RefusalCase::Unequip,
       A::IronDrillerValue,
       R::Epic,
       Refusal::NotEquipped},
      {"fusing two",
       {{A::OilJackValue, R::Common}, {A::OilJackValue, R::Common}},
       {},
       RefusalCase::FuseInventory,
       A::OilJackValue,
       R::Common,
       Refusal::TooFewToFuse},
      {"fusing two inventory ones while the third is equipped (it counts only when looked at)",
       {{A::OilJackValue, R::Common}, {A::OilJackValue, R::Common}},
       {{A::OilJackValue, R::Common}},
       RefusalCase::FuseInventory,
       A::OilJackValue,
       R::Common,
       Refusal::TooFewToFuse},
      {"fusing legendary ones",
       {{A::OilJackValue, R::Legendary}, {A::OilJackValue, R::Legendary}, {A::OilJackValue, R::Legendary}},
       {},
       RefusalCase::FuseInventory,
       A::OilJackValue,
       R::Legendary,
       Refusal::HighestRarity},
      {"fusing an equipped one the dome does not hold",
       {{A::OilJackValue, R::Common}, {A::OilJackValue, R::Common}},
       {},
       RefusalCase::FuseEquipped,
       A::OilJackValue,
       R::Common,
       Refusal::NotEquipped},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Inventory(c.inventory);
    Equipped(c.equipped);
    // No row expects Ok, so an operation that made no call would fail the comparison below.
    Refusal got = Refusal::Ok;
    switch (c.op) {
      case RefusalCase::Equip:
        got = artifacts::Equip(dome, c.id, c.rarity).reason;
        break;
      case RefusalCase::Unequip:
        got = artifacts::Unequip(dome, c.id, c.rarity).reason;
        break;
      case RefusalCase::FuseInventory:
        got = artifacts::Fuse(dome, c.id, c.rarity, false).reason;
        break;
      case RefusalCase::FuseEquipped:
        got = artifacts::Fuse(dome, c.id, c.rarity, true).reason;
        break;
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(InventoryNow(), c.inventory);
    EXPECT_EQ(EquippedNow(), c.equipped);
  }
}

TEST_F(ArtifactRulesTest, AnEquipWithoutADomeKeepsTheArtifactInTheInventory) {
  Inventory({{A::IronDrillerValue, R::Common}});
  // A building that is no dome, and a dome whose base has no record of it.
  BuildingModel* driller = bases["FIRST_BASE"]->IronDrillers[0].get();
  EXPECT_EQ(artifacts::Equip(driller, A::IronDrillerValue, R::Common).reason, Refusal::NoDome);
  EXPECT_EQ(artifacts::Equip(nullptr, A::IronDrillerValue, R::Common).reason, Refusal::NoDome);
  // Removes the dome from the savegame while its model still stands, so a lookup by base id finds
  // nothing to put the artifact in.
  Savegame::Data.Bases->at("FIRST_BASE")->BoughtBuildings.erase(BuildingId::Dome);
  // Goes one level below artifacts::Equip, straight to the savegame call, which reports failure as
  // a bool. front() needs the refused equips above to have left the entry in place.
  EXPECT_EQ(Savegame::EquipArtifact(Savegame::GetArtifactInventory().front(), "FIRST_BASE"), false);
  EXPECT_EQ(InventoryNow(), (std::vector<std::pair<A, R>>{{A::IronDrillerValue, R::Common}}));
}

TEST_F(ArtifactRulesTest, EquipAndUnequipMoveOneEntryAndRaiseTheirEvents) {
  // Two identical copies show that an equip takes one entry and not everything that matches.
  Inventory({{A::IronDrillerValue, R::Common}, {A::IronDrillerValue, R::Common}});
  std::vector<std::string> seen;
  // The lambdas write to seen, which is declared before both subscriptions and so is destroyed
  // after them.
  auto inv = Savegame::OnArtifactInventoryChanged.Subscribe([&] { seen.push_back("inventory"); });
  auto custom = Savegame::OnCustomEvent.Subscribe([&](TutorialEventId id, bool first) {
    seen.push_back(std::string(engine::EnumName(id)) + (first ? " first" : ""));
  });
  ASSERT_TRUE(artifacts::Equip(dome, A::IronDrillerValue, R::Common));
  // The inventory change is announced before the custom event; unequipping below raises the former
  // alone.
  EXPECT_EQ(seen, (std::vector<std::string>{"inventory", "ArtifactEquipped first"}));
  EXPECT_EQ(InventoryNow().size(), 1u);
  EXPECT_EQ(EquippedNow(), (std::vector<std::pair<A, R>>{{A::IronDrillerValue, R::Common}}));
  seen.clear();
  ASSERT_TRUE(artifacts::Unequip(dome, A::IronDrillerValue, R::Common));
  EXPECT_EQ(seen, (std::vector<std::string>{"inventory"}));
  EXPECT_TRUE(EquippedNow().empty());
  EXPECT_EQ(InventoryNow().size(), 2u);
  // The returned artifact goes to the end of the list and counts as seen, unlike a freshly fused
  // one.
  EXPECT_TRUE(Savegame::GetArtifactInventory().back()->Seen);
}

TEST_F(ArtifactRulesTest, FusingReadsTheInventoryAfterEachStep) {
  // Four of a kind: three go, one stays, the fused one is appended as new.
  Inventory({{A::OilJackValue, R::Common},
             {A::IronMelterValue, R::Epic},
             {A::OilJackValue, R::Common},
             {A::OilJackValue, R::Common},
             {A::OilJackValue, R::Common}});
  int events = 0;
  auto inv = Savegame::OnArtifactInventoryChanged.Subscribe([&] { ++events; });
  const auto fused = artifacts::Fuse(dome, A::OilJackValue, R::Common, false);
  ASSERT_TRUE(fused);
  EXPECT_EQ(fused.value, R::Improved);
  // Three removals and one addition reach the listeners as a single change.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(InventoryNow(),
            (std::vector<std::pair<A, R>>{
                {A::IronMelterValue, R::Epic}, {A::OilJackValue, R::Common}, {A::OilJackValue, R::Improved}}));
  EXPECT_FALSE(Savegame::GetArtifactInventory().back()->Seen);

  // An equipped Special with two more in the inventory: one Epic ends up equipped in its place.
  Inventory({{A::IronDrillerValue, R::Special}, {A::IronDrillerValue, R::Special}});
  Equipped({{A::IronMelterEfficiency, R::Common}, {A::IronDrillerValue, R::Special}});
  // Two in the inventory plus the equipped one make the three a fuse needs; without the equipped
  // one the count stops at two.
  EXPECT_EQ(artifacts::FuseCount(A::IronDrillerValue, R::Special, true), 3);
  EXPECT_EQ(artifacts::FuseCount(A::IronDrillerValue, R::Special, false), 2);
  // The subscription is still live, so the count restarts after the setup and covers this fuse
  // alone.
  events = 0;
  const auto again = artifacts::Fuse(dome, A::IronDrillerValue, R::Special, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again.value, R::Epic);
  // Fusing an equipped artifact announces three changes where the inventory fuse announced one, so
  // a listener is called more than once during one fuse.
  EXPECT_EQ(events, 3);
  EXPECT_TRUE(InventoryNow().empty());
  EXPECT_EQ(EquippedNow(),
            (std::vector<std::pair<A, R>>{{A::IronMelterEfficiency, R::Common}, {A::IronDrillerValue, R::Epic}}));
}

TEST_F(ArtifactRulesTest, AnEquippedArtifactChangesTheProductionNumbersOfItsBaseOnly) {
  const RecipeId recipe = RecipeId::IronOreDrillerRecipe;
  const int valueBefore = research->GetTotalProductionValue(BuildingId::IronDriller, recipe, "FIRST_BASE", false);
  const float durationBefore = research->GetProductionDuration(BuildingId::IronDriller, recipe, "FIRST_BASE", true);
  // With a value of 0 the percentage check below would hold whatever the artifact did.
  ASSERT_GT(valueBefore, 0);
  Inventory({{A::IronDrillerValue, R::Legendary}, {A::IronDrillerEfficiency, R::Legendary}});
  ASSERT_TRUE(artifacts::Equip(dome, A::IronDrillerValue, R::Legendary));
  ASSERT_TRUE(artifacts::Equip(dome, A::IronDrillerEfficiency, R::Legendary));
  // +75 % value and a quarter off the cycle at Legendary; another base is untouched.
  const int valueAfter = research->GetTotalProductionValue(BuildingId::IronDriller, recipe, "FIRST_BASE", false);
  // Needed beside the next check, whose tolerance of 1 would accept an unchanged value when the
  // base value is 1: 1.75 - 1 is within it.
  EXPECT_GT(valueAfter, valueBefore);
  // The result is an integer, so the tolerance leaves room for rounding: 3 becomes 5.25, which can
  // only be reported as a whole number.
  EXPECT_NEAR(valueAfter, 1.75 * valueBefore, 1.0);
  EXPECT_FLOAT_EQ(research->GetProductionDuration(BuildingId::IronDriller, recipe, "FIRST_BASE", true),
                  durationBefore * 0.75f);
  EXPECT_EQ(research->GetTotalProductionValue(BuildingId::IronDriller, recipe, "BASE_01_02", false), valueBefore);
  ASSERT_TRUE(artifacts::Unequip(dome, A::IronDrillerValue, R::Legendary));
  // Going back to exactly the old number shows that no part of the bonus stays behind after
  // unequipping.
  EXPECT_EQ(research->GetTotalProductionValue(BuildingId::IronDriller, recipe, "FIRST_BASE", false), valueBefore);
}

}  // namespace
}  // namespace korvel

// Crystal fields, their registry and the mining-site picker, on objects built in code: targets
// and sites handed out in turn, finite fields that run out, and the fields a harvester may go to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/testing.h"
#include "events/crystal_sites.h"

namespace korvel {
namespace {

// Drives the crystal classes through a short life: a test builds fields with the fixture's
// helpers, steps a frame, then asks for targets, removes crystals and reads the results. IDs,
// crystal counts and the site manager's field list are read only after that Step(). Asking for a
// target or for harvest coordinates moves a field's turn on, so the order of calls in a test
// decides the expected values.
class CrystalSitesTest : public engine::testing::RuntimeFixture {
 protected:
  engine::Transform* Point(const std::string& name, glm::vec3 at) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    return go->transform();
  }

  // The crystals hang under an object of their own, not under the field, and their number becomes
  // the field's full count: five children give a FullCrystalCount of 5.
  CrystalFieldController* Field(CrystalFieldController::ResourceFieldType type, int crystals,
                                std::vector<engine::Transform*> targets) {
    engine::GameObject* parent = engine::GameObject::Create("Crystals");
    for (int i = 0; i < crystals; ++i) engine::GameObject::Create("Crystal" + std::to_string(i), parent->transform());
    engine::GameObject* go = engine::GameObject::Create("Field");
    auto* field = go->AddComponent<CrystalFieldController>();
    field->Type = type;
    field->CrystalModelParent = parent;
    for (engine::Transform* t : targets) field->HarvestingTargets.emplace_back(t);
    return field;
  }
};

TEST_F(CrystalSitesTest, TargetsAndSitesComeInTurnAndOnlyFiniteFieldsRunOut) {
  engine::Transform* p = Point("P", {1, 0, 0});
  engine::Transform* q = Point("Q", {2, 0, 0});
  engine::Transform* r = Point("R", {3, 0, 0});
  CrystalFieldController* finite = Field(CrystalFieldController::ResourceFieldType::Finite, 5, {p, q, r});
  CrystalFieldController* infinite = Field(CrystalFieldController::ResourceFieldType::Infinte, 3, {q});
  Step();
  EXPECT_FALSE(finite->ID.empty());
  EXPECT_NE(finite->ID, infinite->ID);
  EXPECT_EQ(finite->FullCrystalCount, 5);
  // Five requests on three targets show the wrap: after r the turn returns to p.
  const std::vector<engine::Transform*> expected{p, q, r, p, q};
  for (engine::Transform* t : expected) EXPECT_EQ(finite->GetHarvestingTarget(), t);

  finite->RemoveCrystals(2);
  EXPECT_EQ(finite->CurrentCrystalCount(), 3);
  // Three crystals are left, so taking 10 stops at 0 rather than -7.
  finite->RemoveCrystals(10);
  EXPECT_EQ(finite->CurrentCrystalCount(), 0) << "more than are left empties the field";
  infinite->RemoveCrystals(10);
  EXPECT_EQ(infinite->CurrentCrystalCount(), 3);

  auto* mining = engine::GameObject::Create("Mining")->AddComponent<MiningSiteManager>();
  // With no sites the answer is null, and this call does not use up a turn: the first request
  // after the list is filled still gets p.
  EXPECT_EQ(mining->GetSiteForMining(), nullptr);
  mining->sites = {p, q};
  for (engine::Transform* t : {p, q, p}) EXPECT_EQ(mining->GetSiteForMining(), t);
}

TEST_F(CrystalSitesTest, AHarvesterGoesOnlyToFieldsWithCrystalsAndNobodyRegistered) {
  engine::Transform* p = Point("P", {1, 0, 0});
  engine::Transform* q = Point("Q", {2, 0, 0});
  CrystalFieldController* a = Field(CrystalFieldController::ResourceFieldType::Finite, 2, {p, q});
  CrystalFieldController* b = Field(CrystalFieldController::ResourceFieldType::Finite, 1, {q});
  auto* sites = engine::GameObject::Create("Sites")->AddComponent<CrystalSiteManager>();
  Step();
  ASSERT_EQ(sites->CrystalFields.size(), 2u);
  EXPECT_EQ(sites->GetFieldByID(b->ID), b);
  EXPECT_EQ(sites->GetFieldByID("nope"), nullptr);
  auto coords = sites->GetCrystalFieldCoordsForHarvest();
  ASSERT_EQ(coords.size(), 2u);
  EXPECT_EQ(coords[a->ID], p->position());
  // The call above took p as a's turn, so this one gets q.
  EXPECT_EQ(sites->GetCrystalFieldCoordsForHarvest()[a->ID], q->position()) << "each call moves on";
  sites->RegisterHarvester(a->ID);
  // Each field is now barred by a different rule: a has a harvester, b went from 1 crystal to 0.
  b->RemoveCrystals(1);
  EXPECT_TRUE(sites->GetCrystalFieldCoordsForHarvest().empty());
  // Only a comes back, since b is still empty.
  sites->DeRegisterHarvester(a->ID);
  EXPECT_EQ(sites->GetCrystalFieldCoordsForHarvest().size(), 1u);
}

}  // namespace
}  // namespace korvel

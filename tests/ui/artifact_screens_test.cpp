// The artifact screens as a player uses them, on a loaded planet built in code: a tap on the dome
// at its screen point opens the dome popup with its groups, tiles and badges; a press on a tile
// opens the artifact popup, whose equip button moves the artifact into the dome (or shows why it
// cannot) and brings the dome popup back; the fuse button fuses and shows the fused artifact after
// its transition; the dome menu sorts the saved list; the bought popup reveals its artifact step
// by step. Time moves through the manual clock only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/input.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"
#include "events/artifact_rules.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/ui/interface_fixture.h"
#include "ui/artifact_bought_popup.h"
#include "ui/artifact_popup.h"
#include "ui/artifact_tile.h"
#include "ui/dome_menu.h"
#include "ui/dome_popup.h"
#include "ui/switches.h"

namespace korvel {
namespace {

using A = ArtifactId;
using R = ArtifactRarity;

// Puts the first base's dome where a finger can hit it and gives the tests helpers that act
// through taps and presses. The helpers return void where they use ASSERT, which leaves only the
// helper and not the calling test, so tests check the current popup again after TapDome.
class ArtifactScreensTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01();
    dome = bases["FIRST_BASE"]->GetDomeModel();
    ASSERT_NE(dome, nullptr);
    // The dome is made tappable here: the collider gives the tap something to hit, and the
    // clickable names the building that was hit.
    dome->gameObject()->AddComponent<engine::BoxCollider>()->SetSize({6, 4, 6});
    auto* clickable = dome->gameObject()->AddComponent<ClickableBuilding>();
    clickable->buildingModel = dome;
    system->SurfaceCamera->SetMain(true);
    Step();
    // Where the camera looks, so the finger finds it.
    const engine::Transform* cam = system->SurfaceCamera->transform();
    // Sixty units straight ahead of the camera, so TapDome gets a positive depth when it projects
    // the dome to the screen. A frame runs after the move and before any tap.
    dome->transform()->SetPosition(cam->position() + cam->forward() * 60.0f);
    Step();
  }

  // Replaces the whole saved inventory, keeping the order of the entries. The bool is the seen
  // mark: false is what makes a tile show its new badge.
  void Inventory(std::vector<std::tuple<A, R, bool>> entries) {
    Savegame::GetArtifactInventory().clear();
    for (auto [id, r, seen] : entries) Savegame::AddArtifactToInventory(id, r, seen, true);
  }

  // A finger on the dome where the camera shows it.
  void TapDome() {
    engine::Camera* cam = system->SurfaceCamera.get();
    // The z of the projected point is the depth. At or below zero the dome would be behind the
    // camera and x and y would not be a usable screen point.
    const glm::vec3 at = cam->WorldToScreenPoint(dome->transform()->position());
    ASSERT_GT(at.z, 0.0f) << "the dome is in front of the camera";
    engine::Input::PushPointerDown(0, {at.x, at.y});
    // Down and up go in at the same point before a single Step, so the pair reads as a tap and not
    // as a drag.
    engine::Input::PushPointerUp(0, {at.x, at.y});
    Step();
  }

  // The Step lets whatever the press started reach the screen before the caller checks it.
  void Press(engine::GameObject* widget) {
    engine::testing::PressWidget(runtime(), widget);
    Step();
  }

  DomePopupController& DomePopup() { return *realPopups->DomePopup.get(); }
  ArtifactPopupController& ArtifactPopup() { return *realPopups->ArtifactPopup.get(); }

  // Finds the nth tile of that id and rarity, counting from 0, or nullptr when there are fewer.
  // Tests use the nullptr as "not listed".
  ArtifactInventoryItemController* Tile(A id, R r, int nth = 0) {
    for (ArtifactInventoryItemController* t : DomePopup().InventoryTiles()) {
      // The count goes down only on a match, because && stops earlier otherwise. With nth 1 the
      // first match compares 1 with 0 and leaves 0, and the second match is returned.
      if (t->artifactId == id && t->artifactRarity == r && nth-- == 0) return t;
    }
    return nullptr;
  }

  // Copies the dome's equipped artifacts into plain id and rarity pairs, so tests can compare them
  // with a literal list.
  std::vector<std::pair<A, R>> Equipped() const {
    std::vector<std::pair<A, R>> out;
    for (const auto& [id, r] : artifacts::DomeOf(dome)->Equipped) out.emplace_back(id, r);
    return out;
  }

  // A tile, then the equip button; the dome popup is back on the next frame.
  void EquipThroughTheScreens(A id, R r) {
    // Needs the dome popup open and the artifact listed there. The tile is looked up on each call,
    // since the list may have been rebuilt since the last one.
    ArtifactInventoryItemController* tile = Tile(id, r);
    ASSERT_NE(tile, nullptr) << engine::EnumName(id);
    Press(tile->gameObject());
    ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Artifact);
    Press(ArtifactPopup().EquipButton->gameObject());
    StepFrames(2);
    ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Dome);
  }

  // The last object the tutorial got under that id.
  engine::GameObject* HintTarget(const std::string& id) const {
    // The loop runs to the end without a break, so a later registration under the same id wins. An
    // id never registered gives nullptr.
    engine::GameObject* found = nullptr;
    for (const auto& [name, target] : tutorial->targets) {
      if (name == id) found = target;
    }
    return found;
  }

  BuildingModel* dome = nullptr;
};

TEST_F(ArtifactScreensTest, ADomeTapShowsTheGroupedInventoryWithBadgesAndClosingMarksItSeen) {
  // Six entries but five tiles at first, since the melter boost is left out. The three equal
  // Common ones are enough to fuse, so each of them carries the fuse badge, and the two entries
  // with false are the unseen ones.
  Inventory({{A::IronDrillerValue, R::Common, true},
             {A::IronMelterValue, R::Epic, false},
             {A::IronDrillerValue, R::Common, true},
             {A::P3BugValue, R::Special, false},
             {A::IronDrillerEfficiency, R::Epic, true},
             {A::IronDrillerValue, R::Common, true}});
  TapDome();
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Dome);
  EXPECT_EQ(DomePopup().dome.get(), dome);
  // The melter boost cannot act in a base without melters: listed only with show-all.
  EXPECT_EQ(DomePopup().GroupHeadlines(), (std::vector<std::string>{"Ore Driller", "Other"}));
  std::vector<std::string> order;
  for (auto* t : DomePopup().InventoryTiles()) {
    order.push_back(std::string(engine::EnumName(t->artifactId)) + (t->fuseBadgeShown() ? " fuse" : "") +
                    (t->newBadgeShown() ? " new" : ""));
  }
  // Copies are not stacked: each has its own tile. Within the driller group the Epic efficiency
  // comes before the Common values, although it was added after two of them.
  EXPECT_EQ(order, (std::vector<std::string>{"IronDrillerEfficiency", "IronDrillerValue fuse", "IronDrillerValue fuse",
                                             "IronDrillerValue fuse", "P3BugValue new"}));
  EXPECT_TRUE(DomePopup().EquippedTiles().empty());

  Press(DomePopup().ToggleShowAll->gameObject());
  EXPECT_EQ(DomePopup().GroupHeadlines(), (std::vector<std::string>{"Ore Driller", "Ore Melter", "Other"}));
  // Looked up after the toggle, which changes what is listed. Being listed does not yet take the
  // new badge away.
  ASSERT_NE(Tile(A::IronMelterValue, R::Epic), nullptr);
  EXPECT_TRUE(Tile(A::IronMelterValue, R::Epic)->newBadgeShown());

  engine::GameObject* close = DomePopup().transform()->Find("CloseButton")->gameObject();
  Press(close);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  // Two entries began unseen, the melter and the bug boost. Closing the popup has to mark both in
  // the save.
  for (const auto& a : Savegame::GetArtifactInventory()) EXPECT_TRUE(a->Seen);
}

TEST_F(ArtifactScreensTest, AnEmptyInventoryShowsTheEmptyHeadline) {
  Inventory({});
  TapDome();
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Dome);
  // The empty text takes the place of a group headline, so the list holds one entry and not none.
  EXPECT_EQ(DomePopup().GroupHeadlines(), (std::vector<std::string>{"- empty -"}));
  EXPECT_TRUE(DomePopup().InventoryTiles().empty());
}

TEST_F(ArtifactScreensTest, TheEquipButtonFillsTheDomeAndAFullDomeOrASecondOfAKindShowWhyNot) {
  // Five artifacts for a dome that takes three. Two share a kind at different rarities and one is
  // an oil boost, which gives one candidate for each of the two refusals.
  Inventory({{A::IronDrillerValue, R::Common, true},
             {A::IronDrillerValue, R::Epic, true},
             {A::IronDrillerEfficiency, R::Common, true},
             {A::P3BugValue, R::Common, true},
             {A::OilJackValue, R::Common, true}});
  // The clips get names so that PlayedClips can tell equips from unequips at the end.
  sounds->EquipArtifact = "EquipArtifact";
  sounds->UnequipArtifact = "UnequipArtifact";
  TapDome();
  EquipThroughTheScreens(A::IronDrillerValue, R::Common);
  EXPECT_EQ(Equipped(), (std::vector<std::pair<A, R>>{{A::IronDrillerValue, R::Common}}));
  ASSERT_EQ(DomePopup().EquippedTiles().size(), 1u);
  // Equipping also leaves an entry among the save's custom events. The pointer is tested first, as
  // the list may not exist.
  EXPECT_TRUE(Savegame::Data.CustomEvents && !Savegame::Data.CustomEvents->empty());
  EXPECT_EQ(HintTarget("ArtifactEquipButton"), ArtifactPopup().EquipButton->gameObject());

  // A second of the kind at another rarity.
  ASSERT_NE(Tile(A::IronDrillerValue, R::Epic), nullptr);
  Press(Tile(A::IronDrillerValue, R::Epic)->gameObject());
  // A kind is the artifact id regardless of rarity: Common is equipped, so Epic is refused. One
  // artifact is in the dome so far, so this cannot be a matter of room.
  EXPECT_EQ(ArtifactPopup().equipRefusal(), Refusal::KindAlreadyEquipped);
  EXPECT_EQ(ArtifactPopup().CanNotEquipText->text(), "Can only equip one artifact per kind");
  EXPECT_TRUE(ArtifactPopup().CanNotEquipText->gameObject()->activeSelf());
  EXPECT_FALSE(ArtifactPopup().EquipButton->Active());
  Press(ArtifactPopup().EquipButton->gameObject());
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Artifact) << "an inactive button takes no press";
  Press(ArtifactPopup().transform()->Find("CloseButton")->gameObject());
  StepFrames(2);
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::Dome);

  EquipThroughTheScreens(A::IronDrillerEfficiency, R::Common);
  EquipThroughTheScreens(A::P3BugValue, R::Common);
  // The driller value from before plus these two make three, which fills the dome for the refusal
  // below.
  EXPECT_EQ(Equipped().size(), 3u);
  EXPECT_EQ(DomePopup().EquippedTiles().size(), 3u);

  // The fourth, an oil boost this base lists only with show-all.
  EXPECT_EQ(Tile(A::OilJackValue, R::Common), nullptr);
  Press(DomePopup().ToggleShowAll->gameObject());
  ASSERT_NE(Tile(A::OilJackValue, R::Common), nullptr);
  Press(Tile(A::OilJackValue, R::Common)->gameObject());
  // No oil boost is equipped, so the kind rule cannot be the cause here; only the full slots can.
  EXPECT_EQ(ArtifactPopup().equipRefusal(), Refusal::DomeSlotsFull);
  EXPECT_EQ(ArtifactPopup().CanNotEquipText->text(), "Slots are full");
  Press(ArtifactPopup().EquipButton->gameObject());
  EXPECT_EQ(Equipped().size(), 3u);
  Press(ArtifactPopup().transform()->Find("CloseButton")->gameObject());
  StepFrames(2);

  // An equipped tile opens the popup on the equipped one: unequip stays possible.
  Press(DomePopup().EquippedTiles().front()->gameObject());
  EXPECT_TRUE(ArtifactPopup().isEquipped);
  EXPECT_EQ(ArtifactPopup().EquippedButtonText->text(), "Unequip");
  // The dome is still full, yet the button is active, because for an equipped artifact it takes
  // out instead of putting in.
  EXPECT_TRUE(ArtifactPopup().EquipButton->Active());
  Press(ArtifactPopup().EquipButton->gameObject());
  StepFrames(2);
  EXPECT_EQ(Equipped().size(), 2u);
  EXPECT_EQ(DomePopup().EquippedTiles().size(), 2u);
  const std::vector<std::string> clips = PlayedClips();
  // Three equips and one unequip went through. The presses on the inactive button must not have
  // added a clip.
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "EquipArtifact"), 3);
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "UnequipArtifact"), 1);
}

TEST_F(ArtifactScreensTest, TheFuseButtonFusesAndTheTransitionShowsTheFusedArtifactFromTheSave) {
  // Four of a kind where a fuse uses three: one Common stays and one Improved is added, so the
  // save holds 4 - 3 + 1 = 2.
  Inventory({{A::IronDrillerValue, R::Common, true},
             {A::IronDrillerValue, R::Common, true},
             {A::IronDrillerValue, R::Common, true},
             {A::IronDrillerValue, R::Common, true}});
  sounds->FuseArtifact = "FuseArtifact";
  TapDome();
  ASSERT_NE(Tile(A::IronDrillerValue, R::Common), nullptr);
  Press(Tile(A::IronDrillerValue, R::Common)->gameObject());
  ArtifactPopupController& popup = ArtifactPopup();
  EXPECT_EQ(popup.fuseCount(), 4);
  EXPECT_TRUE(popup.FuseButton->Active());
  EXPECT_TRUE(popup.SlotBackground2->gameObject()->activeSelf());
  Press(popup.FuseButton->gameObject());
  EXPECT_TRUE(popup.fuseTransitionRunning());
  EXPECT_FALSE(popup.FuseButton->Active());
  EXPECT_EQ(PlayedClips().back(), "FuseArtifact");
  // The save changes with the press itself, while the popup still shows the Common artifact until
  // the transition is over. The fused artifact is added at the end of the list.
  ASSERT_EQ(Savegame::GetArtifactInventory().size(), 2u);
  EXPECT_EQ(Savegame::GetArtifactInventory().back()->Rarity, R::Improved);
  // The extra tenth of a second takes the clock past the refresh, so the checks below see the
  // popup after it has run.
  StepSeconds(ArtifactPopupController::kFuseRefreshSeconds + 0.1);
  EXPECT_FALSE(popup.fuseTransitionRunning());
  EXPECT_EQ(popup.rarity, R::Improved);
  // There is one Improved artifact now, too few for another fuse, so the button stays inactive
  // even though the transition is over.
  EXPECT_EQ(popup.fuseCount(), 1) << "counted in the save after the fuse";
  EXPECT_FALSE(popup.SlotBackground1->gameObject()->activeSelf());
  EXPECT_FALSE(popup.FuseButton->Active());
  EXPECT_NE(popup.Headline->text().find("(Improved)"), std::string::npos);

  // Closing within the transition: the refresh never runs, the dome popup comes back.
  Inventory({{A::IronDrillerEfficiency, R::Common, true},
             {A::IronDrillerEfficiency, R::Common, true},
             {A::IronDrillerEfficiency, R::Common, true}});
  // The popup still shows the earlier artifact after the inventory was replaced. Going back to the
  // dome popup is what makes the new tiles available to press.
  Press(popup.transform()->Find("CloseButton")->gameObject());
  StepFrames(2);
  ASSERT_NE(Tile(A::IronDrillerEfficiency, R::Common), nullptr);
  Press(Tile(A::IronDrillerEfficiency, R::Common)->gameObject());
  Press(popup.FuseButton->gameObject());
  // Closes before any time has passed since the fuse, so the refresh is still due and has to be
  // cancelled.
  Press(popup.transform()->Find("CloseButton")->gameObject());
  EXPECT_FALSE(popup.fuseTransitionRunning());
  StepFrames(2);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Dome);
  // Gives a refresh left over by mistake the time to run; it would turn the rarity to Improved.
  StepSeconds(2);
  EXPECT_EQ(popup.rarity, R::Common) << "the cancelled refresh did not run";
  // Only the refresh of the popup is cancelled, not the fuse: the Improved artifact is in the save
  // and counts as unseen.
  ASSERT_NE(Tile(A::IronDrillerEfficiency, R::Improved), nullptr);
  EXPECT_TRUE(Tile(A::IronDrillerEfficiency, R::Improved)->newBadgeShown());
}

TEST_F(ArtifactScreensTest, TheDomeMenuSortsTheSavedListAndShowsNewBadgesOnce) {
  // Common X (5), Epic Y (2), Epic Z (9): the tiles and then the saved list read Z, Y, X.
  Inventory({{A::SulfurMinerEfficiency, R::Common, false},
             {A::MachinePartsPressEfficiency, R::Epic, true},
             {A::IronDrillerValue, R::Epic, true}});
  realMenus->OpenBuildingHudMenu(dome);
  Step();
  ASSERT_EQ(realMenus->GetActiveMenu(), MenuType::Dome);
  DomeMenuController* menu = realMenus->DomeMenu.get();
  std::vector<A> order;
  for (auto* t : menu->InventoryTiles()) order.push_back(t->artifactId);
  const std::vector<A> sorted = {A::IronDrillerValue, A::MachinePartsPressEfficiency, A::SulfurMinerEfficiency};
  EXPECT_EQ(order, sorted);
  // Read from the save and not from the tiles: opening the menu reorders the saved list itself.
  std::vector<A> saved;
  for (const auto& a : Savegame::GetArtifactInventory()) saved.push_back(a->ID);
  EXPECT_EQ(saved, sorted);
  // The last tile is the Common miner boost, the one entry added as unseen.
  EXPECT_TRUE(menu->InventoryTiles().back()->newBadgeShown());
  EXPECT_FALSE(menu->ActiveEffectParent->activeSelf()) << "no equipped artifact, no effect part";
  realMenus->CloseAll(false);
  // The menu gets half a second to close before it is opened again, so the second opening is a new
  // showing and the badge must be gone.
  StepSeconds(0.5);
  realMenus->OpenBuildingHudMenu(dome);
  Step();
  EXPECT_FALSE(menu->InventoryTiles().back()->newBadgeShown());
  EXPECT_FALSE(menu->EmptyText->activeSelf());

  // Its button brings the grouped popup of the same dome; the tutorial points there.
  EXPECT_EQ(HintTarget("DomePopupButton"), menu->DomePopupButton->gameObject());
  Press(menu->DomePopupButton->gameObject());
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::Dome);
  EXPECT_EQ(DomePopup().dome.get(), dome);
  // The popup is up right after the press, but the menu is given half a second before it has to be
  // gone.
  StepSeconds(0.5);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::None);

  // Nothing to list: the empty text instead of tiles.
  Inventory({});
  realMenus->CloseAll(false);
  StepSeconds(0.5);
  realMenus->OpenBuildingHudMenu(dome);
  Step();
  EXPECT_TRUE(menu->InventoryTiles().empty());
  EXPECT_TRUE(menu->EmptyText->activeSelf());
}

TEST_F(ArtifactScreensTest, TheBoughtPopupRevealsStepByStepAndAClosedOneRunsNoStep) {
  Savegame::InitShop(true);
  ArtifactBoughtPopupController& popup = *realPopups->ArtifactBoughtPopup.get();
  // A simple price rule with easily told results: stack 0 costs 100 and stack 1 costs 90, the
  // plain and the discounted price expected below.
  popup.excursionPrice = [](ArtifactMissionType, int stack) { return 100 - 10 * stack; };
  realPopups->ShowArtifactBoughtPopup(A::IronDrillerValue, R::Epic, engine::Color::White(), ArtifactMissionType::Medium,
                                      1);
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::ArtifactBought);
  EXPECT_EQ(popup.EffectValue1->text(), "50%") << "the Epic value";
  EXPECT_EQ(popup.BuyAgainPrice->text(), "100");
  EXPECT_EQ(popup.BuyAgainDiscountPrice->text(), "90");
  EXPECT_TRUE(popup.BuyAgainDiscoutStrikethrough->activeSelf());
  // The artifact starts hidden and appears during the reveal, so this has to be checked before any
  // time passes.
  EXPECT_FALSE(popup.ArtifactBackground->gameObject()->activeSelf());
  StepSeconds(1.0);
  EXPECT_TRUE(popup.ArtifactBackground->gameObject()->activeSelf());
  EXPECT_TRUE(popup.SparkleAnimation->gameObject()->activeSelf());
  StepSeconds(0.6);
  // At 1.6 seconds in total all five steps have run: the sparkle is off again and the artifact has
  // reached its full size.
  EXPECT_EQ(popup.revealStepsRun(), 5);
  EXPECT_FALSE(popup.SparkleAnimation->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(popup.ArtifactBackground->transform()->localScale().x, 1.0f);

  realPopups->ShowArtifactBoughtPopup(A::OilJackValue, R::Common, engine::Color::White(), ArtifactMissionType::Medium,
                                      0);
  StepSeconds(0.5);
  // The count starts over with each showing: 1 here, not 6 after the five steps of the first
  // reveal.
  EXPECT_EQ(popup.revealStepsRun(), 1) << "only the question mark so far";
  realPopups->CloseAll(false);
  // Longer than the 1.6 seconds in which the first reveal ran to its end, so any step that
  // survived the closing would show in the count.
  StepSeconds(2);
  EXPECT_EQ(popup.revealStepsRun(), 1);
}

}  // namespace
}  // namespace korvel

// Cost and price widgets colour by what the wallet holds; the top line fills its entries in unlock
// order, keeps its gems and fits its room; a destroyed widget hears nothing more.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/enum_traits.h"

#include "engine/world/screen.h"
#include "tests/ui/interface_fixture.h"

namespace korvel {
namespace {

// The tests set the wallet with Hold, then read text, colour and screen corners, either from
// widgets they build under the interface or from the HUD's own top line. SetUp loads a planet
// after the base fixture has built the interface, so each test starts from a running HUD.
class ResourceDisplaysTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01();
  }
  // Sets an absolute amount by sending the wallet the difference: with 100 held, Hold(10) changes
  // it by -90. It goes through ChangeResources, so widgets listening to the wallet hear it like a
  // change made in play.
  void Hold(ResourceType type, int64_t amount) { wallet->ChangeResources(type, amount - wallet->GetResource(type)); }
  // Builds a cost widget with one text child. The child is made before the controller is added,
  // and the controller is handed no reference to it, yet the tests read it as AmountText.
  ResourceDisplayController* Cost(ResourceType type, int64_t amount) {
    engine::GameObject* go = engine::CreateUiObject("Cost", interface_->transform());
    engine::GameObject* text = engine::CreateUiObject("Amount", go->transform());
    text->AddComponent<engine::Text>();
    auto* c = go->AddComponent<ResourceDisplayController>();
    c->SetResource(type);
    c->SetAmount(amount);
    return c;
  }
};

TEST_F(ResourceDisplaysTest, CostWidgetColoursByTheWallet) {
  // An exact match is affordable and one short is not. A cost of nothing stays affordable even
  // when the wallet is at -5, so a plain "held >= cost" comparison would fail the last row.
  const struct {
    int64_t held, cost;
    bool affordable;
  } cases[] = {{100, 100, true}, {99, 100, false}, {0, 0, true}, {-5, 0, true}};
  for (const auto& c : cases) {
    // The wallet is set before the widget exists, so the colour checked below is the one it takes
    // while being set up, not one it gets from a later change.
    Hold(ResourceType::SteelBar, c.held);
    ResourceDisplayController* w = Cost(ResourceType::SteelBar, c.cost);
    EXPECT_EQ(w->CanAfford(), c.affordable) << c.held << " for " << c.cost;
    EXPECT_EQ(w->AmountText->color(), c.affordable ? colors->NormalText : colors->WarningRed);
  }
}

TEST_F(ResourceDisplaysTest, CostWidgetFollowsTheWalletUnlessItChecksNoCosts) {
  Hold(ResourceType::SteelBar, 100);
  ResourceDisplayController* checked = Cost(ResourceType::SteelBar, 100);
  ResourceDisplayController* unchecked = Cost(ResourceType::SteelBar, 100);
  // With checking off the widget counts as affordable whatever the wallet holds, here 10 against a
  // cost of 100, and keeps the normal colour.
  unchecked->SetCheckForCosts(false);
  Hold(ResourceType::SteelBar, 10);
  EXPECT_FALSE(checked->CanAfford());
  EXPECT_TRUE(unchecked->CanAfford());
  EXPECT_EQ(unchecked->AmountText->color(), colors->NormalText);
  // The text is the cost, not the amount held, so it still reads 100 when the wallet drops to 10.
  EXPECT_EQ(checked->AmountText->text(), "100");
  const size_t before = wallet->ListenerCount();
  engine::Destroy(checked->gameObject());
  Step();
  // Counted after a Step, so that the destruction has run. Exactly one listener must go: the
  // unchecked widget is still alive and keeps its own.
  EXPECT_EQ(wallet->ListenerCount(), before - 1);
  Hold(ResourceType::SteelBar, 500);  // nothing reaches the destroyed widget
}

TEST_F(ResourceDisplaysTest, PriceRaisesOnlyChangesOfAffordability) {
  engine::GameObject* go = engine::CreateUiObject("Price", interface_->transform());
  auto* price = go->AddComponent<PriceDisplayNew>();
  // The text is assigned by hand here, unlike in the cost widget above.
  price->AmountText = engine::CreateUiObject("Amount", go->transform())->AddComponent<engine::Text>();
  Step();
  std::vector<bool> seen;
  auto sub = price->OnCanAffordStatusChanged.Subscribe([&](bool v) { seen.push_back(v); });
  Hold(ResourceType::Premium, 50);
  price->Init(50, ResourceType::Premium);
  Hold(ResourceType::Premium, 49);
  Hold(ResourceType::Premium, 10);
  Hold(ResourceType::Premium, 60);
  // 50 held for a price of 50 gives the first true and 49 gives the false. 10 is still too little
  // and adds nothing, and 60 gives the last true.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(price->AmountText->color(), colors->NormalText);
  PriceDisplayNew* free = go->AddComponent<PriceDisplayNew>();
  free->Init(0, ResourceType::Uranium);
  EXPECT_TRUE(free->canAfford()) << "a price of nothing is affordable";
}

TEST_F(ResourceDisplaysTest, TopLineTakesEntriesInUnlockOrderAndDropsTheOverflow) {
  ResourceDisplay* line = realHud->TopHUDResouceLineRef.get();
  line->OnPlanetLoaded(false);
  // Every resource, with a repeat: more than the line has entries.
  std::vector<ResourceType> unlocked{ResourceType::IronOre, ResourceType::SteelBar, ResourceType::IronOre};
  for (const auto& [value, name] : engine::EnumTraits<ResourceType>::entries) {
    // None and Premium are left out because neither takes an entry, the gems having a place of
    // their own. The two resources already at the front are skipped so that IronOre stays the only
    // repeat.
    if (value != ResourceType::None && value != ResourceType::Premium && value != ResourceType::IronOre &&
        value != ResourceType::SteelBar) {
      unlocked.push_back(value);
    }
  }
  // One item of the list is a repeat, so its size must exceed the entries by more than one to be
  // sure that at least one distinct resource finds no place.
  ASSERT_GT(unlocked.size(), line->Entries.size() + 1);
  line->AddUnlockedResources(&unlocked);
  EXPECT_EQ(line->MappedCount(), 1u + line->Entries.size()) << "gems, then one entry each";
  EXPECT_EQ(line->Entries[0]->Icon->spritePath(), "ResIcons/IronOre");
  EXPECT_EQ(line->Entries[1]->Icon->spritePath(), "ResIcons/SteelBar");
  EXPECT_EQ(line->TextOf(unlocked.back()), nullptr) << "beyond the entries";
  // A change of a resource without an entry must pass through the line's update without harm, and
  // the wallet must still take it.
  Hold(unlocked.back(), 7);
  EXPECT_EQ(wallet->GetResource(unlocked.back()), 7);
}

// The right edge of the line's last shown box, in screen pixels.
float RightEdgeOfShownBoxes(const ResourceDisplay* line) {
  // A line with no shown box reports 0, which would pass every "not beyond" check, so callers need
  // at least one box on.
  float right = 0.0f;
  for (int i = 0; i < line->transform()->childCount(); ++i) {
    const engine::GameObject* box = line->transform()->GetChild(i)->gameObject();
    if (!box->activeSelf()) continue;
    glm::vec3 corners[4];
    box->GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
    // Corners 0 and 2 lie opposite each other, and corner 2 carries the right edge.
    right = std::max(right, corners[2].x);
  }
  return right;
}

TEST_F(ResourceDisplaysTest, TopLineKeepsItsGemsAndShrinksToFitEveryShownBox) {
  ResourceDisplay* line = realHud->TopHUDResouceLineRef.get();
  system->RaiseOnBaseEnabled(bases["FIRST_BASE"], false);
  engine::Canvas::ForceUpdateCanvases();
  glm::vec3 room[4];
  // The room is measured once, before any shrinking. The scale is set on the line's own transform,
  // so corners read later would shrink with it.
  line->GetComponent<engine::RectTransform>()->GetWorldCorners(room);
  engine::Text* gems = line->TextOf(ResourceType::Premium);
  ASSERT_NE(gems, nullptr);
  EXPECT_TRUE(gems->transform()->parent()->gameObject()->activeInHierarchy()) << "no planet unlocks gems";
  EXPECT_LE(RightEdgeOfShownBoxes(line), room[2].x + 0.5f);
  EXPECT_EQ(line->transform()->localScale().x, 1.0f) << "a short line keeps its size";

  // Every box shown at once: the line shrinks evenly and ends inside its room.
  for (auto& entry : line->Entries) entry->gameObject()->SetActive(true);
  // The scale is worked out in this call and the corners are refreshed by the canvas update after
  // it, so both must run before anything is measured.
  line->UpdateAllDisplays();
  engine::Canvas::ForceUpdateCanvases();
  EXPECT_LT(line->transform()->localScale().x, 1.0f);
  EXPECT_LE(RightEdgeOfShownBoxes(line), room[2].x + 0.5f);
  // Together with the check above, the last box must end within a narrow band: for a room ending
  // at 1000, beyond 960 and at most at 1000.5.
  EXPECT_GT(RightEdgeOfShownBoxes(line), room[2].x - 40.0f) << "and uses it";
  // Fewer boxes again: back to full size.
  for (size_t i = line->MappedCount() - 1; i < line->Entries.size(); ++i)
    line->Entries[i]->gameObject()->SetActive(false);
  // MappedCount includes the gems, so one less is the index of the first entry without a resource.
  // With 3 mapped, entries 0 and 1 stay on and the rest go off.
  line->UpdateAllDisplays();
  // The scale must come back to exactly 1, which fails if each update multiplies the scale left by
  // the one before.
  EXPECT_EQ(line->transform()->localScale().x, 1.0f);
}

TEST_F(ResourceDisplaysTest, TopLineEndsLeftOfTheEnergyBoxOnEveryScreenShape) {
  ResourceDisplay* line = realHud->TopHUDResouceLineRef.get();
  system->RaiseOnBaseEnabled(bases["FIRST_BASE"], false);
  // All entries are shown, more than the planet unlocks, to make the line as wide as it can get.
  for (auto& entry : line->Entries) entry->gameObject()->SetActive(true);
  const struct { int width, height; } screens[] = {{1280, 720}, {720, 1280}, {1920, 1080}, {1080, 2400}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    engine::Screen::SetSize(screen.width, screen.height);
    // One frame lets the layout take the new screen size before the line fits itself to it, and
    // another settles the result before the corners are read.
    Step();
    line->UpdateAllDisplays();
    Step();
    glm::vec3 energy[4];
    realHud->EnergyGO->GetComponent<engine::RectTransform>()->GetWorldCorners(energy);
    EXPECT_LE(RightEdgeOfShownBoxes(line), energy[0].x) << "runs under the energy box";
  }
  // The screen size is shared by the whole program, so it is put back for the tests that follow.
  engine::Screen::SetSize(1280, 720);
}

// A screen-pixel box of a widget.
struct PixelBox {
  glm::vec2 min{0.0f}, max{0.0f};
  bool Overlaps(const PixelBox& o) const {
    // Boxes must overlap on both axes, and by more than half a pixel. Spans 0 to 100 and 99.6 to
    // 200 only touch, since 99.6 is not below 99.5.
    return min.x < o.max.x - 0.5f && o.min.x < max.x - 0.5f && min.y < o.max.y - 0.5f && o.min.y < max.y - 0.5f;
  }
};
PixelBox BoxOf(const engine::GameObject* go) {
  glm::vec3 c[4];
  go->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
  // Two opposite corners are enough for an upright box. Sorting them keeps min below max even if a
  // widget is mirrored.
  return {{std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y)}, {std::max(c[0].x, c[2].x), std::max(c[0].y, c[2].y)}};
}

// Twelve resources and the gems on every screen shape: the boxes stay inside the top bar and left
// of the energy box without overlapping, their digits keep a readable size (a narrow screen wraps
// them to more rows in a taller bar instead of shrinking them to a third), the energy box and
// Settings stay where they are, and what hangs below the bar moves down with it.
TEST_F(ResourceDisplaysTest, TopBarRowsFitEveryScreenShapeAndKeepTheDigitsReadable) {
  ResourceDisplay* line = realHud->TopHUDResouceLineRef.get();
  system->RaiseOnBaseEnabled(bases["FIRST_BASE"], false);
  engine::GameObject* bar = line->transform()->parent()->gameObject();
  const struct {
    int width, height;
    int rows;
  } screens[] = {{1280, 720, 1}, {1280, 800, 1}, {1920, 1080, 1}, {720, 1280, 3}, {1080, 2400, 3}};
  constexpr float kMinDigitPixels = 11;
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    engine::Screen::SetSize(screen.width, screen.height);
    // The fixed parts with the planet's few resources, then with twelve.
    for (size_t i = 0; i < line->Entries.size(); ++i) line->Entries[i]->gameObject()->SetActive(i < 2);
    line->UpdateAllDisplays();
    StepFrames(2);
    // Fatal, because the boxes stored next serve as the one-row baseline for this screen.
    ASSERT_EQ(line->Rows(), 1);
    const PixelBox energy = BoxOf(realHud->EnergyGO.get()), settings = BoxOf(realHud->SettingsButton.get());
    const PixelBox quests = BoxOf(realHud->QuestList.get());
    const PixelBox oneRow = BoxOf(bar);
    // Twelve entries and the gems make the 13 boxes counted below, so the line needs at least
    // twelve entries.
    for (size_t i = 0; i < line->Entries.size(); ++i) line->Entries[i]->gameObject()->SetActive(i < 12);
    line->UpdateAllDisplays();
    StepFrames(2);
    EXPECT_EQ(line->Rows(), screen.rows);
    const PixelBox barBox = BoxOf(bar);
    std::vector<PixelBox> boxes;
    std::vector<float> rowsAt;
    for (int i = 0; i < line->transform()->childCount(); ++i) {
      const engine::GameObject* go = line->transform()->GetChild(i)->gameObject();
      if (!go->activeSelf()) continue;
      const PixelBox b = BoxOf(go);
      EXPECT_GE(b.min.y, barBox.min.y - 0.5f) << "box " << i << " hangs out of the bar";
      EXPECT_LE(b.max.y, barBox.max.y + 0.5f) << "box " << i;
      EXPECT_LE(b.max.x, energy.min.x) << "box " << i << " runs under the energy box";
      for (const PixelBox& other : boxes) EXPECT_FALSE(b.Overlaps(other)) << "box " << i << " covers another";
      boxes.push_back(b);
      // Boxes whose bottoms lie less than a pixel apart share a row: bottoms at 700, 700.4 and 660
      // make two rows.
      if (std::none_of(rowsAt.begin(), rowsAt.end(), [&](float y) { return std::abs(y - b.min.y) < 1; }))
        rowsAt.push_back(b.min.y);
      // The digits' height on screen: the font size times the pixels per unit of the amount text.
      const engine::Text* amount = line->Entries.empty() ? nullptr : go->GetComponentInChildren<engine::Text>(true);
      ASSERT_NE(amount, nullptr);
      const auto* rt = amount->gameObject()->GetComponent<engine::RectTransform>();
      const PixelBox text = BoxOf(amount->gameObject());
      // A text 30 pixels high whose rect is 20 units high gives 1.5 pixels per unit, so a font
      // size of 10 shows as 15 pixels. This takes in every scale above the text.
      const float pixelsPerUnit = (text.max.y - text.min.y) / rt->rect().height;
      EXPECT_GE(amount->fontSize() * pixelsPerUnit, kMinDigitPixels) << "box " << i << " is too small to read";
    }
    EXPECT_EQ(boxes.size(), 13u);
    EXPECT_EQ(rowsAt.size(), static_cast<size_t>(screen.rows));
    // The bar grows downwards only, and only as much as its rows need; the fixed parts stay.
    EXPECT_NEAR(barBox.max.y, oneRow.max.y, 0.5f);
    // Compares two truths: the bar must reach lower when several rows are expected, and must not
    // when one row is enough.
    EXPECT_EQ(barBox.min.y<oneRow.min.y - 0.5f, screen.rows> 1);
    for (const auto& [now, before] : {std::pair{BoxOf(realHud->EnergyGO.get()), energy},
                                      std::pair{BoxOf(realHud->SettingsButton.get()), settings}}) {
      EXPECT_NEAR(now.min.x, before.min.x, 0.5f);
      EXPECT_NEAR(now.min.y, before.min.y, 0.5f);
    }
    const PixelBox questsNow = BoxOf(realHud->QuestList.get());
    EXPECT_LE(questsNow.max.y, barBox.min.y + 0.5f) << "the quest list stays below the bar";
    // The old gap plus the bar's growth. With a one-row bottom at 660, a list top at 650 and a bar
    // now ending at 600, the list top must be at 590: 660 - 590 equals 10 + 60.
    EXPECT_NEAR(oneRow.min.y - questsNow.max.y, oneRow.min.y - quests.max.y + (oneRow.min.y - barBox.min.y), 0.5f)
        << "and keeps its gap to it";
  }
  engine::Screen::SetSize(1280, 720);
}

}  // namespace
}  // namespace korvel

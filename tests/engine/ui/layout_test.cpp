// Rectangles, anchoring and layout groups, read back as world (screen) corners.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/template.h"
#include "engine/data/json.h"
#include "engine/ui/layout.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::GridLayoutGroup;
using engine::RectTransform;
using engine::TextAnchor;
using engine::VerticalLayoutGroup;

// The first of the four corners is the lower left one. Depth is dropped, as the tests compare
// places on the screen.
glm::vec2 LowerLeft(const RectTransform* rt) {
  glm::vec3 c[4];
  rt->GetWorldCorners(c);
  return {c[0].x, c[0].y};
}

class LayoutTest : public engine::testing::UiFixture {};

// Gives the expected place of the first child only; those of the later children are worked out
// from it in the loop.
struct VerticalCase {
  TextAnchor alignment;
  bool controlWidth;
  glm::vec2 firstLowerLeft;
  float firstWidth;
};

TEST_F(LayoutTest, VerticalGroupPlacesChildrenByPaddingSpacingAndAlignment) {
  // The panel covers x 300..500 and y 150..450 of the 800 x 600 screen.
  const VerticalCase cases[] = {
      {TextAnchor::UpperLeft, false, {310, 425}, 50},
      {TextAnchor::UpperCenter, false, {370, 425}, 50},
      {TextAnchor::LowerRight, false, {430, 228}, 50},
      {TextAnchor::UpperLeft, true, {310, 425}, 170},
  };
  for (const VerticalCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    RectTransform* panel = Box("Panel", {200, 300});
    auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom. Upper left puts A at x 300 + 10 = 310 and y 450 - 5 -
    // 20 = 425. Centred, the 170 left between the paddings gives 310 + (170 - 50) / 2 = 370. Lower
    // right gives x 500 - 20 - 50 = 430, and the three children with their gaps, 98 high, stand on
    // the bottom edge at 150, so A starts at 248 - 20 = 228.
    group->SetPadding({10, 20, 5, 0});
    group->SetSpacing(4);
    group->SetChildAlignment(c.alignment);
    // With both switches on, the group stretches the child over the full 170 between the paddings;
    // with both off, the child keeps its own 50.
    group->SetChildControlWidth(c.controlWidth);
    group->SetChildForceExpandWidth(c.controlWidth);
    RectTransform* a = Box("A", {50, 20}, panel->transform());
    RectTransform* b = Box("B", {60, 30}, panel->transform());
    // Tall on purpose: if it were counted, D would land 504 lower, its height plus one more gap.
    RectTransform* hidden = Box("Hidden", {10, 500}, panel->transform());
    hidden->gameObject()->SetActive(false);  // inactive children take no room
    RectTransform* d = Box("D", {70, 40}, panel->transform());
    Layout();

    EXPECT_EQ(LowerLeft(a), c.firstLowerLeft);
    EXPECT_FLOAT_EQ(a->size().x, c.firstWidth);
    // Each next child starts its height plus the spacing further down.
    EXPECT_FLOAT_EQ(LowerLeft(b).y, c.firstLowerLeft.y - 4 - 30);
    EXPECT_FLOAT_EQ(LowerLeft(d).y, c.firstLowerLeft.y - 4 - 30 - 4 - 40);
    // Takes effect at once, so the next case starts without this panel.
    engine::DestroyImmediate(panel->gameObject());
  }
}

TEST_F(LayoutTest, GridFillsRowsAndReportsItsMetrics) {
  RectTransform* parent = Box("Inventory", {300, 400});  // x 250..550, y 100..500
  auto* grid = parent->gameObject()->AddComponent<GridLayoutGroup>();
  grid->SetCellSize({50, 50});
  grid->SetSpacing({5, 5});
  grid->SetPadding({10, 10, 0, 0});
  std::vector<RectTransform*> tiles;
  // The tiny size shows that it is the grid, not the tile, that decides how large a tile gets.
  for (int i = 0; i < 7; ++i) tiles.push_back(Box("Tile", {1, 1}, parent->transform()));
  Layout();

  // 5 columns fit in 280 units: 5 x 50 + 4 x 5 = 270.
  EXPECT_EQ(grid->CellCounts(), glm::ivec2(5, 2));
  EXPECT_EQ(grid->cellSize(), glm::vec2(50, 50));
  EXPECT_EQ(grid->spacing(), glm::vec2(5, 5));
  EXPECT_EQ(grid->padding().horizontal(), 20);
  // The first cell is at x 250 + 10 = 260 and y 500 - 50 = 450, as there is no top padding. A step
  // to the next cell is 50 + 5 = 55 either way, so the second row is at 395 and its second tile at
  // 315.
  EXPECT_EQ(LowerLeft(tiles[0]), glm::vec2(260, 450));
  EXPECT_EQ(LowerLeft(tiles[4]), glm::vec2(260 + 4 * 55, 450));
  EXPECT_EQ(LowerLeft(tiles[5]), glm::vec2(260, 395)) << "the sixth tile opens the second row";
  EXPECT_EQ(LowerLeft(tiles[6]), glm::vec2(315, 395));
  EXPECT_EQ(tiles[6]->size(), glm::vec2(50, 50)) << "cells size their children";

  // A fixed count overrides what would fit by width: seven tiles in three columns need three rows,
  // and now the fourth tile opens the second one.
  grid->SetConstraint(engine::GridConstraint::FixedColumnCount);
  grid->SetConstraintCount(3);
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  EXPECT_EQ(grid->CellCounts(), glm::ivec2(3, 3));
  EXPECT_EQ(LowerLeft(tiles[3]), glm::vec2(260, 395));
}

TEST_F(LayoutTest, GridFromDataWithAZeroCountKeepsOneColumn) {
  const engine::Template shelf = engine::Template::FromJson(engine::Json::parse(R"({
    "name": "Shelf",
    "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 400]}},
                   {"type": "GridLayoutGroup", "fields": {"constraint": "FixedColumnCount",
                                                          "constraintCount": 0}}],
    "children": [{"name": "A", "components": [{"type": "RectTransform"}]},
                 {"name": "B", "components": [{"type": "RectTransform"}]}]
  })"),
                                                            "Shelf");
  engine::GameObject* go = engine::Instantiate(shelf, canvas()->transform());
  ASSERT_NE(go, nullptr);
  auto* grid = go->GetComponent<GridLayoutGroup>();
  ASSERT_NE(grid, nullptr);
  // A count of 0 from data is raised to 1, so there is a column to place children in. Two children
  // in one column then give two rows.
  EXPECT_EQ(grid->constraintCount(), 1);
  Layout();
  EXPECT_EQ(grid->CellCounts(), glm::ivec2(1, 2));
}

TEST_F(LayoutTest, SizeFitterGrowsContentToItsChildren) {
  RectTransform* content = Box("Content", {200, 10});
  auto* group = content->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->SetPadding({0, 0, 5, 7});
  group->SetSpacing(4);
  content->gameObject()->AddComponent<engine::ContentSizeFitter>()->SetVerticalFit(engine::FitMode::PreferredSize);
  Box("A", {10, 20}, content->transform());
  Box("B", {10, 30}, content->transform());
  Box("C", {10, 40}, content->transform());
  // The content starts 10 high and ends at 110: top padding 5, bottom padding 7, children of 20,
  // 30 and 40, and two gaps of 4 between the three.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
  EXPECT_FLOAT_EQ(content->size().y, 5 + 20 + 4 + 30 + 4 + 40 + 7);
}

TEST_F(LayoutTest, AnchorsKeepOffsetsWhenTheParentChangesAndOutsideMovesStay) {
  RectTransform* panel = Box("Panel", {200, 100});
  RectTransform* fill = Box("Fill", {0, 0}, panel->transform());
  // With anchors on opposite corners of the parent, the size follows from the parent and the
  // offsets: 200 - 10 - 30 = 160 wide and 100 - 20 - 40 = 40 high. The maximum offsets are
  // negative because they point inwards from the upper right corner.
  fill->SetAnchors({0, 0}, {1, 1});
  fill->SetOffsetMin({10, 20});
  fill->SetOffsetMax({-30, -40});
  Layout();
  EXPECT_EQ(fill->size(), glm::vec2(160, 40));
  EXPECT_EQ(LowerLeft(fill), glm::vec2(310, 270));

  // The panel grows about its centre to x 200..600 and y 150..450, so the lower left corner of the
  // fill moves to (210, 170).
  panel->SetSizeDelta({400, 300});
  Layout();
  EXPECT_EQ(fill->size(), glm::vec2(360, 240));
  EXPECT_EQ(LowerLeft(fill), glm::vec2(210, 170)) << "the offsets from the parent's edges are kept";

  // A move through the Transform (a tween, a script) is adopted, not undone by the next layout.
  RectTransform* badge = Box("Badge", {20, 20}, panel->transform());
  // Set behind the layout's back: the next layout has to turn it into an anchored position instead
  // of writing the old one back.
  badge->transform()->SetLocalPosition({30, 16, 0});
  Layout();
  EXPECT_EQ(badge->anchoredPosition(), glm::vec2(30, 16));
  EXPECT_EQ(badge->transform()->localPosition(), glm::vec3(30, 16, 0));
}

TEST_F(LayoutTest, ScreenPointsConvertThroughTheCanvasScale) {
  // Width and height both ask for a factor of 2, so the 0.5 weight between them doesn't change the
  // result.
  canvas()->SetReferenceResolution({400, 300}, 0.5f);  // the 800 x 600 screen scales by 2
  RectTransform* box = Box("Box", {100, 100});
  box->SetAnchoredPosition({50, 0});
  Layout();
  EXPECT_FLOAT_EQ(canvas()->scaleFactor(), 2.0f);
  EXPECT_EQ(canvas()->rectTransform()->size(), glm::vec2(400, 300));
  // An offset of 50 canvas units is 100 pixels, from 400 to 500.
  EXPECT_EQ(box->ScreenCenter(), glm::vec2(500, 300));

  glm::vec2 local;
  // The way back divides by the scale: (20, 10) pixels from the centre are (10, 5) units. The box
  // of 100 units covers 200 pixels, x 400..600 and y 200..400, so 599 is just inside and 601 just
  // outside.
  ASSERT_TRUE(box->ScreenPointToLocal({520, 310}, local));
  EXPECT_EQ(local, glm::vec2(10, 5));
  EXPECT_TRUE(box->ContainsScreenPoint({599, 399}));
  EXPECT_FALSE(box->ContainsScreenPoint({601, 300}));
}

// Every rectangle under the canvas as the screen shows it: corners and size.
std::vector<float> Snapshot(const engine::Transform* t) {
  std::vector<float> out;
  if (const RectTransform* rt = t->gameObject()->GetComponent<RectTransform>()) {
    glm::vec3 c[4];
    rt->GetWorldCorners(c);
    for (const glm::vec3& v : c) out.insert(out.end(), {v.x, v.y});
  }
  // Goes on below an object without a rectangle, which adds no numbers itself. Inactive children
  // are not skipped here.
  for (const engine::Transform* child : t->children()) {
    const std::vector<float> below = Snapshot(child);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

// The frame's layout leaves alone a canvas whose layout would come out the same; each kind of
// change below must still reach the screen by the end of the next frame, exactly as a full layout
// of the canvas places it.
TEST_F(LayoutTest, EveryChangeALayoutReadsIsLaidOutByTheNextFrame) {
  RectTransform* list = Box("List", {300, 100});
  auto* group = list->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->SetChildControlWidth(true);
  group->SetChildControlHeight(true);
  auto* fitter = list->gameObject()->AddComponent<engine::ContentSizeFitter>();
  fitter->SetVerticalFit(engine::FitMode::PreferredSize);
  RectTransform* title = Box("Title", {10, 10}, list->transform());
  auto* text = title->gameObject()->AddComponent<engine::Text>();
  text->SetText("Iron");
  RectTransform* row = Box("Row", {10, 10}, list->transform());
  auto* element = row->gameObject()->AddComponent<engine::LayoutElement>();
  element->SetPreferredHeight(30);
  RectTransform* spare = Box("Spare", {10, 10}, list->transform());
  spare->gameObject()->AddComponent<engine::LayoutElement>()->SetPreferredHeight(12);
  RectTransform* free = Box("Free", {40, 40});
  auto* picture = Box("Picture", {10, 10}, list->transform())->gameObject()->AddComponent<engine::Image>();
  const auto tall = engine::Sprite::Create(std::make_shared<engine::Texture2D>(20, 90), engine::Rect{0, 0, 20, 90});
  // Filled in by the case that adds a child and destroyed by a later one, so those two cases have
  // to stay in this order.
  engine::GameObject* late = nullptr;
  // A second canvas, whose objects are brought over.
  engine::GameObject* otherCanvas = engine::CreateUiObject("OtherCanvas");
  otherCanvas->AddComponent<engine::Canvas>();
  engine::Transform* other = otherCanvas->transform();
  // Lets the initial layout settle, so that the first case starts from a quiet canvas and not from
  // changes left over from building it.
  Step();
  Step();

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The cases run in this order on the same objects, and what one changes stays for the next. An
  // inserted or moved case can turn a later one into a change that no longer shows.
  const std::vector<Case> cases = {
      {"text", [&] { text->SetText("Iron and copper\nand steel"); }},
      {"font size", [&] { text->SetFontSize(30); }},
      {"element field", [&] { element->SetPreferredHeight(55); }},
      {"element off", [&] { element->SetEnabled(false); }},
      {"element on", [&] { element->SetEnabled(true); }},
      {"element ignores layout", [&] { element->SetIgnoreLayout(true); }},
      {"group field", [&] { group->SetReverseArrangement(true); }},
      {"group spacing", [&] { group->SetSpacing(9); }},
      {"group padding",
       [&] {
         group->SetPadding({3, 4, 5, 6});
       }},
      {"fitter field", [&] { fitter->SetHorizontalFit(engine::FitMode::PreferredSize); }},
      {"child hidden", [&] { spare->gameObject()->SetActive(false); }},
      {"child shown", [&] { spare->gameObject()->SetActive(true); }},
      {"child reordered", [&] { spare->transform()->SetAsFirstSibling(); }},
      {"child added",
       [&] {
         late = Box("Late", {10, 10}, list->transform())->gameObject();
       }},
      {"child leaves", [&] { row->transform()->SetParent(root()); }},
      {"element added", [&] { title->gameObject()->AddComponent<engine::LayoutElement>()->SetMinHeight(120); }},
      {"size",
       [&] {
         free->SetSizeDelta({80, 20});
       }},
      {"anchors",
       [&] {
         free->SetAnchors({0, 0}, {0.5f, 0.5f});
       }},
      {"outside move",
       [&] {
         free->transform()->SetLocalPosition({-50, 25, 0});
       }},
      {"sprite", [&] { picture->SetSprite(tall); }},
      {"sprite cleared", [&] { picture->SetSprite(nullptr); }},
      {"bold", [&] { text->SetBold(true); }},
      {"text measure",
       [] {
         // Replaces the measuring function for all texts, not for one widget, so no text field
         // changes here. It is static state and outlives the case; the end of the test takes it
         // back.
         engine::Text::SetMeasure(
             [](std::string_view plain, int size, bool) { return glm::vec2(plain.size() * 3.0f, size * 2.0f); });
       }},
      {"component removed",
       [&] { engine::DestroyImmediate(spare->gameObject()->GetComponent<engine::LayoutElement>()); }},
      {"child destroyed", [&] { engine::DestroyImmediate(late); }},
      {"changed while its parent is hidden",
       [&] {
         list->gameObject()->SetActive(false);
         // A frame passes while the list is hidden, both before and after the text changes. The
         // change must not be used up by these frames, but be laid out once the list is shown
         // again.
         Step();
         text->SetText("Gold");
         Step();
         list->gameObject()->SetActive(true);
       }},
      {"pivot",
       [&] {
         free->SetPivot({0, 0});
       }},
      {"anchored position",
       [&] {
         free->SetAnchoredPosition({7, 9});
       }},
      {"offsets",
       [&] {
         free->SetOffsetMax({30, 12});
       }},
      {"edge inset", [&] { free->SetInsetAndSizeFromParentEdge(engine::RectEdge::Top, 5, 60); }},
      {"moved with a rotation",
       [&] {
         // The rotation is the identity, so it is the position that has to be noticed, through a
         // setter other than the plain one.
         free->transform()->SetPositionAndRotation({90, 80, 0}, engine::QuatIdentity());
       }},
      {"moved keeping a local rotation",
       [&] {
         free->transform()->SetPositionAndLocalRotation({60, 70, 0}, engine::QuatIdentity());
       }},
      {"stretched", [&] { free->StretchToParent(); }},
      {"many changes in one frame",
       [&] {
         // Forty new rectangles, each resized straight after it is made, and then their parent as
         // well, all before the next layout.
         for (int i = 0; i < 40; ++i) Box("Many" + std::to_string(i), {4, 4}, free->transform())->SetSizeDelta({5, 5});
         free->SetSizeDelta({70, 30});
       }},
      {"graphic removed from a child",
       [&] { engine::DestroyImmediate(title->gameObject()->GetComponent<engine::Text>()); }},
      {"brought in from another canvas",
       [&] {
         RectTransform* tall = Box("Tall", {10, 10}, other->transform());
         tall->gameObject()->AddComponent<engine::LayoutElement>()->SetPreferredHeight(77);
         // The object settles on its old canvas first. After the move nothing about it has changed
         // but its parent, and still the list has to make room for it.
         Step();
         tall->transform()->SetParent(list->transform(), false);
       }},
      {"changed on another canvas and moved here in one frame",
       [&] {
         RectTransform* wide = Box("Wide", {10, 10}, other->transform());
         Step();
         // Unlike the case above, the changes come after the frame, so they are still pending on
         // the old canvas when the object leaves it. The size is the one it already had; the new
         // preferred height is what makes the difference.
         wide->SetSizeDelta({10, 10});
         wide->gameObject()->AddComponent<engine::LayoutElement>()->SetPreferredHeight(33);
         wide->transform()->SetParent(list->transform(), false);
       }},
      {"hidden under a hidden parent, then the parent shown",
       [&] {
         list->gameObject()->SetActive(false);
         Step();
         // Hidden while its parent is hidden too, with a frame in between, so the list must come
         // back with its layout worked out again.
         spare->gameObject()->SetActive(false);
         Step();
         list->gameObject()->SetActive(true);
       }},
      {"rectangle removed from a child",
       [&] { engine::DestroyImmediate(row->transform()->parent() == list->transform() ? row : spare); }},
      {"screen", [] { engine::Screen::SetSize(1024, 768); }},
      {"canvas scale", [&] { canvas()->SetScaleFactor(2.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> before = Snapshot(root());
    c.change();
    Step();
    // Takes what the frame made of the change before UpdateCanvas lays out the whole canvas; the
    // two have to agree exactly, without a tolerance.
    const std::vector<float> framed = Snapshot(root());
    canvas()->UpdateCanvas();
    EXPECT_EQ(framed, Snapshot(root())) << "a full layout places things elsewhere";
    // Guards against an empty case: a change without any effect would pass the comparison above
    // for nothing.
    EXPECT_NE(framed, before) << "the change shows";
    Step();
    EXPECT_EQ(framed, Snapshot(root())) << "a quiet frame keeps the layout";
  }
  // Screen size and text measure are static and would otherwise carry over into the tests that
  // follow.
  engine::Screen::SetSize(800, 600);
  engine::Text::SetMeasure(nullptr);
}

// Changes deep in the tree are laid out from where they can move things (the changed rectangle, or
// the group above it that arranges it), and what comes out is what a full layout gives: for a
// leaf inside a group inside a plain panel, for two changes in far branches in one frame, for a
// panel's size that its stretched children follow, and for widgets moved every frame (a group's
// child is put back where the group places it).
TEST_F(LayoutTest, ChangesDeepInTheTreeComeOutAsAFullLayoutWould) {
  RectTransform* panel = Box("Panel", {400, 300});
  RectTransform* stretched = Box("Stretched", {-20, -20}, panel->transform());
  // With stretched anchors the negative size is an inset: 400 - 20 = 380 wide and 300 - 20 = 280
  // high, and it follows the panel.
  stretched->SetAnchors({0, 0}, {1, 1});
  RectTransform* inner = Box("Inner", {200, 100}, panel->transform());
  auto* group = inner->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->SetChildControlHeight(true);
  group->SetChildControlWidth(true);
  inner->gameObject()->AddComponent<engine::ContentSizeFitter>()->SetVerticalFit(engine::FitMode::PreferredSize);
  RectTransform* cell = Box("Cell", {10, 10}, inner->transform());
  auto* label = cell->gameObject()->AddComponent<engine::Text>();
  label->SetText("Ore");
  RectTransform* second = Box("Second", {10, 10}, inner->transform());
  auto* element = second->gameObject()->AddComponent<engine::LayoutElement>();
  element->SetPreferredHeight(20);
  RectTransform* corner = Box("Corner", {30, 30}, stretched->transform());
  // Pinned to the upper right corner of a stretched parent, so a larger panel moves it from two
  // levels up. From 400 x 300 to 500 x 360 that corner goes 50 to the right and 30 up.
  corner->SetAnchors({1, 1}, {1, 1});
  // A branch apart from the panel and without a group, so its leaf can be moved freely.
  RectTransform* other = Box("Other", {50, 50});
  RectTransform* leaf = Box("Leaf", {5, 5}, other->transform());
  Step();
  Step();

  struct Case {
    const char* what;
    std::function<void()> change;
    // How many frames in a row the change is made again, one Step after each.
    int frames;
    bool shows = true;  // false where the group puts its child back
  };
  // Shared by reference between the two moving cases and raised by 3 on each call, so no frame
  // repeats a position: 3 to 12 for the leaf, then 15 to 24 for the group's child. It has to
  // outlive the list of cases that refers to it.
  float drift = 0.0f;
  const std::vector<Case> cases = {
      {"text in a group's child", [&] { label->SetText("Ore\nand more\nand more"); }, 1},
      {"element in a group's child", [&] { element->SetPreferredHeight(45); }, 1},
      {"two far branches",
       [&] {
         // Both changes are made before one Step: the frame must not stop at the first branch it
         // finds changed.
         element->SetPreferredHeight(25);
         leaf->SetSizeDelta({15, 8});
       },
       1},
      {"panel size under stretched children",
       [&] {
         panel->SetSizeDelta({500, 360});
       },
       1},
      {"corner moved inside the stretched one",
       [&] {
         corner->SetAnchoredPosition({-4, -6});
       },
       1},
      {"group's child hidden", [&] { cell->gameObject()->SetActive(false); }, 1},
      {"group's child shown", [&] { cell->gameObject()->SetActive(true); }, 1},
      {"leaf moved every frame",
       [&] {
         leaf->transform()->SetLocalPosition({drift += 3.0f, 2, 0});
       },
       4},
      {"group's child moved every frame",
       [&] {
         // The position belongs to the group, so each of the four moves is undone within its own
         // frame.
         second->transform()->SetLocalPosition({drift += 3.0f, -7, 0});
       },
       4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int f = 0; f < c.frames; ++f) {
      SCOPED_TRACE(f);
      // Taken anew for each frame, so that a repeated move has to show every time and not just
      // once.
      const std::vector<float> before = Snapshot(root());
      c.change();
      Step();
      const std::vector<float> framed = Snapshot(root());
      // Besides giving the result to compare with, this leaves the canvas fully laid out, so an
      // error in one frame doesn't carry over into the next.
      canvas()->UpdateCanvas();
      EXPECT_EQ(framed, Snapshot(root())) << "a full layout places things elsewhere";
      if (c.shows) {
        EXPECT_NE(framed, before) << "the change shows";
      } else {
        EXPECT_EQ(framed, before) << "the group keeps its child in place";
      }
    }
    // One more frame without a change, again held against a full layout: it must neither lose the
    // last result nor bring back an older one.
    Step();
    const std::vector<float> quiet = Snapshot(root());
    canvas()->UpdateCanvas();
    EXPECT_EQ(quiet, Snapshot(root())) << "a quiet frame keeps the layout";
  }
}

}  // namespace

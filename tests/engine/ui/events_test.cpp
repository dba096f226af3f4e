// Pointer routing: hit order, blocking planes, the world behind the widgets, drags, scroll views
// and input applied through the frame.
#include <gtest/gtest.h>

#include "engine/ui/input.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Button;
using engine::Canvas;
using engine::GameObject;
using engine::Input;
using engine::Key;
using engine::PointerEventData;
using engine::RectTransform;

class EventsTest : public engine::testing::UiFixture {
 protected:
  using Transform = engine::Transform;
  // A second overlay canvas with its own sorting order.
  Transform* OverlayCanvas(int order) {
    // Canvases with a higher order are hit first, so the order decides whether children of this
    // one lie over or behind the fixture's widgets.
    GameObject* go = engine::CreateUiObject("Overlay");
    go->AddComponent<Canvas>()->SetSortingOrder(order);
    return go->transform();
  }
};

// Counts presses and clicks apart, so a test can tell a full tap, which raises both, from a
// simulated click, which raises only the second.
class TapTarget final : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerClickHandler {
 public:
  void OnPointerDown(PointerEventData& e) override {
    ++downs;
    // Copied during the press so that the test can look at the hit point after the event has been
    // handled.
    lastWorld = e.pointerCurrentRaycast.worldPosition;
  }
  void OnPointerClick(PointerEventData&) override { ++clicks; }
  int downs = 0, clicks = 0;
  glm::vec3 lastWorld{0.0f};
};

// Adds up the deltas it is given, so a test can see how much of the finger's path was reported as
// well as how many moves.
class DragRecorder final : public engine::Component,
                           public engine::IBeginDragHandler,
                           public engine::IDragHandler,
                           public engine::IEndDragHandler {
 public:
  void OnBeginDrag(PointerEventData&) override { ++begins; }
  void OnDrag(PointerEventData& e) override {
    ++drags;
    total += e.delta;
  }
  void OnEndDrag(PointerEventData&) override { ++ends; }
  int begins = 0, drags = 0, ends = 0;
  glm::vec2 total{0.0f};
};

// Each round builds a button and a plane that both cover the screen centre, taps there, and checks
// the click count as well as the object the ray reports. The two must agree: the ray finds the
// button exactly when the click arrives.
TEST_F(EventsTest, TopmostGraphicTakesTheTouchAndPlanesBlockWhatLiesBehind) {
  const struct {
    int planeOrder;
    bool planeBlocks;
    bool planeIsTarget;
    bool clickExpected;
  } cases[] = {
      {1, true, true, false},  // a backdrop over the button swallows the tap
      {1, false, true, true},  // its canvas group lets hits through
      {1, true, false, true},  // an image that is no raycast target is transparent
      {-1, true, true, true},  // a plane on a lower canvas is behind the button
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planeOrder);
    Button* button = Panel("Button", {100, 50})->gameObject()->AddComponent<Button>();
    int clicks = 0;
    auto sub = button->onClick().Subscribe([&] { ++clicks; });
    Transform* overlay = OverlayCanvas(c.planeOrder);
    engine::Image* plane = Plane("DarkPlane", overlay);
    plane->SetRaycastTarget(c.planeIsTarget);
    plane->gameObject()->AddComponent<engine::CanvasGroup>()->SetBlocksRaycasts(c.planeBlocks);

    events().Tap({400, 300});
    EXPECT_EQ(clicks, c.clickExpected ? 1 : 0);
    EXPECT_EQ(events().Raycast({400, 300}).gameObject->name(), c.clickExpected ? "Button" : "DarkPlane");
    // Both objects go at once, because the next round taps the same spot and a leftover plane or
    // button could take the touch.
    engine::DestroyImmediate(button->gameObject());
    engine::DestroyImmediate(overlay->gameObject());
  }
}

TEST_F(EventsTest, LaterSiblingsAreHitBeforeEarlierOnes) {
  Panel("Back", {200, 200});
  Panel("Front", {100, 100});
  Layout();
  // The point lies inside both panels, the larger spanning x 300..500 and the smaller 350..450, so
  // only the sibling order decides which comes first.
  std::vector<engine::RaycastResult> hits = events().RaycastAll({400, 300});
  ASSERT_EQ(hits.size(), 2u);  // the canvas itself draws nothing, so takes nothing
  EXPECT_EQ(hits[0].gameObject->name(), "Front");
  EXPECT_EQ(hits[1].gameObject->name(), "Back");
}

TEST_F(EventsTest, TouchesNoWidgetTakesReachSceneColliders) {
  GameObject* camObject = GameObject::Create("Camera");
  camObject->transform()->SetPosition({0, 20, 0});
  camObject->transform()->LookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
  camObject->AddComponent<engine::Camera>()->SetMain(true);
  GameObject* bug = GameObject::Create("Bug");
  // The box is centred on the origin and 1 high, so its top is at y 0.5. The ray through the
  // screen centre goes straight down from the camera and meets it there.
  bug->AddComponent<engine::BoxCollider>()->SetSize({4, 1, 4});
  auto* target = bug->AddComponent<TapTarget>();

  events().Tap({400, 300});
  EXPECT_EQ(target->clicks, 1);
  EXPECT_NEAR(target->lastWorld.y, 0.5f, 1e-3f) << "the event carries the point where the ray met the collider";
  events().Tap({20, 20});
  EXPECT_EQ(target->downs, 1) << "a tap beside the collider reaches nothing";

  // The plane covers the place that reached the collider before. The count staying at 1 shows that
  // widgets are asked before the scene.
  Plane("CancelClickPlane", root());
  events().Tap({400, 300});
  EXPECT_EQ(target->downs, 1) << "a widget over the scene takes the touch";
}

TEST_F(EventsTest, WorldCanvasesAndFollowersAreHitWhereTheCameraShowsThem) {
  GameObject* camObject = GameObject::Create("Camera");
  camObject->transform()->SetPosition({0, 0, -10});
  camObject->AddComponent<engine::Camera>()->SetMain(true);  // looks along +Z at the origin

  // A 4 x 2 unit panel standing at the origin, its button filling the left half.
  GameObject* board = engine::CreateUiObject("Billboard");
  board->AddComponent<Canvas>()->SetRenderMode(engine::CanvasRenderMode::WorldSpace);
  // On a world canvas the size is in world units, not pixels. The 2 x 2 panel moved by -1 then
  // covers x -2..0, the left half of the board.
  board->GetComponent<RectTransform>()->SetSizeDelta({4, 2});
  engine::Image* half = Panel("Open", {2, 2}, board->transform());
  half->rectTransform()->SetAnchoredPosition({-1, 0});
  Button* open = half->gameObject()->AddComponent<Button>();
  int opened = 0;
  auto sub = open->onClick().Subscribe([&] { ++opened; });
  Layout();
  // Read after Layout, so the point is where the camera shows the panel's centre; nothing here
  // depends on the exact projection.
  const glm::vec2 left = half->rectTransform()->ScreenCenter();
  EXPECT_LT(left.x, 400.0f);
  events().Tap(left);
  EXPECT_EQ(opened, 1);
  // Mirrors the point about the middle of the 800 wide screen, which lands at the same height on
  // the bare half of the board.
  events().Tap({800 - left.x, left.y});
  EXPECT_EQ(opened, 1) << "the right half has no button";

  // A label on the overlay that stays over a world point, and leaves when the point is behind.
  engine::Image* label = Panel("RewardLabel", {40, 20});
  auto* follower = label->gameObject()->AddComponent<engine::WorldFollower>();
  follower->SetWorldPoint({0, 0, 0});
  Step();
  // The camera looks straight at the origin, so the followed point projects to the screen centre.
  EXPECT_EQ(label->rectTransform()->ScreenCenter(), glm::vec2(400, 300));
  EXPECT_EQ(events().Raycast({400, 300}).gameObject->name(), "RewardLabel");
  // At z -20 the point is behind the camera at -10 but still on its axis. A plain perspective
  // divide would put it at the screen centre again, so the follower has to test for this case
  // itself.
  follower->SetWorldPoint({0, 0, -20});
  Step();
  EXPECT_TRUE(follower->behindCamera());
  // Checks the whole list and not just the first hit, since a label hidden under another widget
  // would otherwise go unnoticed.
  for (const engine::RaycastResult& hit : events().RaycastAll({400, 300})) {
    EXPECT_NE(hit.gameObject->name(), "RewardLabel") << "a label whose point is behind the camera takes no hits";
  }
}

// The moves end 10, 20, 30 and 40 pixels from the press. A threshold of 10 is met by the first, so
// reaching it is enough. With 15 the drag begins at 20 and reports three moves, and the 10 pixels
// before it are not made up for: the total is 30. With 50 it never begins.
TEST_F(EventsTest, DragStartsPastTheThresholdAndReportsMoveDeltas) {
  const struct {
    float threshold;
    int drags;
    float total;
  } cases[] = {{10, 4, 40}, {15, 3, 30}, {50, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threshold);
    auto* rec = Panel("Handle", {100, 100})->gameObject()->AddComponent<DragRecorder>();
    events().SetPixelDragThreshold(c.threshold);
    events().Drag({400, 300}, {440, 300}, 4);  // four moves of 10 pixels
    EXPECT_EQ(rec->begins, c.drags > 0 ? 1 : 0);
    EXPECT_EQ(rec->drags, c.drags);
    EXPECT_EQ(rec->total, glm::vec2(c.total, 0));
    // An end must come only after a begin, so the threshold of 50 gives neither.
    EXPECT_EQ(rec->ends, rec->begins);
    engine::DestroyImmediate(rec->gameObject());
  }
}

class ScrollTest : public EventsTest {
 protected:
  ScrollTest() {
    // A 200 x 100 viewport (x 300..500, y 250..350) over a 400 high list anchored at its top.
    viewport = Panel("Viewport", {200, 100})->rectTransform();
    viewport->gameObject()->AddComponent<engine::RectMask2D>();
    scroll = viewport->gameObject()->AddComponent<engine::ScrollRect>();
    content = Box("Content", {0, 400}, viewport->transform());
    // Anchored along the viewport's top edge with the pivot at its own top, the list hangs down
    // from there. A width of 0 means as wide as the viewport, and a positive y moves the list up.
    // The scroll range is 400 - 100 = 300 pixels.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetAnchoredPosition({0, 0});
    scroll->SetContent(content);
    // A row at the top of the list, and one near its bottom.
    row = Panel("Row", {0, 40}, content->transform())->rectTransform();
    // The row hangs from the list's top in the same way and covers y 310..350 before any
    // scrolling.
    row->SetAnchors({0, 1}, {1, 1});
    row->SetPivot({0.5f, 1});
    row->SetAnchoredPosition({0, 0});
    rowButton = row->gameObject()->AddComponent<Button>();
    clicksSub = rowButton->onClick().Subscribe([this] { ++clicks; });
    Layout();
  }
  // Corner 1 is the top-left one, so its y is the list's upper edge on the screen: 350 when
  // unscrolled, more as the list moves up.
  float ContentTop() {
    glm::vec3 c[4];
    content->GetWorldCorners(c);
    return c[1].y;
  }
  RectTransform* viewport = nullptr;
  RectTransform* content = nullptr;
  RectTransform* row = nullptr;
  engine::ScrollRect* scroll = nullptr;
  Button* rowButton = nullptr;
  engine::Subscription clicksSub;
  int clicks = 0;
};

TEST_F(ScrollTest, NormalisedPositionRunsFromBottomToTop) {
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
  EXPECT_FLOAT_EQ(ContentTop(), 350.0f);
  // Position 0 raises the list by the full range of 300, from 350 to 650, so its lower edge meets
  // the viewport's at 250.
  scroll->SetVerticalNormalizedPosition(0.0f);
  EXPECT_FLOAT_EQ(ContentTop(), 650.0f) << "the bottom of the list sits at the bottom of the window";
  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.5f);
  scroll->SetVerticalNormalizedPosition(1.5f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f) << "clamped to the list";
  Layout();
  EXPECT_FLOAT_EQ(ContentTop(), 350.0f) << "layout keeps the scrolled place";
}

TEST_F(ScrollTest, DraggingScrollsAndCancelsTheClickOfTheRowUnderTheFinger) {
  events().Tap({400, 340});
  EXPECT_EQ(clicks, 1);
  // The press is on the row's button, so the scroll view has to take the gesture over from a
  // widget that would otherwise count a click on release.
  events().Drag({400, 340}, {400, 400}, 6);  // the finger moves 60 pixels up
  EXPECT_EQ(clicks, 1) << "a drag is no click";
  EXPECT_FLOAT_EQ(ContentTop(), 350.0f + 60.0f) << "the list follows the finger";
  // 60 of the 300 pixels are scrolled, and 1 - 60 / 300 = 0.8.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.8f, 1e-5f);

  // The row has left the window: the mask keeps it from taking hits there.
  events().Tap({400, 390});
  // After the scroll the row covers y 370..410, so the tap at 390 is on it but above the
  // viewport's top edge at 350.
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventsTest, InputQueuedBetweenFramesIsAppliedInTheNextFrame) {
  Button* button = Panel("Button", {100, 50})->gameObject()->AddComponent<Button>();
  int clicks = 0;
  auto sub = button->onClick().Subscribe([&] { ++clicks; });

  Input::PushPointerDown(0, {400, 300});
  EXPECT_EQ(Input::touchCount(), 0) << "nothing happens before the frame";
  Step();
  // An ASSERT, because GetTouch(0) on the next line needs a touch to exist.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Began);
  Input::PushPointerUp(0, {400, 300});
  Step();
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(Input::touchCount(), 1) << "a lifting finger still counts in its last frame";
  EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Ended);
  // The touch that ended is dropped one frame after it was reported as Ended.
  Step();
  EXPECT_EQ(Input::touchCount(), 0);

  Input::PushKey(Key::Escape, true);
  Step();
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  // Pressing Escape is not yet the back action; that is reported on release.
  EXPECT_FALSE(Input::backKeyReleased());
  Input::PushKey(Key::Escape, false);
  Step();
  EXPECT_TRUE(Input::backKeyReleased());
  // The release flag lasts a single frame, so a step without new input clears it.
  Step();
  EXPECT_FALSE(Input::backKeyReleased());
  EXPECT_FALSE(Input::GetKey(Key::Escape));
}

TEST_F(EventsTest, ASyntheticClickReachesTheClickHandlerAboveTheObject) {
  GameObject* building = GameObject::Create("Building");
  auto* target = building->AddComponent<TapTarget>();
  GameObject* part = GameObject::Create("Part", building->transform());
  // The part has no handler of its own, so the search climbs to its parent and returns the object
  // whose handler ran.
  EXPECT_EQ(engine::EventSystem::Click(part), building);
  EXPECT_EQ(target->clicks, 1);
  EXPECT_EQ(target->downs, 0) << "a simulated tap is a click only";
  // Switching off the parent also makes the part inactive in the hierarchy, so no handler is found
  // and the result is null.
  building->SetActive(false);
  EXPECT_EQ(engine::EventSystem::Click(part), nullptr);
}

}  // namespace

// The minimap (fog cleared per unlocked area, one marker per item, flashing, a tap that moves the
// camera), the unlock announcements in their order, and the server message whose failed claim
// keeps its gift; the connection popup that only an upload closes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "backend/network_manager.h"
#include "core/pan_zoom_camera.h"
#include "engine/ui/input.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/ui/interface_fixture.h"
#include "ui/minimap_controller.h"
#include "ui/resource_displays.h"

namespace korvel {
namespace {

// Runs the minimap, the unlock announcements, the server message and the connection popup on a
// small planet of two areas that SetUp builds. The minimap is hung under the HUD made by the base
// SetUp and handed to the system and the areas before Bind. The map tests turn a ground point into
// a screen point, press there and step frames until the camera has come to rest. The popup tests
// press the buttons themselves and read which popup is current after each press.
class PlanetScreensTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    engine::GameObject* go = engine::CreateUiObject("Minimap", realHud->transform());
    map = go->AddComponent<MinimapController>();
    system->Minimap = map;
    areas->Minimap = map;
    // The two number pairs are opposite corners in x and z. The start area covers x 20 to 285 and
    // the locked one x 520 to 700, both z 60 to 345. So 150, 200 and 610, 200 lie inside one area
    // each, while 900, 380 is on the 1000 by 400 terrain but outside both.
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 2}}, {20, 60}, {285, 345}},
                              {"BASE_01_03", 4, {}, {520, 60}, {700, 345}}});
    planet->MininmapTerrainSize = {1000, 400};
    planet->MinimapTerrainOffset = {0, 0, 0};
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    // Looking down onto the ground, as the main scene's surface camera does.
    touchCam->transform()->SetPosition({150, 45, 160});
    // From height 45, a pitch of 55 degrees meets the ground about 31 units ahead, near x 150, z
    // 191, so the view starts inside the start area.
    touchCam->transform()->SetEulerAngles({55, 0, 0});
    touchCam->RefreshZoomCache();
  }

  // A finger's press and release at a screen point, which must reach the widget.
  void TapAt(glm::vec2 point, engine::GameObject* widget) {
    engine::Canvas::ForceUpdateCanvases();
    const engine::RaycastResult hit = runtime().Get<engine::UiSystems>()->events().Raycast(point);
    bool onWidget = false;
    // Walks from the object that was hit up through its parents, so a hit on a child of the widget
    // counts as well. The step to the parent sits in the body because the root has no parent
    // transform to ask.
    for (const engine::GameObject* g = hit.gameObject; g != nullptr && !onWidget;) {
      onWidget = g == widget;
      const engine::Transform* parent = g->transform()->parent();
      g = parent != nullptr ? parent->gameObject() : nullptr;
    }
    // A failed ASSERT leaves this helper but not the calling test: no press is sent, and the test
    // goes on to its own checks.
    ASSERT_TRUE(onWidget) << widget->name() << " is not what a tap at its point reaches";
    engine::Input::PushPointerDown(0, point);
    engine::Input::PushPointerUp(0, point);
    Step();
  }

  // The screen point of a world ground point on the map.
  glm::vec2 MapPointOf(glm::vec3 world) {
    engine::Canvas::ForceUpdateCanvases();
    engine::RectTransform* rt = map->MapImage->rectTransform();
    const engine::Rect r = rt->rect();
    // The converted point is measured from the middle of the map, but local points are measured
    // from the pivot, so the rect's middle is added. With a width of 200 and a centred pivot r.x
    // is -100 and nothing is added; with the pivot on the left edge r.x is 0 and 100 is added.
    const glm::vec2 local = map->TerrainPointToMinimap(world, false) + glm::vec2(r.x + r.width / 2, r.y + r.height / 2);
    return rt->LocalToScreenPoint(local);
  }

  void StepSeconds(float seconds) {
    // Counts on 60 frames to the second and drops a part frame: 0.55 seconds gives 33 steps.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Step();
  }

  MinimapController* map = nullptr;
};

TEST_F(PlanetScreensTest, UnlockedAreasAreClearedAndALaterUnlockClearsItsAreaAndQueuesItsAnnouncement) {
  ASSERT_NE(map->FogTexture(), nullptr);
  EXPECT_EQ(map->FogAlphaAt(150, 200), 0.0f) << "the start area is open";
  EXPECT_GT(map->FogAlphaAt(610, 200), 0.0f) << "the locked area is fogged";
  EXPECT_GT(map->FogAlphaAt(900, 380), 0.0f) << "outside every area stays fogged";
  EXPECT_EQ(map->MapImage->spritePath(), "MapBackgroundImages/Planet_01");

  areas->UnlockArea(4, true);
  Step();
  EXPECT_EQ(map->FogAlphaAt(610, 200), 0.0f) << "the unlocked area is open";
  EXPECT_EQ(map->FogAlphaAt(150, 200), 0.0f) << "a later clearing keeps the earlier one clear";
  EXPECT_GT(map->FogAlphaAt(900, 380), 0.0f);
  // The unlock's announcements, first in first out: the area, then its resources, then its recipes.
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::AreaUnlock);
  EXPECT_EQ(realPopups->AreaUnlockPopup->NewAreaName->text(), "BASE_01_03");
  // What must be open after each press on a close button. The last row has no headline because
  // nothing is left to show.
  const struct {
    PopupType type;
    const char* headline;
  } kNext[] = {{PopupType::Unlocked, "New Resources unlocked!"},
               {PopupType::Unlocked, "New Factory recipes unlocked!"},
               {PopupType::None, nullptr}};
  engine::GameObject* close = realPopups->AreaUnlockPopup->transform()->Find("CloseButton")->gameObject();
  // The button to press always belongs to the popup now open: first the area popup's, then the one
  // looked up again at the end of each round. The break at the empty row comes before its null
  // headline could be compared.
  for (const auto& next : kNext) {
    engine::testing::PressWidget(runtime(), close);
    Step();
    ASSERT_EQ(realPopups->GetCurrentPopup(), next.type);
    if (next.headline == nullptr) break;
    EXPECT_EQ(realPopups->UnlockedPopup->Headline->text(), next.headline);
    close = realPopups->UnlockedPopup->transform()->Find("CloseButton")->gameObject();
  }
  Step();  // the replaced entries are gone at the end of the frame
  engine::Transform* cards = realPopups->UnlockedPopup->RecipeContentParent.get();
  EXPECT_EQ(cards->childCount(), 2) << "one display card per unlocked recipe";
  EXPECT_FALSE(realPopups->UnlockedPopup->ResourceContainer->activeSelf());
}

TEST_F(PlanetScreensTest, ATapOnTheMapMovesTheCameraToThatGroundPoint) {
  PanZoomCamera* cam = system->touchCam();
  ASSERT_NE(cam, nullptr);
  StepSeconds(1);
  // Inside the start area, where the camera may go.
  const struct { glm::vec3 world; } kTaps[] = {{{90, 0, 140}}, {{220, 0, 240}}, {{120, 0, 200}}};
  // Neighbouring targets lie at least 100 units apart in x, far more than the tolerance of 12, so
  // a camera that stayed at the last target would fail the next row.
  for (const auto& tap : kTaps) {
    TapAt(MapPointOf(tap.world), map->MapImage->gameObject());
    StepSeconds(1);
    const glm::vec3 looked = cam->ZoomPoint();
    // The focus stops a tenth of the zoom beside the point, as every focus does.
    EXPECT_NEAR(looked.x, tap.world.x, 12.0f) << tap.world.x << "," << tap.world.z;
    EXPECT_NEAR(looked.z, tap.world.z, 12.0f) << tap.world.x << "," << tap.world.z;
  }
}

TEST_F(PlanetScreensTest, AnItemKeepsOneMarkerAndItsFlashAlternatesColoursEveryHalfSecond) {
  engine::GameObject* building = engine::GameObject::Create("Marked", planet->transform());
  building->transform()->SetPosition({150, 0, 200});
  auto* item = building->AddComponent<MinimapItem>();
  item->WarningColor = engine::Color{1, 0, 0, 1};
  Step();
  ASSERT_TRUE(map->HasMarker(item));
  // Counted before and after the object is switched off and on, so a second registration that
  // added another marker would show up as 2.
  EXPECT_EQ(map->StaticIcons.size(), 1u);
  // Disabled and enabled again: it registers again but keeps its one marker.
  building->SetActive(false);
  building->SetActive(true);
  Step();
  EXPECT_EQ(map->StaticIcons.size(), 1u);
  engine::Image* marker = map->StaticIcons.front().Image.get();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->rectTransform()->anchoredPosition(), map->TerrainPointToMinimap({150, 0, 200}, false));

  item->StartFlashing();
  item->StopFlashing();  // a waiting request is not cancelled
  Step();
  ASSERT_EQ(map->FlashingIcons.size(), 1u);
  EXPECT_EQ(marker->color(), item->StandardColor) << "the normal colour for the first half second";
  // With the one step above, 34 frames or about 0.57 seconds have passed, which is inside the
  // second half second. The 30 frames that follow lead to about 1.07 seconds, inside the third,
  // where the normal colour is back.
  StepSeconds(0.55f);
  EXPECT_EQ(marker->color(), item->WarningColor);
  StepSeconds(0.5f);
  EXPECT_EQ(marker->color(), item->StandardColor);
  item->StopFlashing();
  EXPECT_TRUE(map->FlashingIcons.empty());
  // Longer than half a second, so a flash that was still running would have changed the colour by
  // now.
  StepSeconds(0.6f);
  EXPECT_EQ(marker->color(), item->StandardColor);
}

TEST_F(PlanetScreensTest, AFailedMessageClaimKeepsTheGiftAndASuccessfulOneGrantsIt) {
  NetworkManager* net = NetworkManager::Instance();
  ASSERT_NE(net, nullptr);
  ASSERT_NE(net->GetLoginResponse(), nullptr);
  ServerMessage gift{"m1", "Thanks for playing", std::vector<ResValue>{{ResourceType::Premium, 50}}};
  net->GetLoginResponse()->user->serverMessages.emplace();
  (*net->GetLoginResponse()->user->serverMessages)["m1"] = gift;
  realHud->CheckServerMessageButton();
  int claimStatus = 500;
  int claims = 0;
  // Reads claimStatus by reference, so the loop can change the answer between rounds. Other
  // requests get a plain 200 and are not counted.
  platform_.http.SetResponder([&](const engine::HttpRequest& r) -> std::optional<engine::HttpResult> {
    if (r.url.find("/claimmessage") == std::string::npos) return engine::FakeHttpClient::Finished(200, "{}");
    ++claims;
    return engine::FakeHttpClient::Finished(claimStatus, "{}");
  });
  const int64_t gems = wallet->GetResource(ResourceType::Premium);
  // The failure has to come first: a successful claim removes the message, and there would be
  // nothing left to press for in a second round. That the HUD button opens the same gift again
  // after the 500 is the proof that it was kept.
  for (const int status : {500, 200}) {
    claimStatus = status;
    engine::testing::PressWidget(runtime(), realHud->ServerMessageButton.get());
    Step();
    ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::ServerMessage) << status;
    EXPECT_EQ(realPopups->ServerMessagePopup->MessageText->text(), "Thanks for playing");
    // The gift holds one resource, so the first display is used and the second stays hidden.
    EXPECT_TRUE(realPopups->ServerMessagePopup->ResourceDisplays[0]->gameObject()->activeSelf());
    EXPECT_FALSE(realPopups->ServerMessagePopup->ResourceDisplays[1]->gameObject()->activeSelf());
    engine::testing::PressWidget(runtime(),
                                 realPopups->ServerMessagePopup->transform()->Find("CloseButton")->gameObject());
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None) << status;
  }
  EXPECT_EQ(claims, 2);
  EXPECT_EQ(wallet->GetResource(ResourceType::Premium), gems + 50) << "granted once, by the successful claim";
  EXPECT_TRUE(net->GetLoginResponse()->user->serverMessages->empty());
  EXPECT_FALSE(realHud->ServerMessageButton->activeSelf());
}

TEST_F(PlanetScreensTest, TheConnectionPopupCountsDownIgnoresBackAndItsRetryWaitsForTheNextShow) {
  // Part seconds round up, so 29.5 still reads 30. 3725 seconds are 1 hour, 2 minutes and 5
  // seconds.
  const struct {
    float seconds;
    const char* text;
  } kCounts[] = {{30, "00:00:30"}, {29.5f, "00:00:30"}, {90, "00:01:30"}, {3725, "01:02:05"}};
  NoInternetPopupController* popup = realPopups->NoInternetPopup.get();
  for (const auto& c : kCounts) {
    realPopups->HandleNoInternetPopup(true, c.seconds);
    EXPECT_EQ(popup->RetryInTimeText->text(), c.text) << c.seconds;
  }
  ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::NoInternet);
  EXPECT_EQ(popup->transform()->Find("CloseButton"), nullptr) << "nothing but an upload closes it";
  engine::Input::PushKey(engine::Key::Escape, true);
  Step();
  engine::Input::PushKey(engine::Key::Escape, false);
  Step();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::NoInternet) << "the back key leaves it open";

  KorvelStandardButton* retry = popup->TryAgainButton.get();
  engine::testing::PressWidget(runtime(), retry->gameObject());
  Step();
  EXPECT_FALSE(retry->Active()) << "no second press until the popup shows again";
  EXPECT_NEAR(popup->tryAgainIn, 30.0f, 0.1f) << "the countdown starts again at the save interval";
  // A show while the popup is already open counts as the next show: it makes the button usable
  // again.
  realPopups->HandleNoInternetPopup(true, 12);
  EXPECT_TRUE(retry->Active());
  realPopups->HandleNoInternetPopup(false, 0);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
}

}  // namespace
}  // namespace korvel

// The desktop view: a headless picture, and a real window under a display (Xvfb in CI) that
// takes a click through SDL events and writes a screenshot.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <filesystem>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/object.h"
#include "engine/core/testing.h"
#include "engine/core/time.h"
#include "engine/render/desktop_services.h"
#include "engine/render/render.h"
#include "engine/render/world_view.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"
#include "engine/world/renderer.h"
#include "engine/world/screen.h"
#include "engine/world/texture.h"
#include "engine/world/world_systems.h"

namespace {

namespace render = engine::render;
using engine::Color32;

// Size of the engine screen, the window and the written pictures alike, so a screen position can
// be used directly as a pixel position in the tests below.
constexpr int kW = 320, kH = 240;
const Color32 kSiloColour{0, 255, 0, 255};
const Color32 kButtonColour{0, 0, 255, 255};
const Color32 kBackground{26, 31, 38, 255};

// Each caller passes its own name, so the pictures of different tests do not overwrite one another
// in the shared folder.
std::string TempPng(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / ("korvel_render_" + name + ".png")).string();
}

// A camera looking straight down at a silo, and a button in the lower-left corner.
class RenderTest : public engine::testing::RuntimeFixture {
 protected:
  RenderTest() {
    engine::Screen::SetSize(kW, kH);
    engine::UiSystems::Install(runtime());
    // Gives objects named "Silo" a pure green and no label, so their pixels can be compared
    // exactly with kSiloColour. The rule goes by name: a test that wants another green object also
    // names it "Silo".
    styleRule_ = render::AddStyleRule([](const engine::GameObject& o, render::ShapeStyle& s) {
      if (o.name() != "Silo") return false;
      s.color = engine::Color(0, 1, 0, 1);
      s.label.clear();
      return true;
    });

    engine::GameObject* cam = engine::GameObject::Create("SurfaceCamera");
    cam->transform()->SetPosition({0, 30, 0});
    // The camera looks along -Y, so the usual Y up vector would be parallel to the view; +Z is
    // passed as up instead and points to the top of the picture.
    cam->transform()->LookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
    cam->AddComponent<engine::Camera>()->SetMain(true);
    engine::GameObject* silo = engine::GameObject::Create("Silo");
    // Bounds takes a centre and a full size: 6 x 2 x 6 around (0, 1, 0) spans x and z from -3 to 3
    // and y from 0 to 2, so the silo stands on the ground.
    silo->AddComponent<engine::Renderer>()->SetLocalBounds(engine::Bounds(glm::vec3(0, 1, 0), glm::vec3(6, 2, 6)));
    silo->AddComponent<engine::BoxCollider>()->SetSize({6, 2, 6});

    engine::GameObject* canvas = engine::CreateUiObject("HUD");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* buttonObject = engine::CreateUiObject("ShopButton", canvas->transform());
    engine::RectTransform* rt = buttonObject->GetComponent<engine::RectTransform>();
    // With anchors and pivot in the lower-left corner, the anchored position is the button's own
    // lower-left corner. It covers x 20..140 and y 20..80, which puts its centre at (80, 50).
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({120, 60});
    rt->SetAnchoredPosition({20, 20});
    buttonObject->AddComponent<engine::Image>()->SetColor(engine::Color(0, 0, 1, 1));
    button_ = buttonObject->AddComponent<engine::Button>();
    sub_ = button_->onClick().Subscribe([this] { ++clicks_; });
  }
  // The rule is registered with the renderer and not with this fixture, so it is taken out by its
  // handle before the next test adds its own.
  ~RenderTest() override { render::RemoveStyleRule(styleRule_); }

  // Pixels at the button, at the silo below the camera, and at empty ground.
  void ExpectPicture(const std::string& path) {
    std::shared_ptr<engine::Texture2D> png = render::LoadPng(path);
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_NE(png, nullptr) << path;
    EXPECT_EQ(png->width(), kW);
    EXPECT_EQ(png->height(), kH);
    // Rows count from the bottom, as screen positions do, so the button's centre is read at (80,
    // 50) without flipping y.
    EXPECT_EQ(png->GetPixel32(80, 50), kButtonColour);
    EXPECT_EQ(png->GetPixel32(kW / 2, kH / 2), kSiloColour);
    EXPECT_EQ(png->GetPixel32(200, 150), kBackground);
  }

  // Must stay in step with the size and position set in the constructor, and with the pixel read
  // in ExpectPicture.
  glm::vec2 ButtonCentre() const { return {80, 50}; }

  int styleRule_ = 0;
  engine::Button* button_ = nullptr;
  engine::Subscription sub_;
  int clicks_ = 0;
};

TEST_F(RenderTest, HeadlessPictureShowsTheWorldAndTheWidgets) {
  if (!render::DrawingAvailable()) GTEST_SKIP() << "built without the window libraries";
  // RenderToPng gets only a path and a size, so the test runs the frame itself before the picture
  // is taken.
  Step();
  const std::string path = TempPng("headless");
  ASSERT_TRUE(render::RenderToPng(path, kW, kH));
  ExpectPicture(path);
  std::remove(path.c_str());
}

// The view skips objects outside the ground it sees, but a tall object standing just short of the
// bottom edge's ground line still shows its roof there: the skip never drops it.
TEST_F(RenderTest, ATallObjectBelowTheBottomEdgeStillShowsItsRoof) {
  if (!render::DrawingAvailable()) GTEST_SKIP() << "built without the window libraries";
  engine::GameObject* cam = engine::GameObject::Find("SurfaceCamera");
  cam->transform()->SetPosition({0, 30, -21});
  cam->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(55.0f, 0.0f, 0.0f))));
  // The bottom edge meets the ground at z = -18.4; the pillar stands at z -20..-19, 18 high.
  engine::GameObject* pillar = engine::GameObject::Create("Silo");
  // The pillar carries the name "Silo" so that the fixture's style rule paints it the green
  // counted below.
  pillar->transform()->SetPosition({0, 0, -19.5f});
  // The ground line at -18.4 is -21 + 30 / tan 85, with the bottom edge looking 85 degrees down.
  // At roof height 18 the camera is only 12 above, so the same edge lies at -21 + 12 / tan 85 =
  // -19.95. The roof spans z -20..-19 and is therefore in view although the pillar's footprint is
  // not.
  pillar->AddComponent<engine::Renderer>()->SetLocalBounds(engine::Bounds(glm::vec3(0, 9, 0), glm::vec3(8, 18, 1)));
  engine::GameObject::Find("ShopButton")->SetActive(false);
  Step();
  const std::string path = TempPng("tall");
  ASSERT_TRUE(render::RenderToPng(path, kW, kH));
  std::shared_ptr<engine::Texture2D> png = render::LoadPng(path);
  ASSERT_NE(png, nullptr);
  int green = 0;
  // Row 1 lies just above the bottom edge, where only the roof can show. A view that skipped the
  // pillar by its footprint would leave the count at 0.
  for (int x = 0; x < kW; ++x) green += png->GetPixel32(x, 1) == kSiloColour ? 1 : 0;
  EXPECT_GT(green, 10) << "the pillar's roof along the bottom row";
  std::remove(path.c_str());
}

// Opaque faces are filled as block bands with slanted slivers: a turned box seen at a slant keeps
// its roof whole inside its edges and no colour spills past them.
TEST_F(RenderTest, ASlantedRoofIsFilledWithoutHolesOrSpill) {
  if (!render::DrawingAvailable()) GTEST_SKIP() << "built without the window libraries";
  engine::GameObject* cam = engine::GameObject::Find("SurfaceCamera");
  cam->transform()->SetPosition({0, 24, -16});
  cam->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(55.0f, 0.0f, 0.0f))));
  engine::GameObject* silo = engine::GameObject::Find("Silo");
  // The bounds of a turned box stay aligned to the axes and grow: half of a side becomes 3 * (cos
  // 27 + sin 27), about 4.04, so the drawn roof is roughly 8.1 units a side instead of 6.
  silo->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(0.0f, 27.0f, 0.0f))));
  // The blue button would count as holes wherever it lay over the roof.
  engine::GameObject::Find("ShopButton")->SetActive(false);
  Step();
  const std::string path = TempPng("slanted");
  ASSERT_TRUE(render::RenderToPng(path, kW, kH));
  std::shared_ptr<engine::Texture2D> png = render::LoadPng(path);
  ASSERT_NE(png, nullptr);
  // The roof as drawn: the turned box's bounds are its world box, so the roof is that box's top.
  const engine::Bounds b = silo->GetComponent<engine::Renderer>()->bounds();
  const engine::Camera* camera = engine::Camera::main();
  std::vector<glm::vec2> roof;
  // The corners go round the rectangle, so each one and the next share an edge. Both loops in the
  // lambda below rely on that order.
  for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
    const glm::vec3 w = b.center + glm::vec3(c.x * b.extents.x, b.extents.y, c.y * b.extents.z);
    // The projected x and y serve as pixel positions because the fixture set the screen to the
    // size of the picture; the depth in p.z is dropped.
    const glm::vec3 p = camera->WorldToScreenPoint(w);
    roof.emplace_back(p.x, p.y);
  }
  // Signed distance of a pixel centre inside the convex roof (positive inside).
  auto inside = [&](glm::vec2 q) {
    float a = 0;
    // The shoelace sum gives twice the signed area, and only its sign is used: positive when the
    // projected corners run counter-clockwise.
    for (size_t i = 0; i < roof.size(); ++i) a += roof[i].x * roof[(i + 1) % 4].y - roof[(i + 1) % 4].x * roof[i].y;
    float d = 1e9f;
    for (size_t i = 0; i < roof.size(); ++i) {
      // Turning an edge by 90 degrees to the left gives a normal that points inwards for
      // counter-clockwise corners; for clockwise ones the sign flips it. For example, a bottom
      // edge along (1, 0) gets the normal (0, 1), up into the shape.
      const glm::vec2 e = roof[(i + 1) % 4] - roof[i],
                      n = glm::normalize(glm::vec2(-e.y, e.x)) * (a > 0 ? 1.0f : -1.0f);
      // The smallest of the four edge distances decides, so the result is positive only when the
      // pixel is on the inner side of every edge.
      d = std::min(d, glm::dot(q - roof[i], n));
    }
    return d;
  };
  int roofPixels = 0, holes = 0, spill = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float d = inside({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
      const bool green = png->GetPixel32(x, y) == kSiloColour;
      // Pixels within 2 of an edge are not judged, which leaves room for rounding along the
      // outline. Further in each must be green, further out none may be.
      if (d > 2.0f) {
        ++roofPixels;
        holes += green ? 0 : 1;
      } else if (d < -2.0f && green) {
        ++spill;  // the walls are darker: pure roof colour outside the roof is a spill
      }
    }
  }
  // Guards the next check: with the roof out of view there would be no pixels to test and no holes
  // to find.
  EXPECT_GT(roofPixels, 500) << "the roof is in view";
  EXPECT_EQ(holes, 0);
  EXPECT_EQ(spill, 0);
  std::remove(path.c_str());
}

TEST_F(RenderTest, HeadlessRunnerStepsFramesAndWritesItsPicture) {
  if (!render::DrawingAvailable()) GTEST_SKIP() << "built without the window libraries";
  const std::string path = TempPng("runner");
  render::HeadlessOptions o;
  o.width = kW;
  o.height = kH;
  o.frames = 3;
  o.screenshotPath = path;
  EXPECT_EQ(render::RunHeadless(runtime(), o), render::kRunOk);
  // The fixture has not stepped before this point, so the count shows that the runner itself ran
  // the three frames.
  EXPECT_EQ(engine::Time::frameCount(), 3);
  ExpectPicture(path);
  std::remove(path.c_str());

  // The parent folder does not exist, so the picture cannot be written, and the runner has to
  // report that instead of kRunOk.
  o.screenshotPath = (std::filesystem::path(::testing::TempDir()) / "no_such_dir" / "x.png").string();
  EXPECT_EQ(render::RunHeadless(runtime(), o), render::kRunScreenshotFailed);
}

TEST_F(RenderTest, WindowTakesAClickThroughSdlEventsAndWritesAScreenshot) {
  if (!render::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
  render::Window window;
  render::WindowOptions o;
  o.width = kW;
  o.height = kH;
  o.showFrameRate = false;
  ASSERT_TRUE(window.Open(o));
  // The click and pixel positions below hold only if the window really got the width it asked for.
  ASSERT_EQ(window.width(), kW);
  Step();

  // Press and release are both injected before the pump. PumpEvents hands them to the engine's
  // input, but the widgets see them in the next Step, so a whole click fits in one frame.
  window.InjectMouseButton(ButtonCentre(), true);
  window.InjectMouseButton(ButtonCentre(), false);
  EXPECT_TRUE(window.PumpEvents(runtime()));
  EXPECT_EQ(clicks_, 0) << "input waits for the next frame";
  Step();
  EXPECT_EQ(clicks_, 1);

  window.InjectKey(engine::Key::Escape, true);
  window.InjectKey(engine::Key::Escape, false);
  window.PumpEvents(runtime());
  Step();
  // Read straight after the Step that handled the release, because the flag is gone again one
  // frame later.
  EXPECT_TRUE(engine::Input::backKeyReleased());

  const std::string path = TempPng("window");
  const std::string doubled = TempPng("window_x2");
  // The request is made before Draw and its file is read after it, so one drawn frame has to serve
  // both the plain and the doubled picture.
  render::WindowScreenshots().Capture(doubled, 2);  // what the game asks for through the platform
  ASSERT_TRUE(window.Draw(path));
  ExpectPicture(path);
  std::shared_ptr<engine::Texture2D> big = render::LoadPng(doubled);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->width(), 2 * kW);
  // At twice the size the button's centre (80, 50) moves to (160, 100).
  EXPECT_EQ(big->GetPixel32(160, 100), kButtonColour);
  std::remove(path.c_str());
  std::remove(doubled.c_str());
}

TEST_F(RenderTest, WindowRunnerDrawsTheAskedFramesAndStops) {
  if (!render::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
  const std::string path = TempPng("run_window");
  render::WindowOptions o;
  o.width = kW;
  o.height = kH;
  o.frames = 4;
  o.fixedDelta = 1.0f / 60.0f;
  o.showFrameRate = false;
  o.screenshotPath = path;
  EXPECT_EQ(render::RunWindow(runtime(), o), render::kRunOk);
  // As in the headless run, no frame was stepped beforehand, so four is the runner's own count.
  EXPECT_EQ(engine::Time::frameCount(), 4);
  ExpectPicture(path);
  std::remove(path.c_str());
}

TEST_F(RenderTest, FilledImagesShowTheirShare) {
  if (!render::DrawingAvailable()) GTEST_SKIP() << "built without the window libraries";
  using engine::FillMethod;
  namespace origin = engine::fill_origin;
  // Each case names one point that must be painted and one that must not. Left at 0.6 fills x
  // 0..0.6, so 0.3 is in and 0.8 is out; from the right it fills 0.4..1. A quarter of Radial360
  // starts at the bottom middle and takes the lower-left quadrant clockwise, or the lower-right
  // one counter-clockwise. Half of Radial90 keeps the triangle above the rising diagonal.
  const struct {
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    glm::vec2 filled, empty;  // fractions of the image
  } cases[] = {
      {FillMethod::Horizontal, origin::Left, true, 0.6f, {0.3f, 0.5f}, {0.8f, 0.5f}},
      {FillMethod::Horizontal, origin::Right, true, 0.6f, {0.8f, 0.5f}, {0.2f, 0.5f}},
      {FillMethod::Vertical, origin::Bottom, true, 0.25f, {0.5f, 0.1f}, {0.5f, 0.5f}},
      {FillMethod::Radial360, origin::RadialBottom, true, 0.25f, {0.25f, 0.25f}, {0.75f, 0.25f}},
      {FillMethod::Radial360, origin::RadialBottom, false, 0.25f, {0.75f, 0.25f}, {0.25f, 0.25f}},
      {FillMethod::Radial90, 0, true, 0.5f, {0.2f, 0.8f}, {0.8f, 0.2f}},
  };
  engine::Transform* hud = engine::GameObject::Find("HUD")->transform();
  // The button spans x 20..140 and would overlap the first two images of the grid.
  button_->gameObject()->SetActive(false);
  for (size_t i = 0; i < std::size(cases); ++i) {
    engine::GameObject* go = engine::CreateUiObject("Fill", hud);
    engine::RectTransform* rt = go->GetComponent<engine::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({60, 60});
    // Three columns 100 apart and rows 110 apart keep the 60 pixel images from touching: case 4
    // lands at (120, 130). The checking loop repeats this formula, so change both together.
    rt->SetAnchoredPosition({20.0f + static_cast<float>(i % 3) * 100.0f, 20.0f + static_cast<float>(i / 3) * 110.0f});
    auto* image = go->AddComponent<engine::Image>();
    image->SetType(engine::ImageType::Filled);
    image->SetFillMethod(cases[i].method);
    image->SetFillOrigin(cases[i].origin);
    image->SetFillClockwise(cases[i].clockwise);
    image->SetFillAmount(cases[i].amount);
  }
  Step();
  const std::string path = TempPng("fills");
  ASSERT_TRUE(render::RenderToPng(path, kW, kH));
  std::shared_ptr<engine::Texture2D> png = render::LoadPng(path);
  ASSERT_NE(png, nullptr);
  const Color32 white{255, 255, 255, 255};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    glm::vec2 at(20.0f + static_cast<float>(i % 3) * 100.0f, 20.0f + static_cast<float>(i / 3) * 110.0f);
    // For case 0 the fill covers x 20..56, the painted point is (38, 50) and the empty one (68,
    // 50).
    glm::vec2 f = at + cases[i].filled * 60.0f, e = at + cases[i].empty * 60.0f;
    EXPECT_EQ(png->GetPixel32(static_cast<int>(f.x), static_cast<int>(f.y)), white);
    // The unfilled part shows whatever lies behind the image, so the test asks only that it is not
    // white.
    EXPECT_NE(png->GetPixel32(static_cast<int>(e.x), static_cast<int>(e.y)), white);
  }
  std::remove(path.c_str());
}

// A copy number, as in " (2)" or "_12", is cut off to find the kind, while a name made only of
// digits stays whole. Colours are compared through the kind, so "Drill (7)" must match "Drill".
TEST(WorldViewTest, CopiesOfAKindShareTheirColour) {
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {{"Drill (2)", "Drill"}, {"Gem_12", "Gem"}, {"IronMelter", "IronMelter"}, {"42", "42"}};
  for (const auto& c : cases) EXPECT_EQ(render::KindOf(c.name), c.kind) << c.name;
  EXPECT_EQ(render::KindColor("Drill"), render::KindColor(render::KindOf("Drill (7)")));
  EXPECT_NE(render::KindColor("Drill"), render::KindColor("Gem"));
}

}  // namespace

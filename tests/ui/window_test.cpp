// The HUD over planet 1 drawn in a real window (under xvfb-run when no display is set): the
// picture is not blank and the HUD's regions are drawn. No pixel-exact comparison.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "engine/render/render.h"
#include "tests/ui/interface_fixture.h"

namespace korvel {
namespace {

class WindowTest : public testing::InterfaceFixture {};

// Distinct colours in a screen rectangle given from the top-left, in pixels.
size_t Colours(const engine::Texture2D& png, int x0, int top, int w, int h) {
  std::set<uint32_t> seen;
  for (int y = png.height() - top - h; y < png.height() - top; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const engine::Color32 c = png.GetPixel32(x, y);
      seen.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
  }
  return seen.size();
}

TEST_F(WindowTest, Planet1WithItsHudIsDrawnLegibly) {
  if (!engine::render::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
  LoadPlanet01();
  system->RaiseOnBaseEnabled(bases["FIRST_BASE"], false);
  wallet->ChangeResources(ResourceType::IronOre, 12500);
  StepFrames(3);

  engine::render::Window window;
  engine::render::WindowOptions o;
  o.width = 1280;
  o.height = 720;
  o.showFrameRate = false;
  ASSERT_TRUE(window.Open(o));
  Step();
  const std::string path = (std::filesystem::path(::testing::TempDir()) / "korvel_hud.png").string();
  ASSERT_TRUE(window.Draw(path));
  std::shared_ptr<engine::Texture2D> png = engine::render::LoadPng(path);
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(png->width(), 1280);
  EXPECT_GT(Colours(*png, 0, 0, 1280, 720), 8u) << "not blank";
  EXPECT_GT(Colours(*png, 0, 0, 700, 64), 3u) << "the resource line: panels, icons and amounts";
  EXPECT_GT(Colours(*png, 0, 640, 600, 80), 3u) << "the main buttons with their labels";
  EXPECT_GT(Colours(*png, 1100, 0, 180, 64), 3u) << "energy and settings";
  std::printf("screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace korvel

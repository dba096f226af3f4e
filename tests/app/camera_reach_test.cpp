// The touch camera reaches every plot of every unlocked base: on each planet, with every area
// open, the script's focus (drags through the input system, so the camera's limits hold) brings
// each plot wholly on screen, in landscape and in portrait, and a tap at the plot's screen point
// opens its buy popup. Skipped while the generated scenes are not in the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "app/korvel/script_runner.h"
#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "core/area_progress_manager.h"
#include "core/pan_zoom_camera.h"
#include "core/testing/central_fixture.h"
#include "engine/core/object_refs.h"
#include "engine/core/scene_manager.h"
#include "engine/data/random.h"
#include "engine/ui/input.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"
#include "engine/world/screen.h"
#include "engine/world/world_systems.h"
#include "progress/tutorial_manager.h"
#include "save/savegame.h"
#include "ui/popup_manager.h"

namespace korvel {
namespace {

struct Screen {
  const char* name;
  int width;
  int height;
};
constexpr Screen kScreens[] = {{"Landscape", 1280, 720}, {"Portrait", 720, 1280}};
constexpr const char* kPlanets[] = {"Planet_01", "Planet_02", "Planet_03"};
constexpr int kMaxFocusFrames = 60 * 60;

class CameraReachTest : public engine::testing::RuntimeFixture,
                        public ::testing::WithParamInterface<std::tuple<const char*, Screen>> {
 protected:
  CameraReachTest() : scoped_(platform_.services()) {
    engine::WorldSystems::Install(runtime());
    ui_ = &engine::UiSystems::Install(runtime());
  }
  void SetUp() override {
    engine::Screen::SetSize(std::get<1>(GetParam()).width, std::get<1>(GetParam()).height);
    // Wild bugs and gems walk where their generators send them, and one standing on a plot takes the
    // tap; a fixed seed makes every run meet the same world.
    engine::Random::SetRunSeed(3);
    texts_ = testing::PackedContentTexts();
    testing::ResetForFreshStart([this] { return clock().Now(); }, &texts_);
    // The backend answers everything (registration and uploads), so no offline popup covers the view.
    platform_.http.SetResponder([](const engine::HttpRequest&) {
      return std::optional<engine::HttpResult>(engine::FakeHttpClient::Finished(200, testing::ReplyForRegistration()));
    });
    pump_ = runtime().AddFrameHook(engine::FramePhase::PreUpdate, [this] { platform_.http.Pump(); });
  }
  void TearDown() override {
    testing::ResetProcessState();
    engine::Random::SetRunSeed(std::nullopt);
    engine::Screen::SetSize(1280, 720);
  }

  // Plays one focus through the script runner, frame by frame on the manual clock.
  void Focus(const std::string& path) {
    app::ScriptRunner runner({app::ScriptAction{0, "focus", path, false, {}}});
    std::string error;
    double clock = 0;
    for (int i = 0; i < kMaxFocusFrames && !runner.Done(); ++i) {
      ASSERT_TRUE(runner.Tick(ui_->events(), clock, kFrame, error)) << error;
      Step();
      clock += kFrame;
    }
    ASSERT_TRUE(runner.Done()) << "the focus on " << path << " did not end";
    StepFrames(30);  // the view settles
  }

  // Every corner of the plot's colliders projects inside the screen.
  static void ExpectWhollyOnScreen(engine::GameObject* plot) {
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    const auto colliders = plot->GetComponentsInChildren<engine::Collider>();
    ASSERT_FALSE(colliders.empty()) << plot->name() << " has nothing to tap";
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    for (const engine::Collider* c : colliders) {
      const engine::Bounds b = c->bounds();
      for (int k = 0; k < 8; ++k) {
        const glm::vec3 corner{(k & 1) ? b.max().x : b.min().x, (k & 2) ? b.max().y : b.min().y,
                               (k & 4) ? b.max().z : b.min().z};
        const glm::vec3 s = camera->WorldToScreenPoint(corner);
        EXPECT_TRUE(s.z > 0 && s.x >= 0 && s.y >= 0 && s.x <= w && s.y <= h)
            << plot->name() << " corner at " << s.x << ", " << s.y << " (depth " << s.z << ")";
      }
    }
  }

  engine::FakePlatform platform_;
  engine::ScopedPlatform scoped_;
  engine::UiSystems* ui_ = nullptr;
  ContentManager::ContentTexts texts_;
  engine::Subscription pump_;
};

TEST_P(CameraReachTest, EveryPlotOfEveryOpenBaseCanBeFocusedWhollyOnScreenAndATapThereOpensItsBuyPopup) {
  const std::string planetId = std::get<0>(GetParam());
  const std::string scenes = engine::SceneManager::ScenesRoot();
  if (!std::filesystem::exists(scenes + "/Scenes/Planet.json") ||
      !std::filesystem::exists(scenes + "/PlanetScenes/" + planetId + ".json")) {
    GTEST_SKIP() << "generated scenes not present";
  }
  ASSERT_TRUE(engine::SceneManager::LoadScene("Scenes/Planet").IsValid());
  KorvelSystem* system = KorvelSystem::Instance();
  ASSERT_NE(system, nullptr);
  system->LoadPlanet("PlanetScenes/" + planetId, false);
  for (int i = 0; i < 240 && !system->IsPlanetLoaded(); ++i) Step();
  ASSERT_TRUE(system->IsPlanetLoaded());
  // The planet opens on its first base: the middle of the view lies among that base's plots.
  {
    StepFrames(30);
    BaseController* start = system->GetCurrentPlanet()->StartBase.get();
    ASSERT_NE(start, nullptr);
    glm::vec2 lo{1e9f}, hi{-1e9f};
    for (const auto& [id, list] : start->Buildings()) {
      for (const auto& ref : list) {
        if (ref.get() == nullptr) continue;
        const glm::vec3 p = ref->transform()->position();
        lo = glm::min(lo, glm::vec2{p.x, p.z});
        hi = glm::max(hi, glm::vec2{p.x, p.z});
      }
    }
    PanZoomCamera* cam = engine::Camera::main()->GetComponent<PanZoomCamera>();
    ASSERT_NE(cam, nullptr);
    const glm::vec3 middle = cam->ZoomPoint();
    EXPECT_TRUE(middle.x >= lo.x && middle.x <= hi.x && middle.z >= lo.y && middle.z <= hi.y)
        << "the view opens at " << middle.x << ", " << middle.z << " beside " << start->BaseID << " (" << lo.x << ".."
        << hi.x << ", " << lo.y << ".." << hi.y << ")";
  }
  // A player past the planet's tutorial: no hint holds the view or the plots.
  Savegame::FinishTutorial();
  if (auto* tutorial = engine::FindObjectOfType<TutorialManager>()) tutorial->Skip();
  auto* areas = system->GetComponent<AreaProgressManager>();
  ASSERT_NE(areas, nullptr);
  for (size_t i = 0; i < areas->CamBounds.size(); ++i) areas->UnlockArea(static_cast<int>(i), false);
  StepFrames(120);
  auto* popups = dynamic_cast<PopupManager*>(system->Popups.get());
  ASSERT_NE(popups, nullptr);
  popups->CloseAll(true);
  StepFrames(30);

  int plots = 0;
  for (BaseController* base : system->GetAllBases()) {
    ASSERT_TRUE(base->isEnabled) << base->BaseID << " stays closed with every area open";
    for (const auto& [id, list] : base->Buildings()) {
      for (const auto& ref : list) {
        BuildingModel* model = ref.get() != nullptr ? ref->GetComponent<BuildingModel>() : nullptr;
        engine::GameObject* plot = model != nullptr ? model->BuildingSlot.get() : nullptr;
        if (plot == nullptr || !plot->activeInHierarchy()) continue;  // a start building: no plot
        const std::string path = engine::detail::ReferencePath(plot);
        SCOPED_TRACE(path);
        ++plots;
        Focus(path);
        if (HasFatalFailure()) return;
        ExpectWhollyOnScreen(plot);
        const glm::vec3 s = engine::Camera::main()->WorldToScreenPoint(plot->transform()->position());
        engine::Input::PushPointerDown(0, {s.x, s.y});
        engine::Input::PushPointerUp(0, {s.x, s.y});
        StepFrames(2);
        EXPECT_EQ(popups->GetCurrentPopup(), PopupType::BuyBuilding);
        // Back, as a player puts the popup (or a menu the tap opened instead) away.
        for (int k = 0; k < 2; ++k) {
          engine::Input::PushKey(engine::Key::Escape, true);
          Step();
          engine::Input::PushKey(engine::Key::Escape, false);
          StepFrames(20);
        }
        ASSERT_FALSE(popups->IsPopupShowing());
        ASSERT_EQ(system->Menus->GetActiveMenu(), MenuType::None);
      }
    }
  }
  EXPECT_GT(plots, 10);
}

INSTANTIATE_TEST_SUITE_P(Planets, CameraReachTest,
                         ::testing::Combine(::testing::ValuesIn(kPlanets), ::testing::ValuesIn(kScreens)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace korvel

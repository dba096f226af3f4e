// Drawing cost (processor time) of the desktop view with the software renderer: the default view of a fresh first
// planet against the costliest view of a fully built third planet (every building shown), found
// by sweeping the camera over the planet at the nearest and the farthest zoom. The fresh view is
// measured before and after the sweep and the two averaged. Prints both costs and their ratio; exits 1 when the built planet's worst view costs more than 1.5 times the fresh
// one's, so a change that draws off-screen or oversized shapes again shows up here.
//
//   build/release/bench_drawing_bench [FOLDER]   (FOLDER: also write both views as PNG files)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bases/building_model.h"
#include "core/registration.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"
#include "engine/render/render.h"
#include "engine/ui/image_folder.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/camera.h"
#include "engine/world/screen.h"
#include "ui/world_look.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kPitch = 55.0f;

// This thread's processor time in milliseconds: on a shared machine the wall clock also counts the
// time other programs hold the processor.
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds per drawn frame, the least of a few: what other programs add to a frame is never
// negative, so the least is the closest to the frame's own cost.
double DrawMs(int frames = 7) {
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    const double t0 = ThreadMs();
    engine::render::PaintOffscreen(kWidth, kHeight);
    ms.push_back(ThreadMs() - t0);
  }
  return *std::min_element(ms.begin(), ms.end());
}

// Puts the camera so its view ray meets the ground at (x, z) from `zoom` units away.
void Look(engine::Camera* cam, float x, float z, float zoom) {
  const glm::quat rot = glm::quat(glm::radians(glm::vec3(kPitch, 0.0f, 0.0f)));
  const glm::vec3 forward = rot * glm::vec3(0, 0, 1);
  cam->transform()->SetRotation(rot);
  cam->transform()->SetPosition(glm::vec3(x, 0, z) - forward * zoom);
}

engine::Camera* MakeCamera() {
  engine::GameObject* go = engine::GameObject::Create("BenchCamera");
  auto* cam = go->AddComponent<engine::Camera>();
  cam->SetMain(true);
  return cam;
}

// Every building of the scene shown and every base's fog cleared, as on a planet with every
// base open and every plot bought.
int ShowAllBuildings() {
  int shown = 0;
  for (int i = 0; i < 64; ++i) {
    engine::GameObject* fog = engine::GameObject::Find("FOWClouds");  // finds active objects only
    if (fog == nullptr) break;
    fog->SetActive(false);
  }
  for (korvel::BuildingModel* m : engine::FindObjectsOfType<korvel::BuildingModel>(true)) {
    if (!m->gameObject()->activeSelf()) {
      m->gameObject()->SetActive(true);
      ++shown;
    }
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetStderrEnabled(false);
  korvel::RegisterAllTypes();
  engine::Runtime runtime;
  engine::UiSystems::Install(runtime);
  engine::Screen::SetSize(kWidth, kHeight);
  engine::InstallImageFolder(engine::DataPath("images"),
                             [](const std::string& f) { return engine::render::LoadPng(f); });
  korvel::ui::InstallWorldLook();

  // A fresh first planet at its start view (the camera's start position, zoom 45).
  if (!engine::SceneManager::LoadScene("PlanetScenes/Planet_01").IsValid()) {
    std::fprintf(stderr, "planet scene not loaded\n");
    return 2;
  }
  engine::Camera* cam = MakeCamera();
  runtime.Step(1.0f / 60.0f);
  Look(cam, 150.0f, 160.0f + 45.0f / std::tan(glm::radians(kPitch)), 45.0f);
  DrawMs(3);  // warm the text and picture caches
  const double freshBefore = DrawMs(15);
  if (argc > 1) engine::render::RenderToPng(std::string(argv[1]) + "/drawing_fresh.png", kWidth, kHeight);

  // The third planet with every building, swept over its ground at both zoom limits.
  engine::SceneManager::LoadScene("PlanetScenes/Planet_03");
  cam = MakeCamera();
  const int shown = ShowAllBuildings();
  runtime.Step(1.0f / 60.0f);
  // The sweep's single frames are noisy on a busy machine: its five costliest views are measured
  // again like the reference, and the worst of those counts.
  struct View {
    float x, z, zoom;
    double ms;
  };
  std::vector<View> views;
  for (float zoom : {15.0f, 50.0f}) {
    for (float z = 0.0f; z <= 720.0f; z += 60.0f) {
      for (float x = 0.0f; x <= 640.0f; x += 60.0f) {
        Look(cam, x, z, zoom);
        DrawMs(1);
        views.push_back({x, z, zoom, DrawMs(3)});
      }
    }
  }
  std::sort(views.begin(), views.end(), [](const View& a, const View& b) { return a.ms > b.ms; });
  views.resize(std::min<size_t>(views.size(), 5));
  View worstView = views.front();
  double worst = 0.0;
  for (View& v : views) {
    Look(cam, v.x, v.z, v.zoom);
    v.ms = DrawMs(15);
    if (v.ms > worst) worst = v.ms, worstView = v;
  }
  const float worstX = worstView.x, worstZ = worstView.z, worstZoom = worstView.zoom;
  Look(cam, worstX, worstZ, worstZoom);
  // With a folder argument, the two measured views are written there as pictures.
  if (argc > 1) engine::render::RenderToPng(std::string(argv[1]) + "/drawing_worst.png", kWidth, kHeight);

  // The reference again, so a machine that got busier or quieter during the sweep moves both sides.
  engine::SceneManager::LoadScene("PlanetScenes/Planet_01");
  cam = MakeCamera();
  runtime.Step(1.0f / 60.0f);
  Look(cam, 150.0f, 160.0f + 45.0f / std::tan(glm::radians(kPitch)), 45.0f);
  DrawMs(3);
  const double freshAfter = DrawMs(15);
  const double fresh = (freshBefore + freshAfter) / 2.0;
  const double ratio = worst / std::max(fresh, 1e-6);
  std::printf("fresh Planet_01 default view: %.2f ms per frame (%.2f before the sweep, %.2f after)\n", fresh,
              freshBefore, freshAfter);
  std::printf("built Planet_03 worst view (%d buildings shown; at %.0f, %.0f, zoom %.0f): %.2f ms per frame\n", shown,
              worstX, worstZ, worstZoom, worst);
  std::printf("ratio %.2f (at most 1.50)\n", ratio);
  return ratio <= 1.5 ? 0 : 1;
}

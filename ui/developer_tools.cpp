/*
 * Reads out the camera's zoom, dresses a scene for recording and saves numbered PNG pictures. The
 * three tools do not call one another. TrailerAnimator follows the left button from press to
 * release and takes its picture numbers from a count of the files on disk. SR_RenderCamera numbers
 * from a counter in memory instead, and its requests go through one shared pending flag that
 * LateUpdate turns into a CamCapture call.
 */
#include "ui/developer_tools.h"

#include <filesystem>
#include <system_error>

#include "core/game_context.h"
#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device_extras.h"
#include "engine/platform/platform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/world/tween.h"
#include "ui/hud_controller.h"

namespace korvel {

namespace {

// One flag for the whole process, so F9 and CaptureNext meet in the same request, and several
// requests before the next LateUpdate give one picture.
bool& CapturePending() {
  static bool pending = false;
  return pending;
}

// An empty path stands for no data folder: CamCapture gives up on it, while a relative
// ScreenshotFolder then simply stays relative.
std::filesystem::path DataRootFolder() {
  engine::IDataFolder* folder = engine::GetPlatform().dataFolder;
  return folder != nullptr ? folder->Root() : std::filesystem::path();
}

}  // namespace

// ---- DebugShowCamZoom ---------------------------------------------------------------------------

void DebugShowCamZoom::Start() { cam_ = GetComponent<PanZoomCamera>(); }

void DebugShowCamZoom::Update() {
  const PanZoomCamera* cam = cam_.get();
  // Without a camera the fields keep their last values, 0 at first.
  if (cam == nullptr) return;
  CamZoom = cam->CamZoom();
  Max = cam->CamZoomMax();
  Min = cam->CamZoomMin();
}

void DebugShowCamZoom::describe(engine::Fields& f) { f("CamZoom", CamZoom)("Min", Min)("Max", Max); }

// ---- TrailerAnimator ----------------------------------------------------------------------------

void TrailerAnimator::Start() {
  if (HUDController* hud = HUDController::Instance()) {
    // The text is made fully transparent, not switched off, so its object stays active.
    if (engine::Text* fps = hud->FPSText.get()) fps->SetColor(engine::Color{0, 0, 0, 0});
  }
  StartRoutine(HideQuestListLater());
}

engine::Routine TrailerAnimator::HideQuestListLater() {
  co_await engine::Seconds{3.0f};
  // The HUD is looked up after the 3 second wait, so one that appears or is replaced meanwhile is
  // the one whose list gets hidden.
  if (HUDController* hud = HUDController::Instance()) {
    if (engine::GameObject* list = hud->QuestList.get()) list->SetActive(false);
  }
}

void TrailerAnimator::Update() {
  // The press frame itself is not counted: downFrames_ is set to 0 below and grows by one on each
  // later frame the button is held. Pressed on frame 100 and held through frame 120, it reaches
  // 20, which still counts as a click; 21 does not.
  if (engine::Input::GetMouseButton(0) && !engine::Input::GetMouseButtonDown(0)) ++downFrames_;
  if (engine::Input::GetMouseButtonDown(0)) {
    mouseIsDown_ = true;
    downFrames_ = 0;
  }
  if (engine::Input::GetMouseButtonUp(0)) {
    // Drags and shift-clicks leave no marker.
    if (downFrames_ <= kMaxClickFrames && !engine::Input::GetKey(engine::Key::LeftShift))
      SpawnImage(engine::Input::mousePosition());
    engine::Log::Info("Mouse up, frames: " + std::to_string(downFrames_));
    mouseIsDown_ = false;
  }
  if (engine::Input::GetKeyDown(engine::Key::S)) {
    const std::string path = NextScreenshotPath();
    std::error_code ec;
    // A failure only fills ec and does not throw, so the capture is asked for regardless.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (engine::IScreenshots* shots = engine::GetPlatform().screenshots) shots->Capture(path, 2);
  }
}

std::string TrailerAnimator::NextScreenshotPath() const {
  std::filesystem::path folder(ScreenshotFolder);
  if (folder.is_relative()) folder = DataRootFolder() / folder;
  // A folder that does not exist yet sets ec, the loop is skipped and the name is 1.png. With 4
  // files in the folder, subfolders included, it is 5.png.
  size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) ++n;
  }
  return (folder / (std::to_string(n + 1) + ".png")).string();
}

void TrailerAnimator::SpawnImage(glm::vec2 screenPosition) {
  KorvelSystem* system = KorvelSystem::Instance();
  engine::Component* popups = system != nullptr ? system->Popups.component() : nullptr;
  if (popups == nullptr) return;
  engine::GameObject* marker = engine::CreateUiObject("TapMarker", popups->transform());
  engine::RectTransform* rt = engine::GetRectTransform(marker);
  rt->SetSizeDelta({50, 59});
  auto* image = marker->AddComponent<engine::Image>();
  image->SetSprite(std::string_view(OnClickSprite));
  // Otherwise the marker could catch the pointer and block the interface beneath it.
  image->SetRaycastTarget(false);
  // The parent's local point under the pointer; the marker is anchored at the parent's pivot.
  glm::vec2 local{0.0f};
  if (const engine::RectTransform* parent = engine::GetRectTransform(popups->gameObject())) {
    parent->ScreenPointToLocal({screenPosition.x, screenPosition.y - 25}, local);
    // With the anchors on the parent's pivot, a local point serves unchanged as the anchored
    // position: (0, 0) means the pivot in both.
    const glm::vec2 pivot = parent->pivot();
    rt->SetAnchors(pivot, pivot);
  }
  rt->SetAnchoredPosition(local);
  // Fade, growth and removal share fadeDuration, so the marker goes when it has become
  // transparent. With the defaults it scales to 4 within 0.5 s.
  engine::Tween::Alpha(image, 0.0f, fadeDuration);
  engine::Tween::Scale(marker->transform(), glm::vec3(scaleTo), fadeDuration);
  engine::Destroy(marker, fadeDuration);
}

void TrailerAnimator::describe(engine::Fields& f) {
  f("OnClickSprite", OnClickSprite)("fadeDuration", fadeDuration)("scaleTo", scaleTo)("ScreenshotFolder",
                                                                                      ScreenshotFolder);
}

// ---- SR_RenderCamera ----------------------------------------------------------------------------

int& SR_RenderCamera::FileCounter() {
  static int counter = 0;
  return counter;
}

void SR_RenderCamera::CaptureNext() { CapturePending() = true; }

std::string SR_RenderCamera::CamCapture() {
  engine::IScreenshots* shots = engine::GetPlatform().screenshots;
  const std::filesystem::path root = DataRootFolder();
  if (shots == nullptr || root.empty()) return {};
  const std::filesystem::path folder = root / "CamShots";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string path = (folder / (std::to_string(FileCounter()) + ".png")).string();
  shots->Capture(path, kSuperSize);
  engine::Log::Milestone("Cam View saved at " + path);
  // Raised only after the capture request, so a call that returned early above uses up no number.
  ++FileCounter();
  return path;
}

void SR_RenderCamera::LateUpdate() {
  if (engine::Input::GetKeyDown(engine::Key::F9)) CapturePending() = true;
  if (!CapturePending()) return;
  // Cleared before the capture, so one request gives one attempt even if CamCapture returns
  // without a picture. With several of these components in a scene, the first to run takes the
  // request.
  CapturePending() = false;
  CamCapture();
}

}  // namespace korvel

// Developer tools placed in a scene while tuning the camera, recording trailers or taking pictures:
//
// DebugShowCamZoom copies the touch camera's zoom and its limits into fields every frame.
// TrailerAnimator hides HUD clutter, marks each short click with a fading marker and, on S, saves
// a screenshot at twice the screen size into its folder, numbered after the files already there.
// SR_RenderCamera, on F9 (or CaptureNext), writes a high-resolution picture of the frame as PNG
// into the data folder's "CamShots/", numbered from 0 in each run (an old file is overwritten).
// Pictures go through the platform's screenshot service, so the tools know no window or file
// format themselves.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace korvel {

class PanZoomCamera;

class DebugShowCamZoom : public engine::Component {
 public:
  float CamZoom = 0, Min = 0, Max = 0;
  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<PanZoomCamera> cam_;
};

class TrailerAnimator : public engine::Component {
 public:
  static constexpr int kMaxClickFrames = 20;

  std::string OnClickSprite = "UI/Badge";
  float fadeDuration = 0.5f;
  float scaleTo = 4.0f;
  // The configured screenshot folder (under the data folder when relative).
  std::string ScreenshotFolder = "TrailerShots";

  void SpawnImage(glm::vec2 screenPosition);
  int downFrames() const { return downFrames_; }
  // The path the next S press writes.
  std::string NextScreenshotPath() const;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Routine HideQuestListLater();
  bool mouseIsDown_ = false;
  int downFrames_ = 0;
};

class SR_RenderCamera : public engine::Component {
 public:
  static constexpr int kSuperSize = 2;

  // Asks for one picture after this frame's updates, with or without a tool in the scene.
  static void CaptureNext();
  // Writes one picture now (through the platform) and returns its path; "" without a data folder
  // or screenshot service.
  static std::string CamCapture();
  // The number of the next picture of this run.
  static int& FileCounter();

 protected:
  void LateUpdate() override;
};

}  // namespace korvel

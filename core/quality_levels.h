// QualityLevels: the graphics quality of the save's QualitySettings, detected once from the
// frame times of a short performance test and applied to what the engine can switch. One role of
// KorvelSystem, which owns it and forwards its names here.
#pragma once

#include <functional>

#include "engine/core/routine.h"

namespace korvel {

class KorvelSystem;

class QualityLevels {
 public:
  // What ApplyQualitySettings last set; the engine has no post-processing or shadow switches, so
  // the window and tests read them here.
  struct Applied {
    int targetFrameRate = 60;
    bool bloomEffectEnabled = false;
    bool bloom = false;
    bool shadows = true;
    float renderScale = 1.0f;
    int applyCount = 0;
  };

  explicit QualityLevels(KorvelSystem& system) : system_(system) {}

  // Applies the stored levels, or detects them first when the save has none yet.
  void CheckQualityAutoDetection();
  // After `delay` seconds, the mean unscaled frame time of 100 frames sets the save's AutoLevel.
  void DoPerformanceTest(std::function<void(float)> callback, float delay);
  void ApplyQualitySettings();
  const Applied& applied() const { return applied_; }
  // The player picked a level in the settings: a detection still running afterwards only stores
  // its recommendation and leaves the player's level as it is.
  void PlayerChoseLevel() { playerChose_ = true; }

 private:
  engine::Routine PerformanceTestRoutine(std::function<void(float)> callback, float delay);
  engine::Routine ApplyResolutionDelayed(float resolution);
  void OnQualityDetected(float mean);

  KorvelSystem& system_;
  Applied applied_;
  bool playerChose_ = false;
};

}  // namespace korvel

/*
 * Chooses graphics settings from measured frame times and applies them. A save with a detected
 * level goes straight to ApplyQualitySettings; otherwise a coroutine samples frames, stores the
 * level and hands over to OnQualityDetected, which fills in the single settings and applies them.
 * The render scale follows slightly later through a second coroutine.
 */
#include "core/quality_levels.h"

#include <memory>
#include <string>

#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/enum_traits.h"
#include "save/savegame.h"

namespace korvel {

namespace {
constexpr int kPerformanceSamples = 100;
constexpr float kQualityTestDelay = 15.0f;
constexpr float kResolutionDelay = 0.2f;
}  // namespace

void QualityLevels::CheckQualityAutoDetection() {
  if (!Savegame::Data.Quality) Savegame::Data.Quality = std::make_shared<Savegame::QualitySettings>();
  if (Savegame::Data.Quality->AutoLevel != Savegame::QualitySettingsGraphicsLevel::Undetected) {
    ApplyQualitySettings();
    return;
  }
  engine::Log::Info("Auto detecting quality level....");
  DoPerformanceTest([this](float mean) { OnQualityDetected(mean); }, kQualityTestDelay);
}

void QualityLevels::DoPerformanceTest(std::function<void(float)> callback, float delay) {
  system_.StartRoutine(PerformanceTestRoutine(std::move(callback), delay));
}

engine::Routine QualityLevels::PerformanceTestRoutine(std::function<void(float)> callback, float delay) {
  co_await engine::Seconds{delay};
  double sum = 0;  // summed in double so a steady frame time gives exactly its own mean
  for (int i = 0; i < kPerformanceSamples; ++i) {
    co_await engine::EndOfFrame{};
    sum += engine::Time::unscaledDeltaTime();
    // Moves on to another frame, so no frame is sampled twice.
    co_await engine::NextFrame{};
  }
  const float mean = static_cast<float>(sum / kPerformanceSamples);
  // Checked again because DoPerformanceTest can be called without CheckQualityAutoDetection.
  if (!Savegame::Data.Quality) Savegame::Data.Quality = std::make_shared<Savegame::QualitySettings>();
  auto& q = *Savegame::Data.Quality;
  // The limits are seconds per frame: 0.0167 (60 fps) gives High, 0.025 (40 fps) Balanced and 0.04
  // (25 fps) Low.
  q.AutoLevel = mean <= 0.0175f ? Savegame::QualitySettingsGraphicsLevel::High
                : mean <= 0.03f ? Savegame::QualitySettingsGraphicsLevel::Balanced
                                : Savegame::QualitySettingsGraphicsLevel::Low;
  // The level must be stored before this call, since OnQualityDetected ignores the mean and reads
  // AutoLevel.
  if (callback) callback(mean);
}

void QualityLevels::OnQualityDetected(float) {
  if (!Savegame::Data.Quality) return;
  auto& q = *Savegame::Data.Quality;
  engine::Log::Info("Done.Result: " + std::string(engine::EnumName(q.AutoLevel)));
  if (playerChose_) return;
  // Starts from everything on at scale 0.8; the cases below only take away. Low, for example,
  // loses 60 fps and shadows but keeps bloom and FXAA.
  q.Bloom = q.FpsSixty = q.FXAA = q.PostProcessing = q.Shadows = true;
  q.Resolution = 0.8f;
  switch (q.AutoLevel) {
    case Savegame::QualitySettingsGraphicsLevel::High:
      q.QualityLevel = 2;
      break;
    case Savegame::QualitySettingsGraphicsLevel::Balanced:
      q.FpsSixty = false;
      q.Resolution = 0.7f;
      q.QualityLevel = 1;
      break;
    default:
      q.FpsSixty = false;
      q.Resolution = 0.6f;
      q.Shadows = false;
      q.QualityLevel = 0;
      break;
  }
  ApplyQualitySettings();
}

void QualityLevels::ApplyQualitySettings() {
  if (!Savegame::Data.Quality) return;
  const auto& q = *Savegame::Data.Quality;
  applied_.targetFrameRate = q.FpsSixty ? 60 : 30;
  // Either setting keeps the effect on: post-processing without bloom gives bloomEffectEnabled
  // true and bloom false.
  applied_.bloomEffectEnabled = q.PostProcessing || q.Bloom;
  applied_.bloom = q.Bloom;
  applied_.shadows = q.Shadows;
  ++applied_.applyCount;
  system_.StartRoutine(ApplyResolutionDelayed(q.Resolution));
}

// The scale is passed by value, so a later change to the save does not alter an apply already
// waiting.
engine::Routine QualityLevels::ApplyResolutionDelayed(float resolution) {
  co_await engine::Seconds{kResolutionDelay};
  applied_.renderScale = resolution;
}

}  // namespace korvel

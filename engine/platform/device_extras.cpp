/*
 * Checks vibration patterns and stores vibration, URL and screenshot requests in lists, in call
 * order, for the owner to read.
 */
#include "engine/platform/device_extras.h"

#include "engine/core/log.h"

namespace engine {

bool IsValidVibrationPattern(const VibrationPattern& p) {
  if (p.timingsMs.empty() || p.timingsMs.size() != p.amplitudes.size()) return false;
  for (int64_t t : p.timingsMs) {
    if (t < 0) return false;
  }
  for (int a : p.amplitudes) {
    if (a < 0 || a > 255) return false;
  }
  // With three steps, -1 to 2 is accepted. The cast keeps the comparison signed; against an
  // unsigned size, -1 would become a huge number.
  return p.repeatIndex >= -1 && p.repeatIndex < static_cast<int>(p.timingsMs.size());
}

bool RecordingVibration::Vibrate(const VibrationPattern& pattern) {
  if (!IsValidVibrationPattern(pattern)) {
    Log::Warn("Vibration pattern refused: lengths or values out of range");
    return false;
  }
  played.push_back(pattern);
  return true;
}

void RecordingUrlOpener::OpenUrl(std::string_view url) {
  Log::Info("Open URL requested: " + std::string(url));
  opened.emplace_back(url);
}

void RecordingScreenshots::Capture(std::string_view path, int superSize) {
  // A factor below 1 is stored as 1.
  requests.push_back({std::string(path), superSize < 1 ? 1 : superSize});
}

}  // namespace engine

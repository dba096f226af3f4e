#pragma once
// Small device services: vibration, clipboard, opening a URL and screenshots. The
// local versions record what was asked (and keep the clipboard text); the window can
// hand clipboard, URL and screenshot on to the desktop.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct VibrationPattern {
  std::vector<int64_t> timingsMs;  // step durations
  std::vector<int> amplitudes;     // one per step, 0 to 255
  int repeatIndex = -1;            // -1 plays once; otherwise the step to loop back to
};

class IVibration {
 public:
  virtual ~IVibration() = default;
  virtual bool hasVibrator() const = 0;
  // False (and nothing played) when the lists differ in length, are empty, or hold a
  // negative duration, an amplitude outside 0 to 255 or a repeat index out of range.
  virtual bool Vibrate(const VibrationPattern& pattern) = 0;
  virtual void Cancel() = 0;
};

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual void SetText(std::string_view text) = 0;
  virtual std::string GetText() const = 0;
};

class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  // Opens an address (web, mailto:, market:) with the system's handler.
  virtual void OpenUrl(std::string_view url) = 0;
};

class IScreenshots {
 public:
  virtual ~IScreenshots() = default;
  // Captures the next drawn frame as a PNG, at superSize times the screen resolution.
  virtual void Capture(std::string_view path, int superSize = 1) = 0;
};

bool IsValidVibrationPattern(const VibrationPattern& pattern);

class RecordingVibration final : public IVibration {
 public:
  bool hasVibrator() const override { return true; }
  bool Vibrate(const VibrationPattern& pattern) override;
  void Cancel() override { ++cancels; }
  std::vector<VibrationPattern> played;
  int cancels = 0;
};

class LocalClipboard final : public IClipboard {
 public:
  void SetText(std::string_view text) override { text_ = std::string(text); }
  std::string GetText() const override { return text_; }

 private:
  std::string text_;
};

class RecordingUrlOpener final : public IUrlOpener {
 public:
  void OpenUrl(std::string_view url) override;
  std::vector<std::string> opened;
};

class RecordingScreenshots final : public IScreenshots {
 public:
  struct Request {
    std::string path;
    int superSize = 1;
  };
  void Capture(std::string_view path, int superSize = 1) override;
  std::vector<Request> requests;
};

}  // namespace engine

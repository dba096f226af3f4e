#pragma once
// What the game may know about the device and the build it runs in.

#include <cstdint>
#include <string>

namespace engine {

// Set by the app from its configuration and flags.
struct AppIdentity {
  std::string version = "0.0.0";
  std::string identifier = "com.korvel.game";  // the store's application id
  bool debugBuild = false;
  bool storeBuild = true;
};

struct DeviceInfo {
  std::string deviceModel;      // e.g. the machine's product name
  std::string operatingSystem;  // e.g. "Linux 6.1.0 x86_64"
  std::string systemLanguage;   // English name: "English", "German", ... or "Unknown"
  AppIdentity app;
  int processorCount = 0;
  int processorFrequencyMHz = 0;
  int graphicsMemoryMB = 0;  // 0 until a renderer reports it
  int systemMemoryMB = 0;
  int screenWidth = 0;  // 0 while no window is open
  int screenHeight = 0;
  int screenRefreshRate = 0;
};

// "1920 x 1080 @ 60Hz".
std::string ScreenResolutionText(const DeviceInfo& info);

struct MemoryFigures {
  uint64_t reservedBytes = 0;   // taken from the system by the allocator
  uint64_t allocatedBytes = 0;  // handed out to the program
};

class IDeviceInfo {
 public:
  virtual ~IDeviceInfo() = default;
  virtual const DeviceInfo& info() const = 0;
  virtual MemoryFigures Memory() const = 0;
  // The window reports its screen and renderer once they are known.
  virtual void SetScreen(int width, int height, int refreshRate) = 0;
  virtual void SetGraphicsMemoryMB(int megabytes) = 0;
};

// Reads the machine (/proc, /sys, the locale environment) once at construction.
class LocalDeviceInfo final : public IDeviceInfo {
 public:
  explicit LocalDeviceInfo(AppIdentity app = {});
  const DeviceInfo& info() const override { return info_; }
  MemoryFigures Memory() const override;
  void SetScreen(int width, int height, int refreshRate) override;
  void SetGraphicsMemoryMB(int megabytes) override { info_.graphicsMemoryMB = megabytes; }

 private:
  DeviceInfo info_;
};

// Fake for tests: everything as the test sets it.
class FakeDeviceInfo final : public IDeviceInfo {
 public:
  DeviceInfo values;
  MemoryFigures memory;
  const DeviceInfo& info() const override { return values; }
  MemoryFigures Memory() const override { return memory; }
  void SetScreen(int width, int height, int refreshRate) override {
    values.screenWidth = width;
    values.screenHeight = height;
    values.screenRefreshRate = refreshRate;
  }
  void SetGraphicsMemoryMB(int megabytes) override { values.graphicsMemoryMB = megabytes; }
};

// The English language name for a POSIX locale text such as "de_DE.UTF-8";
// "Unknown" for "C", "POSIX", "" and languages not in the table.
std::string LanguageNameFromLocale(std::string_view locale);

}  // namespace engine

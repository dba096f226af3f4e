/*
 * Fills a DeviceInfo from system files, uname, sysconf and the locale environment when
 * LocalDeviceInfo is constructed. Sources that cannot be read leave a fallback such as 0, "PC" or
 * "Unknown", so construction goes on without them. Screen values arrive later through SetScreen,
 * while Memory asks the allocator afresh on each call.
 */
#include "engine/platform/device_info.h"

#include "engine/platform/atomic_file.h"

#include <malloc.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

namespace engine {

namespace {

// Gives "" for an unreadable file, which callers treat as no value. Without a newline, find
// returns npos and the whole text is taken.
std::string FirstLine(const std::filesystem::path& p) {
  auto text = ReadWholeFile(p);
  if (!text) return {};
  std::string line = text->substr(0, text->find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

int CpuMHz() {
  // cpufreq gives kHz; without it, the first "cpu MHz" of /proc/cpuinfo.
  std::string khz = FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  // 3600000 kHz becomes 3600 MHz; text that does not start with a number gives 0.
  if (!khz.empty()) return std::atoi(khz.c_str()) / 1000;
  auto info = ReadWholeFile("/proc/cpuinfo");
  if (!info) return 0;
  std::istringstream in(*info);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("cpu MHz", 0) == 0) {
      auto colon = line.find(':');
      // atof skips the blanks after the colon and the cast drops the fraction, so "cpu MHz :
      // 2400.123" gives 2400.
      if (colon != std::string::npos) return static_cast<int>(std::atof(line.c_str() + colon + 1));
    }
  }
  return 0;
}

}  // namespace

std::string ScreenResolutionText(const DeviceInfo& info) {
  return std::to_string(info.screenWidth) + " x " + std::to_string(info.screenHeight) + " @ " +
         std::to_string(info.screenRefreshRate) + "Hz";
}

std::string LanguageNameFromLocale(std::string_view locale) {
  // "de_DE.UTF-8" splits into code "de" and region "DE". "C.UTF-8" gives code "C", which is not in
  // the table and ends as "Unknown".
  std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  std::string_view region;
  if (auto u = locale.find('_'); u != std::string_view::npos) region = locale.substr(u + 1, 2);
  // Chinese is settled before the table because its name depends on the region; a bare "zh" counts
  // as simplified.
  if (code == "zh")
    return (region == "TW" || region == "HK" || region == "MO") ? "ChineseTraditional" : "ChineseSimplified";
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},        {"be", "Belarusian"},    {"bg", "Bulgarian"},
      {"ca", "Catalan"},   {"cs", "Czech"},      {"da", "Danish"},        {"nl", "Dutch"},         {"en", "English"},
      {"et", "Estonian"},  {"fo", "Faroese"},    {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},
      {"el", "Greek"},     {"he", "Hebrew"},     {"hu", "Hungarian"},     {"is", "Icelandic"},     {"id", "Indonesian"},
      {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},        {"lv", "Latvian"},       {"lt", "Lithuanian"},
      {"nb", "Norwegian"}, {"nn", "Norwegian"},  {"no", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"},
      {"ro", "Romanian"},  {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sk", "Slovak"},
      {"sl", "Slovenian"}, {"es", "Spanish"},    {"sv", "Swedish"},       {"th", "Thai"},          {"tr", "Turkish"},
      {"uk", "Ukrainian"}, {"vi", "Vietnamese"},
  };
  for (const auto& [c, name] : kNames) {
    if (c == code) return std::string(name);
  }
  return "Unknown";
}

LocalDeviceInfo::LocalDeviceInfo(AppIdentity app) {
  info_.app = std::move(app);
  info_.deviceModel = FirstLine("/sys/devices/virtual/dmi/id/product_name");
  utsname u{};
  if (uname(&u) == 0) {
    info_.operatingSystem = std::string(u.sysname) + " " + u.release + " " + u.machine;
    // The machine type stands in only when the product name could not be read, giving for example
    // "x86_64 PC".
    if (info_.deviceModel.empty()) info_.deviceModel = std::string(u.machine) + " PC";
  }
  if (info_.deviceModel.empty()) info_.deviceModel = "PC";
  // The message locale decides the language, as with gettext.
  const char* locale = nullptr;
  // The order is the POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. Empty
  // variables are passed over as if unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  info_.systemLanguage = LanguageNameFromLocale(locale ? locale : "");
  // hardware_concurrency() may return 0 when the count is unknown, so at least 1 is reported.
  info_.processorCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  info_.processorFrequencyMHz = CpuMHz();
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  // sysconf returns -1 on failure; the memory size then stays 0.
  if (pages > 0 && pageSize > 0) {
    // The product is formed in 64 bits before dividing, since the byte count can exceed 32 bits:
    // 4194304 pages of 4096 bytes give 16384 MB.
    info_.systemMemoryMB = static_cast<int>(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 1048576u);
  }
}

MemoryFigures LocalDeviceInfo::Memory() const {
  // hblkhd counts blocks mapped separately with mmap, outside arena and uordblks, so it is added
  // to both sums. With arena 8 MB, uordblks 5 MB and hblkhd 4 MB, 12 MB are reserved and 9 MB
  // allocated.
  struct mallinfo2 mi = mallinfo2();
  MemoryFigures m;
  m.reservedBytes = mi.arena + mi.hblkhd;
  m.allocatedBytes = mi.uordblks + mi.hblkhd;
  return m;
}

void LocalDeviceInfo::SetScreen(int width, int height, int refreshRate) {
  info_.screenWidth = width;
  info_.screenHeight = height;
  info_.screenRefreshRate = refreshRate;
}

}  // namespace engine

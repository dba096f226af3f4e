// Configuration of the boot scene that belongs to the build rather than to the scene: the
// privacy-policy address and the rewarded-video network's application key. The app sets them from
// its settings file; the defaults below are the build's.
#pragma once

#include <string>

namespace korvel {

struct BootSettings {
  std::string privacyPolicyUrl = "https://korvel.example/privacy";
  // 8 hexadecimal digits issued by the ad network; it names the app, it grants nothing.
  std::string adAppKey = "1f2e3d4c";
};

BootSettings& CurrentBootSettings();

}  // namespace korvel

#pragma once
// Platform services served by the desktop while the window is open: the system clipboard, opening
// addresses with the desktop's handler, and screenshots of the next drawn frame. The app puts them
// into its Platform in place of the local recording versions when it opens the window.

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/device_extras.h"

namespace engine::render {

class DesktopClipboard final : public IClipboard {
 public:
  void SetText(std::string_view text) override;
  std::string GetText() const override;
};

class DesktopUrlOpener final : public IUrlOpener {
 public:
  void OpenUrl(std::string_view url) override;
};

// Requests wait for the window's next frame; superSize > 1 draws that frame again at the larger
// size. Without a window nothing is written.
class WindowScreenshots final : public IScreenshots {
 public:
  void Capture(std::string_view path, int superSize = 1) override;

  struct Request {
    std::string path;
    int superSize = 1;
  };
  // Taken by the window after it drew a frame.
  static std::vector<Request> TakePending();
};

}  // namespace engine::render

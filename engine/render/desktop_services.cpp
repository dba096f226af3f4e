/*
 * Gathers screenshot requests until the window collects them, and hands clipboard text and
 * addresses on to SDL. Requests sit in one list for the whole process, so asking and collecting
 * need no shared object. Failures to set text or open an address are logged; a build without SDL
 * gets empty clipboard and address calls.
 */
#include "engine/render/desktop_services.h"

#include <algorithm>

#include "engine/core/log.h"

#ifdef KORVEL_HAVE_SDL
#include <SDL2/SDL.h>
#endif

namespace engine::render {

namespace {
std::vector<WindowScreenshots::Request>& Pending() {
  static std::vector<WindowScreenshots::Request> pending;
  return pending;
}
}  // namespace

void WindowScreenshots::Capture(std::string_view path, int superSize) {
  if (path.empty()) return;
  Pending().push_back(Request{std::string(path), std::clamp(superSize, 1, 8)});
}

std::vector<WindowScreenshots::Request> WindowScreenshots::TakePending() {
  std::vector<Request> out;
  // Swapping leaves the shared list empty, so a request is handed out once.
  out.swap(Pending());
  return out;
}

#ifdef KORVEL_HAVE_SDL

void DesktopClipboard::SetText(std::string_view text) {
  if (SDL_SetClipboardText(std::string(text).c_str()) != 0) Log::Warn(std::string("clipboard: ") + SDL_GetError());
}

std::string DesktopClipboard::GetText() const {
  char* t = SDL_GetClipboardText();
  std::string out = t ? t : "";
  SDL_free(t);
  return out;
}

void DesktopUrlOpener::OpenUrl(std::string_view url) {
  if (SDL_OpenURL(std::string(url).c_str()) != 0)
    Log::Warn(std::string("opening an address failed: ") + SDL_GetError());
}

#else

void DesktopClipboard::SetText(std::string_view) {}
std::string DesktopClipboard::GetText() const { return {}; }
void DesktopUrlOpener::OpenUrl(std::string_view) {}

#endif

}  // namespace engine::render

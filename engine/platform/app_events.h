#pragma once
// Application life-cycle notifications. The window or the headless runner feeds them
// in (Notify*, RequestQuit); game code subscribes. Main thread only.

#include "engine/core/event.h"

#include <functional>
#include <memory>

namespace engine {

class ApplicationEvents {
 public:
  ApplicationEvents();
  ~ApplicationEvents();
  ApplicationEvents(const ApplicationEvents&) = delete;
  ApplicationEvents& operator=(const ApplicationEvents&) = delete;

  Event<bool> OnPause;         // true: the app went to the background
  Event<bool> OnFocusChanged;  // true: focus regained, false: lost
  Event<> OnLowMemory;
  Event<> OnQuitting;  // raised once, when a quit request was allowed

  // Asked on every quit request, in subscription order; any false refuses the quit.
  [[nodiscard]] Subscription AddQuitRequestHandler(std::function<bool()> handler);

  void NotifyPause(bool paused);
  void NotifyFocus(bool focused);
  void NotifyLowMemory();
  // The user closes the window, or the game asks to quit. Every handler is asked;
  // when none refuses, the app is marked quitting and OnQuitting raised. Returns
  // whether the quit goes ahead. Requests after that return true and do nothing.
  bool RequestQuit();

  bool paused() const { return paused_; }
  bool focused() const { return focused_; }
  // The runner ends its frame loop once this is true.
  bool quitting() const { return quitting_; }

 private:
  struct QuitHandlers;
  std::shared_ptr<QuitHandlers> quitHandlers_;
  bool paused_ = false;
  bool focused_ = true;
  bool quitting_ = false;
};

}  // namespace engine

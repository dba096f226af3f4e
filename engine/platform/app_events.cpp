/*
 * Pause, focus and memory notices are passed straight to their events, while quitting is a vote
 * among registered handlers. Once a vote passes, the quitting flag stays set and later requests
 * return at once.
 */
#include "engine/platform/app_events.h"

#include "engine/core/log.h"

#include <exception>
#include <string>
#include <vector>

namespace engine {

struct ApplicationEvents::QuitHandlers : detail::SubscriptionSource {
  struct Entry {
    uint64_t id;
    std::function<bool()> handler;
  };
  std::vector<Entry> entries;
  uint64_t nextId = 0;
  void Unsubscribe(uint64_t id) override {
    std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
  }
};

ApplicationEvents::ApplicationEvents() : quitHandlers_(std::make_shared<QuitHandlers>()) {}
ApplicationEvents::~ApplicationEvents() = default;

Subscription ApplicationEvents::AddQuitRequestHandler(std::function<bool()> handler) {
  if (!handler) return {};
  uint64_t id = ++quitHandlers_->nextId;
  quitHandlers_->entries.push_back({id, std::move(handler)});
  // The subscription holds only a weak reference, so it does not keep the handler list alive.
  return Subscription(std::weak_ptr<detail::SubscriptionSource>(quitHandlers_), id);
}

void ApplicationEvents::NotifyPause(bool paused) {
  // Stored before raising, so subscribers that read paused() see the new value.
  paused_ = paused;
  OnPause.Raise(paused);
}

void ApplicationEvents::NotifyFocus(bool focused) {
  focused_ = focused;
  OnFocusChanged.Raise(focused);
}

void ApplicationEvents::NotifyLowMemory() { OnLowMemory.Raise(); }

bool ApplicationEvents::RequestQuit() {
  if (quitting_) return true;
  // Handlers may subscribe or leave while being asked; ask the ones present now.
  std::vector<QuitHandlers::Entry> snapshot = quitHandlers_->entries;
  bool allowed = true;
  for (const auto& e : snapshot) {
    // A handler that throws a std::exception keeps this value and so counts as consenting.
    bool ok = true;
    try {
      ok = e.handler();
    } catch (const std::exception& ex) {
      Log::Error(std::string("Quit request handler threw: ") + ex.what());
    }
    // There is no early exit: after a refusal the remaining handlers are still asked.
    allowed = allowed && ok;
  }
  if (!allowed) return false;
  // Set before raising, so an OnQuitting subscriber that calls RequestQuit gets true without a
  // second raise.
  quitting_ = true;
  OnQuitting.Raise();
  return true;
}

}  // namespace engine

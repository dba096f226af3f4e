// One-off actions run after a delay in real time (seconds since start, not
// scaled by the game's time scale), each under a cancellable string handle.
// At most one due action runs per frame, the earliest due first.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/data/ordered_map.h"

namespace korvel {

// The queue itself, driven by whatever clock the owner passes in.
class DelayedEventQueue {
 public:
  struct EventHandlerQueueEntry {
    std::function<void()> Handler;
    std::string Handle;
    float EntryTime = 0;
  };

  // Queues action to run delaySeconds after now; returns its handle.
  std::string EnqueueEntry(double now, float delaySeconds, std::function<void()> action);

  // Removes the entry if it is still queued; unknown or empty handles do nothing.
  void CancelHandler(const std::string& handle);
  void CancelAll();

  // Runs the due entry, if any. Returns whether an action ran.
  bool Step(double now);

  // Recomputes which entry is due next (earliest; the first queued wins ties).
  void GetNextActionTime();

  // -1 while nothing is due.
  float nextActionTime() const { return nextActionTime_; }
  const std::string& nextActionKey() const { return nextActionKey_; }
  size_t size() const { return HandlerQueue_.size(); }
  bool Contains(const std::string& handle) const { return HandlerQueue_.contains(handle); }

 private:
  engine::OrderedMap<std::string, EventHandlerQueueEntry> HandlerQueue_;
  std::string nextActionKey_;
  float nextActionTime_ = -1;
  // Kept apart from the time so that an entry due at exactly -1 still runs.
  bool hasNext_ = false;
};

// The queue as a component: checks it once per frame against real time.
class DelayedEventHandler : public engine::Component {
 public:
  std::string EnqueueEntry(float delaySeconds, std::function<void()> action);
  // Same, with the action first.
  std::string EnqueueEntry(std::function<void()> action, float delaySeconds) {
    return EnqueueEntry(delaySeconds, std::move(action));
  }
  void CancelHandler(const std::string& handle) { queue_.CancelHandler(handle); }
  void CancelAll() { queue_.CancelAll(); }
  void GetNextActionTime() { queue_.GetNextActionTime(); }

  const DelayedEventQueue& queue() const { return queue_; }

 protected:
  void Update() override;

 private:
  DelayedEventQueue queue_;
};

}  // namespace korvel

/*
 * Keeps timed actions in a map and remembers the key and time of the earliest, so the per-frame
 * Step is usually one comparison instead of a search. Whatever may change the earliest entry has
 * to refresh that memory, which queueing, cancelling and running an action do.
 */
#include "core/delayed_event_handler.h"

#include <exception>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/guid.h"

namespace korvel {

std::string DelayedEventQueue::EnqueueEntry(double now, float delaySeconds, std::function<void()> action) {
  std::string handle = engine::Guid::NewGuid().ToString();
  EventHandlerQueueEntry entry;
  entry.Handler = std::move(action);
  entry.Handle = handle;
  // An absolute time on the caller's clock: now 12 with a delay of 2.5 falls due at 14.5.
  entry.EntryTime = static_cast<float>(now) + delaySeconds;
  HandlerQueue_.try_emplace(handle, std::move(entry));
  GetNextActionTime();
  return handle;
}

void DelayedEventQueue::CancelHandler(const std::string& handle) {
  if (handle.empty() || !HandlerQueue_.contains(handle)) return;
  HandlerQueue_.erase(handle);
  // Removing a later entry leaves the earliest as it was, so the scan is skipped.
  if (handle == nextActionKey_) GetNextActionTime();
}

void DelayedEventQueue::CancelAll() {
  HandlerQueue_.clear();
  hasNext_ = false;
  nextActionTime_ = -1;
}

void DelayedEventQueue::GetNextActionTime() {
  hasNext_ = false;
  nextActionTime_ = -1;
  float earliest = std::numeric_limits<float>::infinity();
  for (const auto& [handle, entry] : HandlerQueue_) {
    if (entry.EntryTime < earliest) {
      earliest = entry.EntryTime;
      nextActionKey_ = handle;
      nextActionTime_ = entry.EntryTime;
      hasNext_ = true;
    }
  }
}

bool DelayedEventQueue::Step(double now) {
  if (!hasNext_) return false;
  if (static_cast<float>(now) < nextActionTime_) return false;
  bool ran = false;
  // Copy what the action needs: it may queue or cancel entries while it runs.
  const std::string key = nextActionKey_;
  if (auto it = HandlerQueue_.find(key); it != HandlerQueue_.end()) {
    std::function<void()> action = it->second.Handler;
    ran = true;
    try {
      if (action) action();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("delayed action failed: ") + e.what());
    } catch (...) {
      engine::Log::Error("delayed action failed");
    }
    // Reached after a throwing action too, so a failed one isn't retried each frame. Erased by key
    // because the action may have changed the map and made the iterator stale.
    HandlerQueue_.erase(key);
  }
  GetNextActionTime();
  return ran;
}

std::string DelayedEventHandler::EnqueueEntry(float delaySeconds, std::function<void()> action) {
  return queue_.EnqueueEntry(engine::Time::realtimeSinceStartup(), delaySeconds, std::move(action));
}

void DelayedEventHandler::Update() { queue_.Step(engine::Time::realtimeSinceStartup()); }

}  // namespace korvel

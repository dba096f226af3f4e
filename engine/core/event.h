// Multicast events with RAII subscription tokens.
//
// A raise calls the handlers that were subscribed when the raise began, in subscription order.
// Subscribing during a raise takes effect from the next raise; a handler unsubscribed during a
// raise before its turn is not called. Tokens outlive events safely and vice versa.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// What a Subscription points back to; the event's state implements it.
class SubscriptionSource {
 public:
  virtual ~SubscriptionSource() = default;
  virtual void Unsubscribe(uint64_t id) = 0;
};
}  // namespace detail

// Move-only token: destroying it or calling Reset() removes the handler.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::SubscriptionSource> source, uint64_t id) : source_(std::move(source)), id_(id) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& o) noexcept : source_(std::move(o.source_)), id_(o.id_) { o.id_ = 0; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      source_ = std::move(o.source_);
      id_ = o.id_;
      o.id_ = 0;
    }
    return *this;
  }
  ~Subscription() { Reset(); }

  void Reset() {
    if (id_ != 0) {
      if (auto s = source_.lock()) s->Unsubscribe(id_);
    }
    source_.reset();
    id_ = 0;
  }
  // True while the token still holds a handler on a living event.
  bool active() const { return id_ != 0 && !source_.expired(); }
  explicit operator bool() const { return active(); }

 private:
  std::weak_ptr<detail::SubscriptionSource> source_;
  uint64_t id_ = 0;
};

// Holds many tokens; clearing or destroying it unsubscribes them all.
class SubscriptionBag {
 public:
  SubscriptionBag() = default;
  SubscriptionBag(const SubscriptionBag&) = delete;
  SubscriptionBag& operator=(const SubscriptionBag&) = delete;
  SubscriptionBag(SubscriptionBag&&) = default;
  SubscriptionBag& operator=(SubscriptionBag&&) = default;

  void Add(Subscription s) { tokens_.push_back(std::move(s)); }
  SubscriptionBag& operator+=(Subscription s) {
    Add(std::move(s));
    return *this;
  }
  void Clear() {
    // Move out first so handlers that touch the bag while unsubscribing see it empty.
    std::vector<Subscription> old;
    old.swap(tokens_);
    old.clear();
  }
  size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }

 private:
  std::vector<Subscription> tokens_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    if (!handler) return {};
    auto entry = std::make_unique<Entry>();
    entry->handler = std::move(handler);
    const uint64_t id = state_->Claim(entry.get());
    state_->entries.push_back(std::move(entry));
    ++state_->live;
    return Subscription(std::weak_ptr<detail::SubscriptionSource>(state_), id);
  }

  void Raise(Args... args) {
    if (state_->live == 0) return;
    // The state stays alive through the raise even if a handler destroys the event's owner.
    // Entries are only marked dead while a raise runs, so the list is walked in place (no copy
    // per raise) and a running handler is never freed under itself; handlers added meanwhile sit
    // past `n` and wait for the next raise.
    std::shared_ptr<State> keep = state_;
    RaiseScope scope(*keep);
    const size_t n = keep->entries.size();
    for (size_t i = 0; i < n; ++i) {
      Entry& e = *keep->entries[i];
      if (e.alive) e.handler(args...);
    }
  }

  size_t Count() const { return state_->live; }

  // Drops every handler; tokens already handed out become inert.
  void Clear() {
    for (auto& e : state_->entries) e->alive = false;
    state_->live = 0;
    state_->Compact();
  }

 private:
  struct Entry {
    uint32_t slot = 0;  // its row in State::slots
    bool alive = true;
    Handler handler;
  };
  // A token's id names a row of `slots` (low half) and the row's generation when it was handed out
  // (high half, never 0): finding the entry is one load however many there are, and a row taken
  // again after its entry was freed answers no older token.
  struct Slot {
    Entry* entry = nullptr;
    uint32_t generation = 1;
  };
  struct State : detail::SubscriptionSource {
    size_t live = 0;
    int raising = 0;
    // In subscription order: the order a raise calls them.
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;

    uint64_t Claim(Entry* e) {
      uint32_t row;
      if (!freeSlots.empty()) {
        row = freeSlots.back();
        freeSlots.pop_back();
      } else {
        row = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
      }
      slots[row].entry = e;
      e->slot = row;
      return (static_cast<uint64_t>(slots[row].generation) << 32) | row;
    }
    void Release(uint32_t row) {
      Slot& s = slots[row];
      s.entry = nullptr;
      if (++s.generation == 0) s.generation = 1;
      freeSlots.push_back(row);
    }
    // The entry is only marked: the list is compacted once the next raise ends, or here when the
    // dead outnumber the living, so dropping many tokens stays linear overall.
    void Unsubscribe(uint64_t id) override {
      const auto row = static_cast<uint32_t>(id);
      if (row >= slots.size() || slots[row].generation != static_cast<uint32_t>(id >> 32)) return;
      Entry* e = slots[row].entry;
      if (e == nullptr || !e->alive) return;
      e->alive = false;
      --live;
      // Outside a raise the handler (and what it captured) goes now, as before; it is destroyed
      // after the list is consistent again, since a capture's destructor may subscribe.
      Handler doomed;
      if (raising == 0) doomed = std::move(e->handler);
      if (entries.size() - live > live + 16) Compact();
    }
    // Frees dead entries once no raise is walking the list. Handlers are destroyed after the list
    // is consistent again, since their captures' destructors may subscribe or unsubscribe.
    void Compact() {
      if (raising > 0 || live == entries.size()) return;
      std::vector<std::unique_ptr<Entry>> doomed;
      size_t w = 0;
      for (size_t r = 0; r < entries.size(); ++r) {
        if (!entries[r]->alive) {
          Release(entries[r]->slot);
          doomed.push_back(std::move(entries[r]));
        } else if (w++ != r) {
          entries[w - 1] = std::move(entries[r]);
        }
      }
      entries.resize(w);
    }
  };
  struct RaiseScope {
    State& s;
    explicit RaiseScope(State& state) : s(state) { ++s.raising; }
    ~RaiseScope() {
      --s.raising;
      s.Compact();
    }
    RaiseScope(const RaiseScope&) = delete;
    RaiseScope& operator=(const RaiseScope&) = delete;
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine

// The one access to the player's resources, gems (`Premium`) included. The amounts live in the
// savegame (`Savegame::Data.Wallet.Resources`); the wallet keeps no copy, so after a planet change
// the fresh save's amounts are the wallet at once. A component on the central object; it does
// nothing when it starts and nothing per frame.
//
// Amounts are exact signed 64-bit numbers; a sum that would overflow saturates at the limit.
// Every change calls every listener with (type, old, new) after the new amount is stored, in
// subscription order, also for a delta of 0. A listener added during a walk is first called by
// the next change; one removed during a walk before its turn is not called (the engine's event
// rule, so no handler runs after its owner let go of it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/data/ordered_map.h"
#include "save/savegame.h"

namespace korvel {

class ResourceWallet : public engine::Component {
 public:
  using Callback = std::function<void(ResourceType type, int64_t oldAmount, int64_t newAmount)>;

  // RAII form of a subscription: destroying it removes the listener (also after the wallet is
  // gone). Prefer it to the raw string handle.
  class Listener {
   public:
    Listener() = default;
    Listener(ResourceWallet* wallet, std::string handle) : wallet_(wallet), handle_(std::move(handle)) {}
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    Listener(Listener&& o) noexcept : wallet_(std::move(o.wallet_)), handle_(std::move(o.handle_)) {
      o.handle_.clear();
    }
    Listener& operator=(Listener&& o) noexcept {
      if (this != &o) {
        Reset();
        wallet_ = std::move(o.wallet_);
        handle_ = std::move(o.handle_);
        o.handle_.clear();
      }
      return *this;
    }
    ~Listener() { Reset(); }
    void Reset() {
      if (!handle_.empty()) {
        if (ResourceWallet* w = wallet_.get()) w->UnsubscribeFromResourceChange(handle_);
      }
      handle_.clear();
      wallet_ = nullptr;
    }
    bool active() const { return !handle_.empty() && wallet_.alive(); }
    const std::string& handle() const { return handle_; }

   private:
    engine::Ref<ResourceWallet> wallet_;
    std::string handle_;
  };

  ResourceWallet() = default;

  // The stored amount, or 0 without an entry (no entry is added).
  int64_t GetResource(ResourceType type) const;
  // The save's own map (empty when no save is loaded); read it, never change it behind the wallet.
  const ResourceAmounts& GetResources() const;

  // Adds delta (saturating) and tells every listener. `None` logs "NONE resource type detected!"
  // and changes nothing.
  void ChangeResources(ResourceType type, int64_t delta);
  // The single form for each entry, in the map's order.
  void ChangeResources(const ResourceAmounts& deltas);
  // Every cost covered; a missing entry of a looked-at type is added with 0 (no listener is told).
  bool CanAfford(const ResourceAmounts& costs);
  // Pays the whole map or nothing.
  bool RemoveResources(const ResourceAmounts& costs);

  // A new GUID text as handle.
  std::string SubscribeToResourceChange(Callback callback);
  // An unknown handle is ignored.
  void UnsubscribeFromResourceChange(const std::string& handle);
  [[nodiscard]] Listener Listen(Callback callback) {
    return Listener(this, SubscribeToResourceChange(std::move(callback)));
  }
  size_t ListenerCount() const { return handles_.size(); }

 private:
  static ResourceAmounts& LiveAmounts();

  engine::Event<ResourceType, int64_t, int64_t> changed_;
  std::unordered_map<std::string, engine::Subscription> handles_;
};

}  // namespace korvel

/*
 * Reads and changes resource amounts directly in the global savegame record. Reads tolerate a
 * missing wallet record, while changes and affordability checks create one first. Both map forms,
 * paying included, end in the single-type ChangeResources, so storing an amount and raising the
 * event happen in one place.
 */
#include "bases/resource_wallet.h"

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/data/guid.h"
#include "engine/data/numbers.h"

namespace korvel {

namespace {
// Lives as long as the program, so GetResources can return a reference to it when there is no
// wallet record.
const ResourceAmounts kNoAmounts;
}

ResourceAmounts& ResourceWallet::LiveAmounts() {
  // A change without a wallet record starts one rather than losing the amount.
  if (!Savegame::Data.Wallet) Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
  return Savegame::Data.Wallet->Resources;
}

int64_t ResourceWallet::GetResource(ResourceType type) const {
  const auto& wallet = Savegame::Data.Wallet;
  if (!wallet) return 0;
  auto it = wallet->Resources.find(type);
  return it == wallet->Resources.end() ? 0 : it->second;
}

const ResourceAmounts& ResourceWallet::GetResources() const {
  return Savegame::Data.Wallet ? Savegame::Data.Wallet->Resources : kNoAmounts;
}

void ResourceWallet::ChangeResources(ResourceType type, int64_t delta) {
  if (type == ResourceType::None) {
    engine::Log::Error("NONE resource type detected!");
    return;
  }
  auto& amounts = LiveAmounts();
  int64_t& stored = amounts.try_emplace(type, 0).first->second;
  const int64_t oldAmount = stored;
  stored = engine::SatAdd(oldAmount, delta);
  // Copied out before the event is raised: a listener may change the wallet again, yet this call
  // still reports its own step, such as 100 to 70 for a delta of -30.
  const int64_t newAmount = stored;
  changed_.Raise(type, oldAmount, newAmount);
}

void ResourceWallet::ChangeResources(const ResourceAmounts& deltas) {
  // A listener may change the wallet; walk a copy of the small delta map when it is the live one.
  if (Savegame::Data.Wallet && &deltas == &Savegame::Data.Wallet->Resources) {
    const ResourceAmounts copy = deltas;
    for (const auto& [type, delta] : copy) ChangeResources(type, delta);
    return;
  }
  for (const auto& [type, delta] : deltas) ChangeResources(type, delta);
}

bool ResourceWallet::CanAfford(const ResourceAmounts& costs) {
  auto& amounts = LiveAmounts();
  for (const auto& [type, cost] : costs) {
    const int64_t held = amounts.try_emplace(type, 0).first->second;
    // Stops at the first shortfall, so types after it get no zero entry.
    if (held < cost) return false;
  }
  return true;
}

bool ResourceWallet::RemoveResources(const ResourceAmounts& costs) {
  if (!CanAfford(costs)) return false;
  const ResourceAmounts copy = costs;  // listeners may touch the caller's map
  // Negates the cost with saturation, because plain negation of the smallest 64-bit value would
  // overflow.
  for (const auto& [type, cost] : copy) ChangeResources(type, engine::SatSub(0, cost));
  return true;
}

std::string ResourceWallet::SubscribeToResourceChange(Callback callback) {
  std::string handle = engine::Guid::NewGuid().ToString();
  handles_.insert_or_assign(handle, changed_.Subscribe(std::move(callback)));
  return handle;
}

void ResourceWallet::UnsubscribeFromResourceChange(const std::string& handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  // The token is moved out and its entry erased before the reset, so the handle is already unknown
  // while the listener is being removed.
  engine::Subscription token = std::move(it->second);
  handles_.erase(it);
  token.Reset();
}

}  // namespace korvel

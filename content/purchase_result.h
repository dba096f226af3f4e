// Why a purchase, an upgrade, a robot arm or a drone take-off was refused, beside the value the
// operation hands back. Every refusal happens before anything is paid or changed, so a caller can
// show or log the reason and otherwise carry on as if nothing was asked.
//
//   PurchaseResult<BuildingModel*> bought = base->BuyNewBuilding(id, index, false);
//   if (!bought) engine::Log::Info("refused: " + std::string(ToString(bought.reason)));
//
// One enum for every operation that can refuse, so screens map reasons to texts in one place.
#pragma once

#include <iosfwd>
#include <string_view>
#include <utility>

#include "engine/data/enum_traits.h"

namespace korvel {

enum class Refusal : int {
  Ok = 0,
  // No content or wallet to buy with: no planet is loaded.
  NoPlanet,
  // The current planet's content has no definition of the building kind.
  UnknownBuilding,
  // No building was named (a menu whose building is gone).
  NoBuilding,
  // The base is still locked; nothing can be built there before its area opens.
  BaseLocked,
  // The kind's unlock building has no record in any base.
  UnlockMissing,
  // Every plot of the kind in this base already holds a record (or the base has none).
  MaxReached,
  // The plot index names no plot of the kind in this base.
  NoSuchPlot,
  // The plot already holds a record.
  PlotTaken,
  // Gems were offered for a kind that is not sold for gems.
  NotSoldForGems,
  // The planet's tuning names no gem price, so nothing is sold for gems there.
  NoGemPrice,
  // The content names no price for it: no upgrade of the kind, no robot-arm costs.
  NotForSale,
  // The price list has no entry for the next level.
  PriceListEnded,
  // The wallet cannot pay the whole cost.
  CannotAfford,
  // Only tier-2 production buildings take a robot arm.
  NotTier2,
  // The building has no save record: its plot is not bought (or not bound yet).
  NotBought,
  // The robot arm is bought already.
  AlreadyBought,
  // The building is not one of this base's.
  NotInThisBase,
  // The drone is on a mission, or its last mission still owes its reward.
  MissionRunning,
  // Artifacts: the building is no bought dome, so nothing can be equipped there.
  NoDome,
  // Artifacts: no inventory entry of that kind and rarity.
  NotInInventory,
  // Artifacts: the dome's three slots are taken.
  DomeSlotsFull,
  // Artifacts: the dome holds an artifact of that kind already (of any rarity).
  KindAlreadyEquipped,
  // Artifacts: the dome does not hold that kind at that rarity.
  NotEquipped,
  // Artifacts: a legendary artifact is the highest rarity and does not fuse.
  HighestRarity,
  // Artifacts: fewer than three of that kind and rarity to fuse.
  TooFewToFuse,
  // The price works out below zero (a discount past the configured price): never sold.
  BrokenPrice,
};
ENGINE_ENUM(Refusal, Name, Ok, NoPlanet, UnknownBuilding, NoBuilding, BaseLocked, UnlockMissing, MaxReached, NoSuchPlot,
            PlotTaken, NotSoldForGems, NoGemPrice, NotForSale, PriceListEnded, CannotAfford, NotTier2, NotBought,
            AlreadyBought, NotInThisBase, MissionRunning, NoDome, NotInInventory, DomeSlotsFull, KindAlreadyEquipped,
            NotEquipped, HighestRarity, TooFewToFuse, BrokenPrice)

// The value's name, for logs.
constexpr std::string_view ToString(Refusal reason) { return engine::EnumName(reason); }
std::ostream& operator<<(std::ostream& out, Refusal reason);

// What an operation that can refuse returns: its value (meaningful only when ok()) and the reason.
// A refusal converts implicitly (`return Refusal::PlotTaken;`); a success names its value
// (`return PurchaseResult<BuildingModel*>(model);`), so a bare `return nullptr;` does not compile.
template <class T = void>
struct [[nodiscard]] PurchaseResult {
  PurchaseResult(Refusal why) : reason(why) {}
  explicit PurchaseResult(T v) : value(std::move(v)) {}

  bool ok() const { return reason == Refusal::Ok; }
  explicit operator bool() const { return ok(); }

  T value{};
  Refusal reason = Refusal::Ok;
};

// An operation with nothing to hand back: `return Refusal::Ok;` on success.
template <>
struct [[nodiscard]] PurchaseResult<void> {
  PurchaseResult(Refusal why) : reason(why) {}

  bool ok() const { return reason == Refusal::Ok; }
  explicit operator bool() const { return ok(); }

  Refusal reason = Refusal::Ok;
};

}  // namespace korvel

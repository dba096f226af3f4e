// BaseTotals: the totals over the bound planet's bases (energy, robot arms, production building
// counts, unlocked base ids, bug-farm figures, offline storage sizes), one role of KorvelSystem.
//
// Energy, robot arms, production buildings and unlocked ids are cached and dropped by the events
// that change them (a building bought or enabled, a robot arm or an energy upgrade bought, a base
// enabled, a planet bound or removed), so per-frame callers cost a flag test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_context.h"
#include "engine/core/event.h"
#include "engine/data/ordered_map.h"

namespace korvel {

class BugFarmController;
class KorvelSystem;
class PlanetBinding;

class BaseTotals final : public IBaseTotals {
 public:
  BaseTotals(const PlanetBinding& planet, const KorvelSystem& system);

  // Follows the events that change the cached totals, until Unsubscribe.
  void Subscribe(engine::Event<BaseController*, bool>& baseEnabled);
  void Unsubscribe() { invalidation_.Clear(); }

  BugFarmController* GetBugFarmWithFreeSlot() const;
  static bool IsStorageFull(const engine::OrderedMap<ResourceType, int32_t>& storage,
                            const ResourceAmounts& production);

  // IBaseTotals
  int32_t GetAvailableEnergy() const override;
  const BuildingModelsById& GetAllBuildingModelsFromAllBases() const override;
  int32_t GetTotalProductionBuildingCount() const override;
  int32_t GetTotalAmountOfBoughtRobotArms() const override;
  int GetBaseProductionBuildingCount(const std::string& baseId) const override;
  const std::vector<std::string>& UnlockedBaseIDs() const override;
  bool IsBaseUnlocked(const std::string& baseId) const override;
  int32_t GetBugsInFarmsCount() const override;
  int32_t GetBugMaxLevel() const override;
  int32_t GetBugMinLevel() const override;
  // Every offline storage sum is this many times what its buildings and bought steps add; a
  // screen selling a step shows the step times this, the amount it really adds.
  static constexpr int32_t kOfflineStorageFactor = 3;
  engine::OrderedMap<ResourceType, int32_t> GetOfflineStorageSizes() const override;
  void InvalidateTotals() override { dirty_ = true; }

 private:
  void Recompute() const;

  const PlanetBinding& planet_;
  const KorvelSystem& system_;
  engine::SubscriptionBag invalidation_;
  mutable BuildingModelsById allBuildingModels_;
  mutable bool dirty_ = true;
  mutable std::vector<std::string> unlockedBaseIds_;
  mutable int32_t energy_ = 0;
  mutable int32_t robotArms_ = 0;
  mutable int32_t productionBuildings_ = 0;
};

}  // namespace korvel

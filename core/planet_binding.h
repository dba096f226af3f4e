// PlanetBinding: the central system's loaded planet, its bases and the active base, and the
// lookups over them (one role of KorvelSystem, which owns it and forwards its names here).
//
// unbound -> bound (Bind: the planet scene's record and its bases, the start base active) ->
// loaded (MarkLoaded, once the after-load sequence has finished) -> unbound (Remove).
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "core/game_context.h"
#include "core/planet_scene_system.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"

namespace korvel {

class BaseController;

class PlanetBinding final : public IPlanetLookup {
 public:
  PlanetBinding();

  // Binds the planet scene's record and the bases it lists; the start base becomes active.
  void Bind(PlanetSceneSystem* planet);
  // Binds a record and bases without a scene (tests, the boot's detached planet).
  void BindForTesting(PlanetSceneSystem* planet, const std::vector<BaseController*>& bases, bool loaded);
  // The after-load sequence has finished; startup: the planet came with the app's start.
  void MarkLoaded(bool startup);
  void Remove();
  bool EverLoaded() const { return everLoaded_; }
  // The flag IsPlanetLoaded answers, for readers that keep its address.
  const bool& LoadedFlag() const { return loaded_; }

  void SetActiveBaseController(BaseController* base) override;
  bool HasAnyBuildings() const;

  // IPlanetLookup
  const std::string& GetCurrentPlanetID() const override;
  PlanetSceneSystem* GetCurrentPlanet() const override { return planet_.get(); }
  bool IsPlanetLoaded() const override { return loaded_; }
  bool IsStartupPlanetLoaded() const override { return loaded_ && startup_; }
  const std::vector<BaseController*>& GetAllBases() const override { return bases_; }
  BaseController* GetBase(const std::string& baseId) const override;
  BaseController* GetActiveBaseController() const override { return active_.get(); }
  EnergyUsageType GetActiveEnergySystem() const override;
  bool isBuildingBuyable(BuildingId id) const override { return buyable_.count(static_cast<int>(id)) > 0; }
  IBugSpawner* BugSpawner() const override;
  void ShowBackground() override;
  void RaiseOnBaseEnabled(BaseController* enabledBase, bool isNewlyUnlocked) override {
    OnBaseEnabled.Raise(enabledBase, isNewlyUnlocked);
  }
  engine::Event<bool>& PlanetLoaded() override { return OnPlanetLoaded; }
  engine::Event<>& PlanetUnloaded() override { return OnPlanetUnloaded; }
  engine::Event<BaseController*, bool>& BaseEnabled() override { return OnBaseEnabled; }

  engine::Event<BaseController*> OnActiveBaseChanged;
  engine::Event<BaseController*, bool> OnBaseEnabled;
  engine::Event<bool> OnPlanetLoaded;
  engine::Event<> OnPlanetUnloaded;

 private:
  engine::Ref<PlanetSceneSystem> planet_;
  std::vector<engine::Ref<BaseController>> baseRefs_;
  std::vector<BaseController*> bases_;
  engine::Ref<BaseController> active_;
  bool loaded_ = false;
  bool everLoaded_ = false;
  bool startup_ = false;
  std::unordered_set<int> buyable_;
};

}  // namespace korvel

// ProductionBuildingTier2Controller: the production loop of a recipe building (melters, presses,
// factories, fermentation tanks). Inputs are loaded into the building's own storage (the save
// record's ProductionT2.LoadedAmount) by its robot arm or from the building menu; the building is
// Idle until every input of its recipe is loaded in the amount one cycle takes, then Working: the
// cycle timer (ProductionT2.ProductionStateTimer) runs with the model's speed factor, and at its end
// the inputs are taken, a gem roll is made, and one item goes onto the output belt.
//
// A timer below 0 in the record is a marker written by offline production: the building is idle.
// The record's ActiveRecipe is what the player chose; the controller follows it every frame.
//
// Idle buildings cost next to nothing: while inputs are known to be missing, the start check is a
// flag test and a counter on 19 of every 20 frames; loading an input clears the flag so the next
// frame checks in full.
#pragma once

#include <cstdint>

#include "buildings/production_factor_listeners.h"
#include "buildings/production_state.h"
#include "content/definitions.h"
#include "content/enums.h"
#include "core/interface_seams.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/data/random.h"

namespace korvel {

class BuildingModel;
class ContentManager;
class EntryConveyor;
class ResearchEffectManager;
class RobotArmController;
struct BuildingModelData;
struct ProductionTier2BuildingData;

class ProductionBuildingTier2Controller : public engine::Component, public IProductionState {
 public:
  enum class MachineState { Idle = 0, Working = 1 };
  static constexpr int stuckInIdleThreshold = 20;

  engine::Template ProducedItemPrefab;
  engine::Template ProducedItemPrefabBoosted;
  engine::Ref<engine::Transform> ProducedItemParent;
  engine::Ref<EntryConveyor> FakeConveyor;
  MachineState State = MachineState::Idle;
  engine::Event<> OnProductionStart;
  engine::Event<> OnProductionEnd;
  engine::Event<const ProductionRecipeDefinition*> OnRecipeChanged;
  engine::Event<ResourceType, double, double> OnStorageChange;
  SeamRef<IProductionBuildingBillboard> BillboardDefaultOrSingleInput;
  SeamRef<IProductionBuildingBillboard> BillboardDoubleInput;
  engine::Ref<RobotArmController> RobotArm;
  engine::Random rand{engine::Random::FromNewGuid()};
  SeamRef<IMinimapItem> MinimapIcon;

  // What the building's animation follows.
  engine::Event<>& ProductionStarted() override { return OnProductionStart; }
  engine::Event<>& ProductionEnded() override { return OnProductionEnd; }
  bool IsWorking() const override { return State == MachineState::Working; }

  IProductionBuildingBillboard* Billboard() const { return _billboard.get(); }
  BuildingModel* GetModel() const { return model.get(); }
  float GetProductionDurationCached() const { return productionDuration; }
  const ProductionRecipeDefinition* Recipe() const { return recipe; }
  bool CannotStartCached() const { return CachedCannotStartProduction; }

  void CheckModel(BuildingModelData* modelData);
  void ChangeRecipe(RecipeId newRecipe, bool resetProductionTimer);
  void CheckForProductionStart();
  bool CheckResourcesReady();
  void LoadConsumedItem(ResourceType resource, int64_t amount);
  bool NeedsItems(ResourceType resource);
  bool NeedsAnyItems();
  void GetInitials();
  // "ResIcons/<resource>", or empty for None or an index outside the recipe's inputs.
  std::string GetInputSprite(int index) const;
  std::string GetOutputSprite();
  float GetProductionProgress();
  float GetProductionSpeedFactor() const;
  bool IsModelDataSet() const;

  void ArtifactsChangedHandler();
  void AdBoostStatusChangedHandler(bool newStatus);
  void OnModelBuildingEnabled();

  // One frame of production (Update calls it with the frame time).
  void Step(float deltaTime);

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  ProductionTier2BuildingData* T2();
  ResearchEffectManager* Research();
  void FinishCycle();
  void SetFlashing(bool on);
  void RefreshBillboard();

  engine::Ref<ResearchEffectManager> researchEffects;
  engine::Ref<ContentManager> content;
  engine::Ref<BuildingModel> model;
  SeamRef<IProductionBuildingBillboard> _billboard;
  float productionDuration = -1;
  const ProductionRecipeDefinition* recipe = nullptr;
  bool CachedCannotStartProduction = false;
  bool initialBillboardUpdateDone = false;
  bool flashing_ = false;
  int isStuckInIdleCounter = 0;
  engine::Subscription modelEnabled_;
  ProductionFactorListeners factorListeners_;
};

}  // namespace korvel

// Displays that live over buildings in the world.
//
// ProductionBuildingBillboardController: the billboard over a tier-2 building: input and output
// icons, one storage bar and amount per input (red while less than one cycle is loaded, else green
// when full, yellow above 40 %, orange below), and the running cycle's progress. It follows the
// building's model and the save's upgrade events through RAII subscriptions.
// Billboard / canvasBillboard: keep a display facing the camera, or over a world point on a
// screen-space canvas. BaseBuildingOnScreenBillboardHUD: a button over a building that opens its
// menu. LoadBarClickCatcher: a tap on a harvester's load bar taps the station.
#pragma once

#include <optional>

#include "bases/building_model.h"
#include "content/definitions.h"
#include "content/mappers.h"
#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/text.h"
#include "engine/world/camera.h"
#include "ui/clickable_building.h"
#include "ui/progress_bar.h"

namespace korvel {

class ProductionBuildingBillboardController : public engine::Component, public IProductionBuildingBillboard {
 public:
  engine::Ref<ProgressBarController> FillAmountProgessBar1;
  engine::Ref<ProgressBarController> FillAmountProgessBar2;  // may be absent
  engine::Ref<ProgressBarController> ProductionProgressBar;
  engine::Ref<engine::Text> FillAmountText1, FillAmountText2;
  engine::Ref<engine::Image> StorageIcon1, StorageIcon2, OutputIcon;

  // The tier-2 controller binds through its model; a missing building is logged and ignored.
  void SetProductionBuilding(ProductionBuildingTier2Controller* building) override;
  // Binds the billboard to a tier-2 building's model and shows its active recipe.
  void BindModel(BuildingModel* model);
  void UpdateStorageDisplay() override;
  void OnRecipeChange(const ProductionRecipeDefinition* newRecipe);
  void OnStorageChange(ResourceType resource, double oldAmount, double newAmount);
  void OnBuildingUpgrade(BuildingId id, int newLevel);
  engine::Color GetStorageBarColor(ResourceType res, double loaded, float fill, double perCycle);

  ResourceType storageRes1() const { return storageRes1_; }
  ResourceType storageRes2() const { return storageRes2_; }
  bool storageDisplayUpdated() const { return storageDisplayUpdated_; }
  // The cycle's progress the bar shows each frame (the timer over the duration; below 0 idle).
  std::function<float()> ProductionProgress;

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Routine RefreshUntilDone();

  engine::Ref<BuildingModel> model_;
  const ProductionRecipeDefinition* recipe_ = nullptr;
  ResourceType storageRes1_ = ResourceType::None;
  ResourceType storageRes2_ = ResourceType::None;
  bool storageDisplayUpdated_ = false;
  engine::SubscriptionBag subscriptions_;
  engine::Subscription modelEnabled_;
};

class Billboard : public engine::Component {
 public:
  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::Transform> CanvasPosition;
  void describe(engine::Fields& f) override { f("camera", camera)("CanvasPosition", CanvasPosition); }

 protected:
  void LateUpdate() override;
};

class canvasBillboard : public engine::Component {
 protected:
  void LateUpdate() override;
};

class BaseBuildingOnScreenBillboardHUD : public engine::Component {
 public:
  engine::Ref<BuildingModel> BuildingModelRef;
  void OnBillboardButton();
  void describe(engine::Fields& f) override { f("BuildingModel", BuildingModelRef); }
};

class LoadBarClickCatcher : public engine::Component, public engine::IPointerClickHandler {
 public:
  engine::Ref<ClickableBuilding> MainClickable;
  void OnPointerClick(engine::PointerEventData& e) override {
    if (ClickableBuilding* c = MainClickable.get()) c->OnPointerClick(e);
  }
  void describe(engine::Fields& f) override { f("MainClickable", MainClickable); }
};

}  // namespace korvel

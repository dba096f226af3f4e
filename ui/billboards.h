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

#include <cstdint>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "bases/building_model.h"
#include "buildings/production_building_tier2_controller.h"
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

  // Follows the building's recipe and stocks and shows its cycle; a missing building is logged and
  // ignored.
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
  ProductionBuildingTier2Controller* productionBuilding() const { return building_.get(); }
  BuildingModel* model() const { return model_.get(); }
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
  engine::Ref<ProductionBuildingTier2Controller> building_;
  const ProductionRecipeDefinition* recipe_ = nullptr;
  ResourceType storageRes1_ = ResourceType::None;
  ResourceType storageRes2_ = ResourceType::None;
  bool storageDisplayUpdated_ = false;
  engine::SubscriptionBag subscriptions_;
  engine::Subscription modelEnabled_;
  engine::SubscriptionBag buildingEvents_;
};

// `--state`'s "billboards": every active tier-2 billboard of the loaded planet with the building it
// is bound to, the stocks its amount texts show and its cycle bar's fill.
void AddBillboardState(engine::Json& state);

class Billboard : public engine::Component {
 public:
  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::Transform> CanvasPosition;
  void describe(engine::Fields& f) override { f("camera", camera)("CanvasPosition", CanvasPosition); }

 protected:
  void LateUpdate() override;

 private:
  // The rotation last given and the transform's version right after: while both stand, giving
  // the same rotation again would change nothing.
  glm::quat facedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  uint64_t facedVersion_ = 0;
  bool faced_ = false;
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

// The empty-slot display on every plot of a base whose building is not bought yet: a plane on
// the ground with a small world-space panel showing the price of the next building of that kind
// (one or two cost resources), its energy need, or a lock while the kind is not unlocked. A tap
// opens the buy popup for that kind and plot through the popup seam.
//
// The price comes from BaseController::GetBuildingCosts of the plot's base, the same computation
// the purchase pays, so the plot never promises a price the purchase does not charge. Prices are
// recomputed only while the plane is on screen (unless forced), and a wallet change only reaches
// plots whose costs use the changed resource. The slot does nothing per frame.
#pragma once

#include <string>
#include <vector>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/world/renderer.h"
#include "bases/resource_wallet.h"

namespace korvel {

class BaseController;
class BuildingModel;
class ColorManager;
class ContentManager;
class PanZoomCamera;
struct BuildingDefinition;

class BuildingSlotController : public engine::Component, public engine::IPointerClickHandler {
 public:
  engine::Ref<engine::Text> PriceText1;
  engine::Ref<engine::Text> PriceText2;
  engine::Ref<engine::Text> EnergyText;
  engine::Ref<engine::GameObject> EnergyPriceObject;
  engine::Ref<engine::Image> ResourceIcon1;
  engine::Ref<engine::Image> ResourceIcon2;
  // Set by InitValues: the object two levels above ResourceIcon2.
  engine::Ref<engine::GameObject> ResourceDisplay2;
  engine::Ref<engine::Image> Locked;
  engine::Ref<engine::GameObject> PricePanel;
  engine::Ref<engine::Renderer> Plane;
  engine::Ref<engine::Canvas> MainCanvas;

  void SetBuildingModel(BuildingModel* model);
  void InitValues(BuildingId id);
  void ActualizeCosts(bool force);
  bool CheckIsUnlocked();
  void UpdateEnergyDisplay();
  void OnTap();
  void OnPointerClick(engine::PointerEventData& e) override;

  bool initialized() const { return initialized_; }
  bool isUnlocked() const { return isUnlocked_; }
  bool isTutorialLock() const { return isTutorialLock_; }
  BuildingModel* model() const { return model_.get(); }
  // How often the display was recomputed (a cheap check that off-screen plots stay idle).
  int refreshCount() const { return refreshCount_; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void SubscribeToWallet();
  void UnsubscribeAll();
  void OnBuildingBought(const std::string& baseId, BuildingId id, int index);
  BaseController* HomeBase() const;
  void ShowPrice(engine::Text* text, int64_t price, ResourceType resource);

  const BuildingDefinition* def_ = nullptr;
  engine::Ref<BuildingModel> model_;
  engine::Ref<ColorManager> colors_;
  engine::Ref<PanZoomCamera> cam_;
  std::vector<ResourceType> resources_;
  bool initialized_ = false;
  bool isUnlocked_ = false;
  bool isTutorialLock_ = false;
  int refreshCount_ = 0;
  ResourceWallet::Listener ResourceChangeHandler;
  engine::Subscription modelEnabled_;
  engine::Subscription buildingBought_;
  engine::Subscription energyUpgradeBought_;
  engine::Subscription tutorialStepSolved_;
  engine::Subscription baseEnabled_;
  engine::Subscription planetLoaded_;
};

// Sits on the plot's plane and tells the slot when the plane comes into view.
class BuildingSlotPlaneController : public engine::Component, public engine::IVisibilityHandler {
 public:
  engine::Ref<BuildingSlotController> Slot;
  void OnBecameVisible() override;
  void describe(engine::Fields& f) override;
};

// A stand-alone display of staged construction: each press of its button shows one more stage.
class BuildController : public engine::Component {
 public:
  std::string Title;
  std::vector<engine::Ref<engine::GameObject>> States;
  int index = 0;
  engine::Ref<engine::Button> UpgradeButton;

  void Upgrade();
  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  int lastIndex = -1;
  engine::Subscription click_;
};

}  // namespace korvel

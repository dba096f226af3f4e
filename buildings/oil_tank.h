// Oil: a base's main oil tank (OilTankMonitorController), its oil jacks (OilJackControllerNew:
// tier-1 tank buildings whose cycles go straight into the tank) and extension tanks
// (OilTankExtension), with the tank's fill bar and status texts.
//
// The fill is saved in the tank building's record (OilTank.Fill) and nowhere else; the capacity,
// the jacks' pause, the HUD's tank-full button and the texts are derived again when the tank is
// enabled. While the tank is full every jack of its base pauses.
//
// Amounts: the fill never goes below 0, and nothing that stores or draws oil lowers a fill it did
// not take out: a tank whose capacity is not known yet (0, before its building is enabled) keeps
// its fill, and DecreaseStorage answers what it really took so a pipe delivers no more than that.
#pragma once

#include <vector>

#include "core/interface_seams.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/world/audio.h"
#include "engine/world/tween.h"

namespace engine {
class Text;
}

namespace korvel {

class BuildingModel;
class ColorManager;
class OilJackControllerNew;
class OilTankExtension;
class ResourceWallet;

class OilMonitorDisplayController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> OKText;
  engine::Ref<engine::GameObject> FullText;
  // Exactly one of the two texts shows.
  void ShowFull(bool full);
  void describe(engine::Fields& f) override;
};

class OilTankStorageDisplayController : public engine::Component {
 public:
  SeamRef<IProgressBar> FillAmountProgressBar;
  engine::Ref<engine::Text> FillAmountText;
  std::string ResourceIconPath;  // the packed image the icon shows
  void describe(engine::Fields& f) override;

  // The filler colour for a fill amount (0 .. 1).
  static engine::Color ColorFor(float fill, const ColorManager& colors);

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<ColorManager> colors;
};

class OilTankMonitorController : public engine::Component {
 public:
  static constexpr float kHideButtonBelow = 0.8f;

  engine::Ref<OilTankStorageDisplayController> WorldSpaceDisplay;
  engine::Template RewardDisplayTemplate;
  engine::Ref<OilMonitorDisplayController> MonitorDisplay;
  double TotalCapacity = 0;

  double GetStoredAmount();
  double GetTotalCapacity() const { return TotalCapacity; }
  bool IsFull();
  void StoreOil(double amount);
  // What was really taken out (0 .. the fill), so a pipe never hands on oil the tank did not have.
  double DecreaseStorage(double amount);
  void Store();
  void SetFillAmount(double amount);
  void RegisterExtension(OilTankExtension* extensionTank);
  void RegisterPipe(engine::Component* pipe);
  engine::Component* GetConnectorPipe() const { return pipe.get(); }
  void UpdateWorldSpaceDisplay();

  const std::vector<engine::Ref<OilJackControllerNew>>& OilJacks() const { return oilJacksThisBase; }
  BuildingModel* Model() const { return model.get(); }
  // The tank building was enabled (its OnModelEnabled).
  void OnTankEnabled();

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  int* FillSlot();
  void SetJacks(bool enabled);
  void ShowFullState(bool full);
  engine::Routine AfterEnableCR();

  engine::Ref<ResourceWallet> wallet;
  std::vector<engine::Ref<OilTankExtension>> extensionTanks;
  std::vector<engine::Ref<OilJackControllerNew>> oilJacksThisBase;
  engine::Ref<BuildingModel> model;
  engine::Ref<engine::Component> pipe;
  engine::Subscription modelEnabled_;
};

class OilJackControllerNew : public engine::Component {
 public:
  engine::Ref<OilTankMonitorController> MainTank;
  engine::Ref<engine::GameObject> WarningSign;
  engine::Ref<engine::GameObject> FrontWeight;
  engine::Ref<engine::GameObject> Cable;
  engine::Ref<engine::GameObject> Rails;
  engine::Ref<engine::GameObject> CounterWeight;
  engine::Ref<engine::Transform> RailAttachment;
  engine::Ref<engine::Transform> RailToFrontWeightAttachment;
  engine::Ref<engine::Transform> CableAttachment;
  float InitialCableYOffset = 0;
  float speed = 60;

  void SetProductionEnabled(bool enabled);
  bool ProductionIsEnabled() const { return productionIsEnabled; }
  void Step(float deltaTime);

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnJackEnabled();
  engine::Routine TweenCR();

  engine::Ref<BuildingModel> model;
  bool productionIsEnabled = true;
  glm::quat FrontWeightStartRotation{1, 0, 0, 0};
  engine::TweenHandle frontWeightTween;
  engine::Subscription modelEnabled_;
};

class OilTankExtension : public engine::Component {
 public:
  engine::Ref<OilTankMonitorController> MainTank;
  bool capacityRegistered = false;
  BuildingModel* Model() const { return model.get(); }
  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Register();
  engine::Ref<BuildingModel> model;
  engine::Subscription modelEnabled_;
};

// A component class with no fields and no behaviour (the scenes place it on oil surfaces).
class OilSurfaceController : public engine::Component {};

}  // namespace korvel

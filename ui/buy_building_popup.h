// BuyBuildingPopupController: the popup a tap on a free building slot opens. It shows the
// building's name and icon, how many of it the base has of its slots, the price of the next one,
// its energy need or yield, and the buy button or, while the building is locked, what unlocks it.
// Solar panels can also be bought with gems.
//
// The price rows show BaseController::GetBuildingCosts, the computation the purchase pays by, so
// the shown price is the price paid. While the popup is open the buy buttons follow the wallet;
// the lock and the energy rule still hold them inactive. A successful purchase closes every menu
// and popup, flies the camera to the new building (0.3 s, zoom 30) and plays the purchase sound;
// a refused one leaves the popup open and unchanged.
#pragma once

#include <string>
#include <vector>

#include "bases/resource_wallet.h"
#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"
#include "ui/popup_controller.h"

namespace korvel {

class BaseController;
class KorvelStandardButton;
class PopupManager;
class ResourceDisplayController;

class BuyBuildingPopupController : public PopupController {
 public:
  static constexpr float kFocusSeconds = 0.3f;
  static constexpr float kFocusZoom = 30.0f;

  engine::Ref<engine::Text> Headline;
  engine::Ref<engine::Image> BuildingIcon;
  engine::Ref<engine::Text> AmountText;
  engine::Ref<engine::GameObject> UnlockedContent;
  engine::Ref<engine::GameObject> LockedContent;
  std::vector<engine::Ref<ResourceDisplayController>> BuyCosts;
  engine::Ref<KorvelStandardButton> BuyButtonBuy;
  engine::Ref<KorvelStandardButton> BuyButtonNotNow;
  engine::Ref<engine::Text> NeededToUnlock;
  engine::Ref<engine::GameObject> EnergyDisplay;
  engine::Ref<engine::Text> NeededEnergyText;
  engine::Ref<KorvelStandardButton> BuyWithGemsButton;
  engine::Ref<engine::Text> BuyWithGemsPriceText;

  // What the last opening was given, read by the popup manager's callers and tests.
  BuildingId building = BuildingId::None;
  int spotIndex = -1;
  bool isUnlocked = false;
  engine::Ref<BaseController> homeBase;

  void Init(const BuildingDefinition& def, int buildingSpotIndex, bool unlocked, BaseController* base);
  void Init();
  void BuyBuilding();
  void BuyBuildingWithGems();
  void OnResourcesChanged(ResourceType res, int64_t oldVal, int64_t newVal);

  bool canAffordBuy() const { return canAffordBuy_; }
  // Whether the energy rule holds the buy button (free energy below a positive use).
  bool energyShort() const { return energyShort_; }

  void describe(engine::Fields& f) override;

 protected:
  void Start() override { Init(); }
  void OnEnable() override { WalletCheck(); }
  void OnDisable() override { ResourceChangeHandler.Reset(); }

 private:
  void UpdateCostDisplay();
  void CheckCanAfford();
  void WalletCheck();
  void UpdateGemSection();
  void ApplyBuyButton();
  void Bought(BuildingModel* model);

  BuildingDefinition buildingDef;
  BuildingId BuildingId_ = BuildingId::None;
  int BuildingSavegameIndex = -1;
  bool canAffordBuy_ = true;
  bool energyShort_ = false;
  bool isInitialized = false;
  ResourceWallet::Listener ResourceChangeHandler;
};

// The popup's screen: headline, icon, facts, costs or what unlocks it, and the three buttons.
void BuildBuyBuildingPopup(BuyBuildingPopupController& popup, PopupManager& popups);

}  // namespace korvel

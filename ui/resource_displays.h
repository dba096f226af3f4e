// Displays of resource amounts: what the player holds and what something costs.
//
// ResourceDisplay: the HUD's top resource line: the gem amount (always shown) and one entry per
// resource the planet has unlocked, in unlock order, as many as there are entries; the line
// shrinks evenly when they are wider than its room, and on a narrow screen wraps to more rows in
// a taller top bar before its digits get too small to read. ResourceDisplayController:
// the icon-and-amount widget of cost and reward lists, coloured by affordability while
// CheckForCosts is on. PriceDisplayNew: one price with an affordability event. PriceDisplayController:
// four price slots. ServerMessageResourceDisplay: a plain icon-and-value slot.
//
// All follow the wallet through a subscription that ends with the widget (RAII), so a destroyed
// widget hears nothing more. Amounts are written with KorvelUtility::FormatNumber (rounded); a
// cost of 0 is always affordable.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "bases/resource_wallet.h"
#include "content/enums.h"
#include "content/mappers.h"
#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace korvel {

class BaseController;

namespace ui {
// "ResIcons/" + the resource's value name.
std::string ResourceIconPath(ResourceType type);
// The amount as every display writes it.
std::string AmountText(int64_t amount);
ResourceWallet* FindWallet();
}  // namespace ui

class TopHUDResourceDisplay : public engine::Component {
 public:
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::Text> Amount;
  void Init(ResourceType type);
  void describe(engine::Fields& f) override { f("Icon", Icon)("Amount", Amount); }
};

class ResourceDisplay : public engine::Component, public IResourceDisplay {
 public:
  engine::Ref<engine::Text> PremiumCurrency;
  std::vector<engine::Ref<TopHUDResourceDisplay>> Entries;
  // > 0: the line's room is its parent's width less its left offset and this much kept free on the
  // right (for the energy box and the settings button), so it fits a portrait screen too.
  float RightReserve = 0.0f;
  // > 1: on a parent narrower than WrapBelowWidth, a line that one row would shrink below
  // MinRowScale takes up to this many rows, each within the same room, and its parent (the top
  // bar) grows downwards by the rows it adds. Wider parents keep one row.
  int MaxRows = 1;
  float WrapBelowWidth = 0.0f;
  float MinRowScale = 0.6f;

  // The rows the shown boxes take, and how much the parent grew for them (its own units).
  int Rows() const { return rows_; }
  float AddedHeight() const { return addedHeight_; }

  void RequestDisplayUpdate() { ResourceUpdateRequested = true; }
  void UpdateAllDisplays() override;
  void AddUnlockedResources(const std::vector<ResourceType>* resources);
  void OnPlanetLoaded(bool isStartup);
  void OnBaseEnabled(BaseController* base, bool isNewlyEnabled);
  void OnResourcesChanged(ResourceType resource, int64_t oldAmount, int64_t newAmount);

  // The text that shows a resource, or null when the line does not show it.
  engine::Text* TextOf(ResourceType type) const;
  size_t MappedCount() const { return order_.size(); }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void Map(ResourceType type, engine::Text* text);
  void WriteAll();
  // Shrinks the line evenly when its shown boxes are wider than its room, or wraps it to more rows
  // (see MaxRows).
  void FitToWidth();

  std::map<ResourceType, engine::Ref<engine::Text>> textFieldsPerResource;
  std::vector<ResourceType> order_;  // mapped resources, in mapping order
  std::map<ResourceType, int64_t> resourceCache;
  engine::Ref<ResourceWallet> wallet;
  ResourceWallet::Listener ResourceChangeHandler;
  bool ResourceUpdateRequested = false;
  engine::SubscriptionBag systemEvents_;
  int rows_ = 1;
  float addedHeight_ = 0.0f;
  float parentHeight_ = -1.0f;  // the parent's height with one row, taken at the first fit
};

class ResourceDisplayController : public engine::Component {
 public:
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::Text> AmountText;

  ResourceType Resource() const { return _resource; }
  void SetResource(ResourceType type);
  int64_t Amount() const { return _amount; }
  void SetAmount(int64_t amount);
  bool CheckForCosts() const { return _checkForCosts; }
  void SetCheckForCosts(bool value);
  bool CanAfford() const { return canAfford; }
  void LoadImage(ResourceType type);
  void Initialize();
  void CheckInitialCanAfford();
  void OnWalletChanged(ResourceType resource, int64_t oldAmount, int64_t newAmount);

  void describe(engine::Fields& f) override { f("Icon", Icon)("CheckForCosts", _checkForCosts); }

 protected:
  void Start() override { Initialize(); }

 private:
  void Colour(bool affordable);

  ResourceType _resource = ResourceType::None;
  int64_t _amount = 0;
  bool resourceIsSet = false;
  bool amountIsSet = false;
  bool _checkForCosts = true;
  bool canAfford = true;
  engine::Color goodColor = engine::Color::White();
  engine::Color badColor = engine::Color::Red();
  engine::Ref<ResourceWallet> wallet;
  ResourceWallet::Listener resourceChangedHandler;
  bool initialized = false;
};

class PriceDisplayNew : public engine::Component {
 public:
  using OnCanAffordStatusChangedDelegate = engine::Event<bool>;

  engine::Ref<engine::Text> AmountText;
  engine::Ref<engine::Image> Icon;
  ResourceType Resource = ResourceType::None;
  double ExactPrice = 0;
  OnCanAffordStatusChangedDelegate OnCanAffordStatusChanged;

  void Init(double price, ResourceType resource);
  bool CheckCanAfford();
  void OnProduction(ResourceType resource, int64_t oldAmount, int64_t newAmount);
  bool canAfford() const { return canAfford_; }

  void describe(engine::Fields& f) override { f("AmountText", AmountText)("Icon", Icon); }

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override { ResourceChangeHandler.Reset(); }

 private:
  void Subscribe();
  engine::Ref<ColorManager> colors;
  engine::Ref<ResourceWallet> wallet;
  bool initialized = false;
  bool canAfford_ = false;
  ResourceWallet::Listener ResourceChangeHandler;
};

class PriceDisplayController : public engine::Component {
 public:
  engine::Ref<engine::Text> GreenCost, BlueCost, YellowCost, RedCost;
  engine::Color NotAffordableColor{209.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};

  void SetCosts(const ResourceAmounts* costs);
  bool CheckCanAfford();
  void OnProduction(ResourceType, int64_t, int64_t) { CheckCanAfford(); }

  void describe(engine::Fields& f) override {
    f("GreenCost", GreenCost)("BlueCost", BlueCost)("YellowCost", YellowCost)("RedCost", RedCost)("NotAffordableColor",
                                                                                                  NotAffordableColor);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override { ResourceChangeHandler.Reset(); }

 private:
  void Subscribe();
  std::vector<std::pair<ResourceType, engine::Ref<engine::Text>>> textFieldsPerResource;
  ResourceAmounts exactPrice;
  engine::Ref<ResourceWallet> wallet;
  ResourceWallet::Listener ResourceChangeHandler;
};

class ServerMessageResourceDisplay : public engine::Component {
 public:
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::Text> Value;
  void describe(engine::Fields& f) override { f("Icon", Icon)("Value", Value); }
};

}  // namespace korvel

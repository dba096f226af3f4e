// ShopPopupController: the gem shop popup (PopupType Shop), opened by the HUD's shop button. It
// offers the medium and the large artifact excursion (their countdown to the next free one, or
// "now", and their price or "free!", refreshed every 0.5 s while shown) and one
// BuyShopItemController entry per fast-forward pack (title, description and gem price, red when
// the wallet holds fewer gems). Every action goes to ShopManager; a bought excursion opens the
// artifact-bought popup. A refused medium purchase leaves the shop open; the large button closes
// the shop first, so a refused large purchase leaves no popup open.
#pragma once

#include <vector>

#include "content/enums.h"
#include "engine/core/ref.h"
#include "engine/data/json.h"
#include "ui/popup_controller.h"

namespace engine {
class ComponentRegistry;
class Image;
class Text;
}  // namespace engine

namespace korvel {

class PopupManager;
class ShopPopupController;
struct PremiumPurchasable;

class BuyShopItemController : public engine::Component {
 public:
  engine::Ref<engine::Text> Title;
  engine::Ref<engine::Text> Value;
  engine::Ref<engine::Text> Price;
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::GameObject> BuyButton;
  engine::Ref<ShopPopupController> Popup;
  int packIndex = 0;  // the row of ShopManager::GetPremiumPurchasables

  const PremiumPurchasable& premiumPurchasable() const;
  void OnPremiumBuyButton();
  void describe(engine::Fields& f) override;
};

class ShopPopupController : public PopupController {
 public:
  engine::Ref<engine::Text> GetForFreeMediumText, GetForFreeLargeText;
  engine::Ref<engine::Text> MediumExcursionPrice, LargeExcursionPrice;
  engine::Ref<engine::Text> MediumExcursionFreeText, LargeExcursionFreeText;
  engine::Ref<engine::Image> MediumExcursionGemIcon, LargeExcursionGemIcon, MediumExcursionPlayIcon;
  engine::Ref<engine::GameObject> MediumExcursionButton, LargeExcursionButton;
  engine::Ref<engine::GameObject> PurchasablesParent;

  void BuyMediumExcursion();
  void BuyLargeExcursion();
  // Rewrites the free state of both excursions from the game clock.
  void RefreshFreeState();

  bool mediumIsFree = false;
  bool largeIsFree = false;
  std::vector<engine::Ref<BuyShopItemController>> PremiumEntries;

  void describe(engine::Fields& f) override;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  // Opens the artifact-bought popup for what an excursion found.
  static void ShowFound(ArtifactId id, ArtifactRarity rarity, ArtifactMissionType mission, int repeatCount);
  float sinceRefresh_ = 0;
};

void BuildShopPopup(ShopPopupController& popup, PopupManager& popups);

// The shop's and the gains popups' component types and named handlers.
void RegisterShopAndGainsTypes(engine::ComponentRegistry& r);

// `shop` of --state: the free times, the gem videos left today and the offers with their current
// price and the button a tap buys them with.
void AddShopState(engine::Json& state);
// `popupGains` of --state while a gains popup holds its gains.
void AddPopupGainsState(engine::Json& state);

}  // namespace korvel

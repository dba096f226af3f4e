/*
 * Offers one building for one spot, judges whether it can be paid for and powered, and carries out
 * the purchase. The long Init stores the offer in members and fills the popup from them;
 * isUnlocked, canAffordBuy_ and energyShort_ then meet in ApplyBuyButton. Wallet changes rejudge
 * the price and the gem offer but leave energyShort_ as Init set it. Both ways of buying go
 * through the base's BuyNewBuilding and end in Bought. The widgets come from
 * BuildBuyBuildingPopup, which has to run before the first offer.
 */
#include "ui/buy_building_popup.h"

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "content/content_manager.h"
#include "core/korvel_system.h"
#include "core/planet_scene_system.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/effects.h"
#include "engine/ui/layout.h"
#include "ui/camera_link.h"
#include "ui/korvel_standard_button.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/sound_fx.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->SetText(value);
}

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

}  // namespace

// The one-time part of the setup; isInitialized turns later calls into no-ops.
void BuyBuildingPopupController::Init() {
  if (isInitialized) return;
  if (KorvelStandardButton* notNow = BuyButtonNotNow.get()) notNow->SetActive(true);
  WalletCheck();
  isInitialized = true;
}

// An active ResourceChangeHandler means the popup already listens, so a change is not handled
// twice. Without a wallet nothing is stored, and a later call tries again.
void BuyBuildingPopupController::WalletCheck() {
  if (KorvelSystem::Instance() == nullptr || ResourceChangeHandler.active()) return;
  if (ResourceWallet* wallet = KorvelSystem::CurrentWallet()) {
    ResourceChangeHandler =
        wallet->Listen([this](ResourceType r, int64_t o, int64_t n) { OnResourcesChanged(r, o, n); });
  }
}

void BuyBuildingPopupController::Init(const BuildingDefinition& def, int buildingSpotIndex, bool unlocked,
                                      BaseController* base) {
  Init();
  // Repeated because the one-time Init may have run before there was a wallet; with a listener in
  // place it returns at once.
  WalletCheck();
  ++shows;
  // Stored before anything is drawn: UpdateCostDisplay, ApplyBuyButton and UpdateGemSection read
  // these members, not the parameters.
  buildingDef = def;
  building = BuildingId_ = def.Id;
  spotIndex = BuildingSavegameIndex = buildingSpotIndex;
  isUnlocked = unlocked;
  homeBase = base;
  ColorManager* colors = ui::FindColors();
  ContentManager* content = KorvelSystem::CurrentContent();

  // A definition without a name falls back to the name of its enum value.
  SetText(Headline, "Buy " + def.Name.value_or(std::string(engine::EnumName(def.Id))));
  if (engine::Image* icon = BuildingIcon.get(); icon != nullptr && content != nullptr) {
    icon->SetSprite(std::string_view(content->LoadBuildingIcon(def.Id)));
  }

  // Reset for each offer, since below it is set only when an energy system is active and the
  // building is shown by its usage. A shortage from the previous offer would otherwise keep the
  // buy button off.
  energyShort_ = false;
  if (unlocked) {
    Show(UnlockedContent, true);
    Show(LockedContent, false);
    UpdateCostDisplay();
    // The buy button is registered for the tutorial under a fixed name, and only while the iron
    // driller is on offer.
    if (def.Id == BuildingId::IronDriller && BuyButtonBuy) {
      KorvelSystem* system = KorvelSystem::Instance();
      if (ITutorialDisplayManager* tutorial = system != nullptr ? system->TutorialDisplay.get() : nullptr) {
        tutorial->RegisterDynamicTarget("IronDrillerBuyButton", BuyButtonBuy->gameObject());
      }
    }
  } else {
    // The cost rows are not updated here, so canAffordBuy_ may be left from an earlier offer; the
    // isUnlocked test in ApplyBuyButton keeps the button off regardless.
    Show(LockedContent, true);
    Show(UnlockedContent, false);
    std::string needed;
    // In an unlocked base another building is what is missing, so that one is named, or "will
    // unlock later" if none is known. In a locked base the base itself is missing and its name is
    // shown. Without a base the text stays blank.
    if (base != nullptr && base->isUnlocked()) {
      const BuildingDefinition* unlock = def.UnlockBuilding != BuildingId::None && content != nullptr
                                             ? content->GetBuilding(def.UnlockBuilding)
                                             : nullptr;
      needed = unlock != nullptr ? unlock->Name.value_or(std::string(engine::EnumName(unlock->Id)))
                                 : std::string("will unlock later");
    } else if (base != nullptr) {
      needed = base->BaseName;
    }
    SetText(NeededToUnlock, needed);
    // The amount line still tells how many of the base's slots are taken.
    if (base != nullptr) {
      SetText(AmountText, std::to_string(base->GetBoughtBuildingCount(def.Id)) + "/" +
                              std::to_string(base->GetMaxBuildings(def.Id)));
    }
  }

  KorvelSystem* system = KorvelSystem::Instance();
  const EnergyUsageType energy = system != nullptr ? system->GetActiveEnergySystem() : EnergyUsageType::None;
  // Without an active energy system the line is hidden and energyShort_ stays false, so energy
  // cannot block the purchase.
  Show(EnergyDisplay, energy != EnergyUsageType::None);
  if (energy != EnergyUsageType::None) {
    engine::Text* text = NeededEnergyText.get();
    // Usage wins over provision when both are set. A usage of 5 with 3 available shows a red 5 and
    // counts as short; usage 0 and provision 8 shows "+ 8"; with both at 0 the text is a plain 0.
    // The system pointer needs no check here, because without a system the energy type is None.
    if (def.EnergyUsage != 0 || def.EnergyProvision <= 0) {
      energyShort_ = def.EnergyUsage >= 1 && system->GetAvailableEnergy() < def.EnergyUsage;
      if (text != nullptr) {
        text->SetText(std::to_string(def.EnergyUsage));
        if (colors != nullptr) text->SetColor(energyShort_ ? colors->WarningRed : colors->OverchargeFuelBar);
      }
    } else if (text != nullptr) {
      text->SetText("+ " + std::to_string(def.EnergyProvision));
      if (colors != nullptr) text->SetColor(colors->GoodGreen);
    }
  }
  // Has to follow the cost and energy parts, as it combines the flags they set.
  ApplyBuyButton();
  UpdateGemSection();
}

void BuyBuildingPopupController::UpdateCostDisplay() {
  canAffordBuy_ = true;
  BaseController* base = homeBase.get();
  // The purchase's own price: per base unless the kind prices over all bases, less gem buys.
  const std::optional<ResourceAmounts> costs =
      base != nullptr ? base->GetBuildingCosts(BuildingId_) : std::optional<ResourceAmounts>{};
  size_t i = 0;
  if (costs) {
    for (const auto& [resource, amount] : *costs) {
      // Costs beyond the available rows are not displayed, but CheckCanAfford still counts them.
      if (i >= BuyCosts.size()) break;
      if (ResourceDisplayController* row = BuyCosts[i].get()) {
        // The row may have been hidden by an earlier offer with fewer costs.
        row->gameObject()->SetActive(true);
        row->SetResource(resource);
        row->LoadImage(resource);
        row->SetAmount(amount);
        canAffordBuy_ = canAffordBuy_ && row->CanAfford();
      }
      ++i;
    }
  } else if (buildingDef.Costs) {
    canAffordBuy_ = false;  // the price list has run out: not for sale
  }
  // Rows left over are hidden so that they do not show the last offer's costs: two costs in four
  // rows hide the last two.
  for (; i < BuyCosts.size(); ++i) {
    if (ResourceDisplayController* row = BuyCosts[i].get()) row->gameObject()->SetActive(false);
  }
  // Has the final word on canAffordBuy_: it goes through the full price against the wallet, not
  // just the rows shown.
  CheckCanAfford();
  if (base != nullptr) {
    SetText(AmountText, std::to_string(base->GetBoughtBuildingCount(BuildingId_)) + "/" +
                            std::to_string(base->GetMaxBuildings(BuildingId_)));
  }
}

void BuyBuildingPopupController::CheckCanAfford() {
  BaseController* base = homeBase.get();
  const std::optional<ResourceAmounts> costs =
      base != nullptr ? base->GetBuildingCosts(BuildingId_) : std::optional<ResourceAmounts>{};
  if (!costs) {
    // With no price from the base, the definition decides: if it has a price list the building is
    // not for sale, and if it has none there is nothing to pay.
    canAffordBuy_ = !buildingDef.Costs;
    return;
  }
  // A missing wallet makes every cost above 0 unaffordable.
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  bool affordable = true;
  for (const auto& [resource, amount] : *costs) {
    // A cost of 0 is always affordable, as the rows judge it.
    if (amount > 0 && (wallet == nullptr || wallet->GetResource(resource) < amount)) affordable = false;
  }
  canAffordBuy_ = affordable;
}

void BuyBuildingPopupController::ApplyBuyButton() {
  // Sets the state from all three flags each time, so a caller that changed one of them need not
  // know the others.
  if (KorvelStandardButton* buy = BuyButtonBuy.get()) buy->SetActive(isUnlocked && canAffordBuy_ && !energyShort_);
}

void BuyBuildingPopupController::UpdateGemSection() {
  KorvelStandardButton* gems = BuyWithGemsButton.get();
  if (gems == nullptr) return;
  const bool solar = BuildingId_ == BuildingId::SolarPanels;
  // The game object's SetActive decides whether the button is seen at all; the button's own
  // SetActive further down only follows whether the gems suffice.
  gems->gameObject()->SetActive(solar);
  if (!solar) return;
  ContentManager* content = KorvelSystem::CurrentContent();
  const int price = content != nullptr ? content->ServerConfig().SolarPanelGemPrice : 0;
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  const bool affordable = wallet != nullptr && wallet->GetResource(ResourceType::Premium) >= price;
  if (engine::Text* text = BuyWithGemsPriceText.get()) {
    text->SetText(std::to_string(price));
    if (ColorManager* colors = ui::FindColors())
      text->SetColor(affordable ? colors->KorvelBlueLight : colors->WarningRed);
  }
  gems->SetActive(affordable);
  if (auto* shine = gems->GetComponent<engine::ShineEffect>()) shine->SetEnabled(affordable);
}

void BuyBuildingPopupController::OnResourcesChanged(ResourceType, int64_t, int64_t) {
  // The listener is registered before the first offer is stored, so a change can arrive while
  // there is nothing to judge. The changed resource is ignored, since the price may hold several
  // and the gem button has its own.
  if (BuildingId_ == BuildingId::None) return;
  CheckCanAfford();
  ApplyBuyButton();
  UpdateGemSection();
}

void BuyBuildingPopupController::BuyBuilding() {
  BaseController* base = homeBase.get();
  // canAffordBuy_ is not tested here; a refusal by BuyNewBuilding shows as a null model, which
  // Bought handles.
  if (base == nullptr || !isUnlocked || energyShort_) return;
  Bought(base->BuyNewBuilding(BuildingId_, BuildingSavegameIndex, false).value);
}

void BuyBuildingPopupController::BuyBuildingWithGems() {
  BaseController* base = homeBase.get();
  // Gems pay for solar panels only, the same condition under which UpdateGemSection shows the
  // button. The last argument of BuyNewBuilding is what sets this purchase apart from the normal
  // one.
  if (base == nullptr || BuildingId_ != BuildingId::SolarPanels) return;
  Bought(base->BuyNewBuilding(BuildingId_, BuildingSavegameIndex, true).value);
}

void BuyBuildingPopupController::Bought(BuildingModel* model) {
  if (model == nullptr) return;  // refused: the popup stays open as it was
  KorvelSystem* system = KorvelSystem::Instance();
  if (system != nullptr && system->Menus) system->Menus->CloseAll(false);
  // Popups is reached through its concrete class here; if it is something else or absent, the cast
  // gives null and closing is skipped.
  if (auto* popups = system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr) {
    popups->CloseAll(false);
  }
  // The camera moves to the new building whether or not there is a system, while the sound below
  // needs both an audio source and the SoundFX component.
  ui::FocusOnObject(model->transform()->position(), kFocusSeconds, false, kFocusZoom, false, nullptr);
  SoundFX* sounds = system != nullptr ? system->GetComponent<SoundFX>() : nullptr;
  if (engine::AudioSource* audio = ui::FindHudAudio(); audio != nullptr && sounds != nullptr) {
    audio->PlayOneShot(sounds->BuildingBought());
  }
}

void BuyBuildingPopupController::describe(engine::Fields& f) {
  f("Headline", Headline)("BuildingIcon", BuildingIcon)("AmountText", AmountText)("UnlockedContent", UnlockedContent)(
      "LockedContent", LockedContent)("BuyCosts", BuyCosts)("BuyButtonBuy", BuyButtonBuy)(
      "BuyButtonNotNow", BuyButtonNotNow)("NeededToUnlock", NeededToUnlock)("EnergyDisplay", EnergyDisplay)(
      "NeededEnergyText", NeededEnergyText)("BuyWithGemsButton", BuyWithGemsButton)("BuyWithGemsPriceText",
                                                                                    BuyWithGemsPriceText);
}

void BuildBuyBuildingPopup(BuyBuildingPopupController& popup, PopupManager& popups) {
  using namespace screen;
  Transform* root = popup.transform();
  PopupTitle(root, "Buy building");
  constexpr float kW = 1000, kH = 640;
  if (engine::RectTransform* rt = engine::GetRectTransform(popup.gameObject())) rt->SetSizeDelta({kW, kH});
  // The plain title gives way to Headline, which names the building on offer.
  if (Transform* title = root->Find("Title")) title->gameObject()->SetActive(false);

  popup.Headline = TextAt("Headline", root, {0.5f, 1}, {0.5f, 1}, {0, -20}, {kW - 80, 70}, "", 44, kGold,
                          engine::TextAnchor::MiddleCenter);
  popup.BuildingIcon = IconAt("BuildingIcon", root, {0, 1}, {0, 1}, {50, -110}, 180);

  // Facts beside the icon: slots taken here and the energy need or yield.
  GameObject* facts = Node("Facts", root, {0, 1}, {0, 1}, {270, -110}, {680, 130});
  TextAt("AmountLabel", facts->transform(), {0, 1}, {0, 1}, {0, 0}, {280, 56}, "Built in this base", kSmallFont, kDim);
  popup.AmountText = TextAt("AmountText", facts->transform(), {0, 1}, {0, 1}, {290, 0}, {160, 56}, "0/0", kFont);
  GameObject* energy = Node("EnergyDisplay", facts->transform(), {0, 0}, {0, 0}, {0, 0}, {460, 56});
  TextAt("EnergyLabel", energy->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {220, 56}, "Energy", kSmallFont, kDim);
  IconAt("EnergyIcon", energy->transform(), {0, 0.5f}, {0, 0.5f}, {240, 0}, 44, "UI/Energy");
  popup.NeededEnergyText =
      TextAt("NeededEnergyText", energy->transform(), {0, 0.5f}, {0, 0.5f}, {290, 0}, {160, 56}, "0", kFont);
  popup.EnergyDisplay = energy;

  // Costs, or what unlocks the building.
  GameObject* unlocked = Node("UnlockedContent", root, {0.5f, 1}, {0.5f, 1}, {0, -320}, {kW - 100, 120});
  TextAt("CostsLabel", unlocked->transform(), {0, 1}, {0, 1}, {0, 0}, {300, 40}, "Costs", kSmallFont, kDim);
  GameObject* rows = Node("BuyCosts", unlocked->transform(), {0, 0}, {0, 0}, {0, 0}, {kW - 100, 70});
  auto* rowLayout = rows->AddComponent<engine::HorizontalLayoutGroup>();
  rowLayout->SetSpacing(16);
  // Four rows of 210 with three gaps of 16 take 888 of the 900 units. This count also limits how
  // many costs UpdateCostDisplay can show.
  for (int i = 0; i < 4; ++i) {
    popup.BuyCosts.emplace_back(CostRow("Cost" + std::to_string(i), rows->transform(), {210, 70}));
  }
  popup.UnlockedContent = unlocked;
  GameObject* locked = Node("LockedContent", root, {0.5f, 1}, {0.5f, 1}, {0, -320}, {kW - 100, 120});
  TextAt("LockedLabel", locked->transform(), {0, 1}, {0, 1}, {0, 0}, {kW - 100, 44}, "Locked - unlocks with",
         kSmallFont, kDim);
  popup.NeededToUnlock =
      TextAt("NeededToUnlock", locked->transform(), {0, 0}, {0, 0}, {0, 10}, {kW - 100, 60}, "", kFont, kGold);
  popup.LockedContent = locked;
  // Lies in the same place as UnlockedContent, so only one may be visible; Init switches between
  // them for each offer.
  locked->SetActive(false);

  // Buttons along the bottom: not now, gems (solar panels only), buy.
  KorvelStandardButton* notNow =
      SmallButton("BuyButtonNotNow", root, {0, 0}, {0, 0}, {50, 40}, {260, 96}, "Not now", nullptr, nullptr);
  // The button was made without a target, so its click is bound here, straight to CloseAll of the
  // popup manager.
  notNow->button()->clickBindings().Add(&popups, "CloseAll", false);
  popup.BuyButtonNotNow = notNow;
  // Three buttons of 260 share the 1000 units: 50 to 310, 370 to 630 and 690 to 950, so the outer
  // two keep their places when this one is hidden.
  KorvelStandardButton* gems = SmallButton("BuyWithGemsButton", root, {0.5f, 0}, {0.5f, 0}, {0, 40}, {260, 96}, "",
                                           &popup, "BuyBuildingWithGems");
  // The button's own label makes room for the gem icon and the price text.
  if (engine::Text* t = gems->Label.get()) t->gameObject()->SetActive(false);
  IconAt("GemIcon", gems->transform(), {0, 0.5f}, {0, 0.5f}, {20, 0}, 56, "ResIcons/Premium");
  popup.BuyWithGemsPriceText = TextAt("BuyWithGemsPriceText", gems->transform(), {1, 0.5f}, {1, 0.5f}, {-20, 0},
                                      {160, 60}, "0", kFont, Color::White(), engine::TextAnchor::MiddleRight);
  // Shine and button both start off; UpdateGemSection turns them on when the offer calls for it.
  gems->gameObject()->AddComponent<engine::ShineEffect>()->SetEnabled(false);
  gems->gameObject()->SetActive(false);
  popup.BuyWithGemsButton = gems;
  KorvelStandardButton* buy =
      SmallButton("BuyButtonBuy", root, {1, 0}, {1, 0}, {-50, 40}, {260, 96}, "Buy", &popup, "BuyBuilding");
  if (engine::Text* t = buy->Label.get()) t->SetFontSize(kFont);
  popup.BuyButtonBuy = buy;
}

}  // namespace korvel

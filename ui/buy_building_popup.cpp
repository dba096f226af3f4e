#include "ui/buy_building_popup.h"

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "content/content_manager.h"
#include "core/korvel_system.h"
#include "core/planet_scene_system.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/effects.h"
#include "ui/camera_link.h"
#include "ui/hud_controller.h"
#include "ui/korvel_standard_button.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/resource_displays.h"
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

void BuyBuildingPopupController::Init() {
  if (isInitialized) return;
  if (KorvelStandardButton* notNow = BuyButtonNotNow.get()) notNow->SetActive(true);
  WalletCheck();
  isInitialized = true;
}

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
  WalletCheck();
  ++shows;
  buildingDef = def;
  building = BuildingId_ = def.Id;
  spotIndex = BuildingSavegameIndex = buildingSpotIndex;
  isUnlocked = unlocked;
  homeBase = base;
  ColorManager* colors = ui::FindColors();
  ContentManager* content = KorvelSystem::CurrentContent();

  SetText(Headline, "Buy " + def.Name.value_or(std::string(engine::EnumName(def.Id))));
  if (engine::Image* icon = BuildingIcon.get(); icon != nullptr && content != nullptr) {
    icon->SetSprite(std::string_view(content->LoadBuildingIcon(def.Id)));
  }

  energyShort_ = false;
  if (unlocked) {
    Show(UnlockedContent, true);
    Show(LockedContent, false);
    UpdateCostDisplay();
    if (def.Id == BuildingId::IronDriller && BuyButtonBuy) {
      KorvelSystem* system = KorvelSystem::Instance();
      if (ITutorialDisplayManager* tutorial = system != nullptr ? system->TutorialDisplay.get() : nullptr) {
        tutorial->RegisterDynamicTarget("IronDrillerBuyButton", BuyButtonBuy->gameObject());
      }
    }
  } else {
    Show(LockedContent, true);
    Show(UnlockedContent, false);
    std::string needed;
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
  Show(EnergyDisplay, energy != EnergyUsageType::None);
  if (energy != EnergyUsageType::None) {
    engine::Text* text = NeededEnergyText.get();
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
      if (i >= BuyCosts.size()) break;
      if (ResourceDisplayController* row = BuyCosts[i].get()) {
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
  for (; i < BuyCosts.size(); ++i) {
    if (ResourceDisplayController* row = BuyCosts[i].get()) row->gameObject()->SetActive(false);
  }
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
    canAffordBuy_ = !buildingDef.Costs;
    return;
  }
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  bool affordable = true;
  for (const auto& [resource, amount] : *costs) {
    // A cost of 0 is always affordable, as the rows judge it.
    if (amount > 0 && (wallet == nullptr || wallet->GetResource(resource) < amount)) affordable = false;
  }
  canAffordBuy_ = affordable;
}

void BuyBuildingPopupController::ApplyBuyButton() {
  if (KorvelStandardButton* buy = BuyButtonBuy.get()) buy->SetActive(isUnlocked && canAffordBuy_ && !energyShort_);
}

void BuyBuildingPopupController::UpdateGemSection() {
  KorvelStandardButton* gems = BuyWithGemsButton.get();
  if (gems == nullptr) return;
  const bool solar = BuildingId_ == BuildingId::SolarPanels;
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
  if (BuildingId_ == BuildingId::None) return;
  CheckCanAfford();
  ApplyBuyButton();
  UpdateGemSection();
}

void BuyBuildingPopupController::BuyBuilding() {
  BaseController* base = homeBase.get();
  if (base == nullptr || !isUnlocked || energyShort_) return;
  Bought(base->BuyNewBuilding(BuildingId_, BuildingSavegameIndex, false));
}

void BuyBuildingPopupController::BuyBuildingWithGems() {
  BaseController* base = homeBase.get();
  if (base == nullptr || BuildingId_ != BuildingId::SolarPanels) return;
  Bought(base->BuyNewBuilding(BuildingId_, BuildingSavegameIndex, true));
}

void BuyBuildingPopupController::Bought(BuildingModel* model) {
  if (model == nullptr) return;  // refused: the popup stays open as it was
  KorvelSystem* system = KorvelSystem::Instance();
  if (system != nullptr && system->Menus) system->Menus->CloseAll(false);
  if (auto* popups = system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr) {
    popups->CloseAll(false);
  }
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

}  // namespace korvel

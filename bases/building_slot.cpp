/*
 * Runs the display of an empty building plot, showing its price, energy need and lock, and opens
 * the purchase popup on a tap. SetBuildingModel supplies the model and InitValues the definition
 * and price resources; until both have run, ActualizeCosts stops early. Wallet, purchase, tutorial
 * and planet events then lead back to ActualizeCosts, which checks the lock before it asks the
 * base for costs. Most of those refreshes are skipped while the plane is out of view, and the
 * plane's own component asks for one when it becomes visible. A separate component reveals
 * construction stages one click at a time.
 */
#include "bases/building_slot.h"

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "content/mappers.h"
#include "core/game_context.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/component_registry.h"
#include "engine/core/object_refs.h"
#include "engine/core/log.h"

namespace korvel {

namespace {

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
  if (engine::GameObject* g = go.get()) g->SetActive(active);
}

// For a component reference the whole game object is switched, not just the component.
template <class T>
void SetActive(const engine::Ref<T>& c, bool active) {
  if (T* t = c.get()) t->gameObject()->SetActive(active);
}

}  // namespace

void BuildingSlotController::describe(engine::Fields& f) {
  f("PriceText1", PriceText1)("PriceText2", PriceText2)("EnergyText", EnergyText)(
      "EnergyPriceObject", EnergyPriceObject)("ResourceIcon1", ResourceIcon1)("ResourceIcon2", ResourceIcon2)(
      "ResourceDisplay2", ResourceDisplay2)("Locked", Locked)("PricePanel", PricePanel)("Plane", Plane)("MainCanvas",
                                                                                                        MainCanvas);
}

// Without a planet lookup nothing is set up here, neither the camera nor the subscriptions.
void BuildingSlotController::Awake() {
  const GameContext& game = Game();
  IPlanetLookup* planet = game.planet;
  if (planet == nullptr) return;
  cam_ = game.TouchCam();
  if (engine::Canvas* canvas = MainCanvas.get()) canvas->SetWorldCamera(game.SurfaceCamera());
  SubscribeToWallet();
  tutorialStepSolved_ = Savegame::OnTutorialStepSolved.Subscribe([this](TutorialStepId) { ActualizeCosts(false); });
  // These two refreshes are forced, so they also reach plots that are out of view.
  baseEnabled_ = planet->BaseEnabled().Subscribe([this](BaseController*, bool) { ActualizeCosts(true); });
  planetLoaded_ = planet->PlanetLoaded().Subscribe([this](bool) { ActualizeCosts(true); });
}

void BuildingSlotController::OnEnable() { SubscribeToWallet(); }

void BuildingSlotController::OnDisable() { UnsubscribeAll(); }

void BuildingSlotController::OnDestroy() { UnsubscribeAll(); }

// The handlers capture this object, so none of them may outlive it.
void BuildingSlotController::UnsubscribeAll() {
  modelEnabled_.Reset();
  ResourceChangeHandler.Reset();
  buildingBought_.Reset();
  energyUpgradeBought_.Reset();
  tutorialStepSolved_.Reset();
  baseEnabled_.Reset();
  planetLoaded_.Reset();
}

// The active check lets Awake, OnEnable and each price refresh call this without stacking
// listeners. If the wallet does not exist yet, a later call tries again.
void BuildingSlotController::SubscribeToWallet() {
  if (ResourceChangeHandler.active()) return;
  ResourceWallet* wallet = Game().Wallet();
  if (wallet == nullptr) return;
  ResourceChangeHandler = wallet->Listen([this](ResourceType type, int64_t, int64_t) {
    // Only a change in a resource this plot charges triggers a refresh, and the return limits it
    // to one per change.
    for (ResourceType r : resources_) {
      if (r == type) {
        ActualizeCosts(false);
        return;
      }
    }
  });
}

void BuildingSlotController::SetBuildingModel(BuildingModel* model) {
  model_ = model;
  // A second binding replaces the first one's subscriptions, so each event is handled once.
  modelEnabled_ =
      model != nullptr ? model->OnModelEnabled.Subscribe([this] { ActualizeCosts(true); }) : engine::Subscription();
  buildingBought_ = Savegame::OnBuildingBought.Subscribe(
      [this](const std::string& baseId, BuildingId id, int index, int) { OnBuildingBought(baseId, id, index); });
  energyUpgradeBought_ =
      Savegame::OnEnergyUpgradeBought.Subscribe([this](BuildingModel*, int) { UpdateEnergyDisplay(); });
  // Has no effect on the display before InitValues has run, because ActualizeCosts stops while
  // initialized_ is false.
  ActualizeCosts(false);
}

// Prepares the icons for at most two price resources, in the order the definition's cost table
// lists them.
void BuildingSlotController::InitValues(BuildingId id) {
  if (engine::Image* icon2 = ResourceIcon2.get()) {
    // The second price display is taken to be the grandparent of its icon, and this replaces any
    // value ResourceDisplay2 had. Moving the icon in the hierarchy changes which object gets
    // hidden.
    engine::Transform* parent = icon2->transform()->parent();
    engine::Transform* grand = parent != nullptr ? parent->parent() : nullptr;
    ResourceDisplay2 = grand != nullptr ? grand->gameObject() : nullptr;
  }
  colors_ = Game().CentralComponent<ColorManager>();
  ContentManager* content = Game().Content();
  def_ = content != nullptr ? content->GetBuilding(id) : nullptr;
  // Returning here leaves initialized_ unset on a first call, so later refreshes do not go on to
  // use a missing definition.
  if (def_ == nullptr || !def_->Costs) {
    engine::Log::Info("Some definition is null in slot for building " + std::string(engine::EnumName(id)));
    return;
  }
  resources_.clear();
  for (const auto& [resource, formula] : *def_->Costs) {
    (void)formula;
    resources_.push_back(resource);
  }
  if (!resources_.empty()) {
    if (engine::Image* icon1 = ResourceIcon1.get())
      icon1->SetSprite("ResIcons/" + std::string(engine::EnumName(resources_[0])));
  }
  if (resources_.size() < 2) {
    SetActive(ResourceDisplay2, false);
  } else {
    SetActive(ResourceDisplay2, true);
    if (engine::Image* icon2 = ResourceIcon2.get()) {
      icon2->gameObject()->SetActive(true);
      icon2->SetSprite("ResIcons/" + std::string(engine::EnumName(resources_[1])));
    }
  }
  // Has to be set before the call below, which would otherwise stop at its initialized_ check.
  initialized_ = true;
  ActualizeCosts(true);
}

BaseController* BuildingSlotController::HomeBase() const {
  BuildingModel* model = model_.get();
  return model != nullptr ? Game().GetBase(model->BaseID) : nullptr;
}

// The amount is written before the colors are looked up, so it appears even without a color
// manager.
void BuildingSlotController::ShowPrice(engine::Text* text, int64_t price, ResourceType resource) {
  if (text == nullptr) return;
  text->SetText(KorvelUtility::FormatNumber(static_cast<double>(price), true));
  ColorManager* colors = colors_.get();
  if (colors == nullptr) return;
  ResourceWallet* wallet = Game().Wallet();
  // The conditional produces a temporary map, and binding it to a const reference keeps it alive
  // to the end of the function. Without a wallet the map is empty and the price turns red.
  const auto& amounts = wallet != nullptr ? wallet->GetResources() : ResourceAmounts{};
  auto held = amounts.find(resource);
  // Holding exactly the price is enough: 500 held against 500 gives the normal color, 499 gives
  // red. A resource missing from the wallet counts as not affordable, even at price 0.
  text->SetColor(held != amounts.end() && price <= held->second ? colors->NormalText : colors->WarningRed);
}

void BuildingSlotController::ActualizeCosts(bool force) {
  if (!Game().IsPlanetLoaded()) return;
  BuildingModel* model = model_.get();
  engine::Renderer* plane = Plane.get();
  if (model == nullptr || plane == nullptr) return;
  // Unforced refreshes cost nothing more for a plot nobody can see.
  if (!force && !plane->isVisible()) return;
  BaseController* base = HomeBase();
  if (!initialized_ || base == nullptr) {
    engine::Log::Info("Home base null? " + model->BaseID);
    return;
  }
  ++refreshCount_;
  SubscribeToWallet();
  // Also guards the use of def_ below, since CheckIsUnlocked returns false when it is null.
  if (!CheckIsUnlocked()) {
    SetActive(PricePanel, false);
    return;
  }
  // The purchase's own computation: the plot shows exactly what a tap on Buy would charge.
  std::optional<ResourceAmounts> costs = base->GetBuildingCosts(def_->Id);
  if (!costs) {
    // The price list has run out: nothing more of this kind is for sale.
    SetActive(PricePanel, false);
    SetActive(Locked, true);
    return;
  }
  SetActive(PricePanel, true);
  UpdateEnergyDisplay();
  // A resource absent from the computed costs is priced at 0.
  auto price = [&costs](ResourceType r) {
    auto it = costs->find(r);
    return it == costs->end() ? int64_t{0} : it->second;
  };
  if (resources_.empty()) return;
  ShowPrice(PriceText1.get(), price(resources_[0]), resources_[0]);
  if (resources_.size() < 2) return;
  const int64_t second = price(resources_[1]);
  // A second resource can be listed in the definition yet cost nothing at this point. Its display
  // is then hidden, and it returns once the price is above 0. The first price is shown even at 0.
  if (second > 0) {
    SetActive(ResourceDisplay2, true);
    ShowPrice(PriceText2.get(), second, resources_[1]);
  } else {
    SetActive(ResourceDisplay2, false);
  }
}

// Tests the base, then the tutorial, then the building's own unlock condition. The first two
// return without touching the panels, so the caller has to hide the price itself, as
// ActualizeCosts does.
bool BuildingSlotController::CheckIsUnlocked() {
  // Reset on each call so that OnTap sees the result of this check and not of an earlier one.
  isTutorialLock_ = false;
  if (def_ == nullptr) return false;
  const GameContext& game = Game();
  BuildingModel* model = model_.get();
  if (model != nullptr && game.planet != nullptr) {
    BaseController* base = game.GetBase(model->BaseID);
    if (base == nullptr || !base->isUnlocked()) {
      isUnlocked_ = false;
      return false;
    }
    // Only the first iron-driller plot is usable during the first part of the tutorial.
    if (game.GetCurrentPlanetID() == "Planet_01" && !Savegame::IsTutorialStepSolved(TutorialStepId::T02_ClaimReward) &&
        model->ID == BuildingId::IronDriller && model->GetSavegameIndex() != 0) {
      isUnlocked_ = false;
      isTutorialLock_ = true;
      return false;
    }
  }
  // Only the Building unlock type sets a condition here: at least one UnlockBuilding must be
  // owned. Any other type counts as unlocked.
  isUnlocked_ = def_->UnlockType != UnlockType::Building || Savegame::GetBuildingCount(def_->UnlockBuilding) > 0;
  SetActive(PricePanel, isUnlocked_);
  SetActive(Locked, !isUnlocked_);
  return isUnlocked_;
}

// Hidden when no energy system is active or the building uses no energy. With a usage of 5, having
// 5 available keeps the normal color and 4 turns it red.
void BuildingSlotController::UpdateEnergyDisplay() {
  engine::GameObject* energy = EnergyPriceObject.get();
  if (energy == nullptr) return;
  const GameContext& game = Game();
  if (game.planet == nullptr || def_ == nullptr || game.GetActiveEnergySystem() == EnergyUsageType::None ||
      def_->EnergyUsage <= 0) {
    energy->SetActive(false);
    return;
  }
  energy->SetActive(true);
  if (engine::Text* text = EnergyText.get()) {
    text->SetText(std::to_string(def_->EnergyUsage));
    if (ColorManager* colors = colors_.get()) {
      text->SetColor(game.GetAvailableEnergy() < def_->EnergyUsage ? colors->WarningRed : colors->OverchargeFuelBar);
    }
  }
}

void BuildingSlotController::OnBuildingBought(const std::string& baseId, BuildingId id, int index) {
  BuildingModel* model = model_.get();
  if (model == nullptr) return;
  // The plot's own purchase needs no refresh here.
  if (baseId == model->BaseID && id == model->ID && index == model->GetSavegameIndex()) return;
  // Comes before the filter on building kind because any other purchase may change the available
  // energy.
  UpdateEnergyDisplay();
  // An unlocked plot reprices only when its own kind is bought. A locked one passes this line and
  // is refreshed below only if the purchase was the building that unlocks it.
  if (isUnlocked_ && def_ != nullptr && id != def_->Id) return;
  if (model->ContentDefinition() == nullptr) engine::Log::Info("this building needs a def! " + gameObject()->name());
  if (isUnlocked_ || (def_ != nullptr && id == def_->UnlockBuilding)) ActualizeCosts(false);
}

void BuildingSlotController::OnTap() {
  if (PanZoomCamera* cam = cam_.get()) {
    // A release at the end of a camera drag or pinch must not count as a tap.
    if (cam->IsDragging() || cam->IsPinching()) return;
  }
  // Rechecked here because the stored flags may be old if refreshes were skipped out of view.
  CheckIsUnlocked();
  if (isTutorialLock_ || def_ == nullptr) return;
  BuildingModel* model = model_.get();
  if (model == nullptr) return;
  if (IPopupManager* popups = Game().Popups()) {
    // Opens for a locked building too, with isUnlocked_ telling the popup which case it has. Only
    // the tutorial lock blocks the tap entirely.
    popups->ShowBuyBuildingController(*def_, model->GetSavegameIndex(), isUnlocked_, HomeBase());
  }
}

void BuildingSlotController::OnPointerClick(engine::PointerEventData&) { OnTap(); }

// ---- plane and staged construction ----------------------------------------------------------------

void BuildingSlotPlaneController::describe(engine::Fields& f) { f("Slot", Slot); }

// Catches up on changes whose unforced refresh was dropped while the plane was unseen.
void BuildingSlotPlaneController::OnBecameVisible() {
  if (BuildingSlotController* slot = Slot.get()) slot->ActualizeCosts(false);
}

void BuildController::describe(engine::Fields& f) {
  f("Title", Title)("States", States)("index", index)("UpgradeButton", UpgradeButton);
}

void BuildController::Start() {
  // Differs from any index of 0 or more, so the first Update applies the stages.
  lastIndex = -1;
  if (engine::Button* button = UpgradeButton.get()) {
    click_ = button->onClick().Subscribe([this] { Upgrade(); });
    if (engine::Text* label = button->gameObject()->GetComponentInChildren<engine::Text>(true)) label->SetText(Title);
  }
}

// Stages add up: with four states and index 2, the first two are active and the last two are not.
// Nothing is touched while index stays the same.
void BuildController::Update() {
  if (index == lastIndex) return;
  for (size_t i = 0; i < States.size(); ++i) {
    if (engine::GameObject* stage = States[i].get()) stage->SetActive(static_cast<int>(i) < index);
  }
  lastIndex = index;
}

// Only moves index; the next Update switches the objects. With four states and a start at 0, the
// fourth click brings index to 4, which shows the last stage and disables the button.
void BuildController::Upgrade() {
  index += 1;
  if (index >= static_cast<int>(States.size())) {
    if (engine::Button* button = UpgradeButton.get()) button->SetInteractable(false);
  }
}

}  // namespace korvel

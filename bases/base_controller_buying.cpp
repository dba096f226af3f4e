// The base's operations that spend resources or end the planet: buying a building, upgrades,
// robot arms, the upgrade icons and the spacecraft launch. Every refusal happens before anything
// is paid or changed; RemoveResources pays a whole cost map or nothing.
#include <algorithm>
#include <limits>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/premium_spent.h"
#include "buildings/production_building_tier2_controller.h"
#include "content/content_manager.h"
#include "core/delayed_event_handler.h"
#include "core/game_context.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/numbers.h"
#include "engine/world/math.h"
#include "logistics/robot_arm_controller.h"
#include "logistics/spacecraft.h"

namespace korvel {

namespace {

// Used twice by LaunchSpacecraft, for the countdown the HUD shows and for the ignition delay, so
// the rocket starts as the display runs out.
constexpr float kLaunchCountdownSeconds = 5;
// Counted from the start of the launch, not from ignition: with the countdown at 5 s, the planet
// selection follows 5 s after the rocket starts.
constexpr float kPlanetSelectionSeconds = 10;
constexpr float kCameraFlightSeconds = 10;
// Shorter than the flight, so the camera faces the rocket fully from 6 s on and only backs away
// for the remaining 4 s.
constexpr float kCameraTurnSeconds = 6;
constexpr float kCameraBackwardSpeed = 7;
constexpr float kFirstArmOfGameRatio = 0.7f;
constexpr size_t kPremiumReportsKept = 64;

// Null both without loaded content and for an id the content does not define; BuyNewBuilding does
// its own lookup because it reports the two cases differently.
const BuildingDefinition* Definition(BuildingId id) {
  ContentManager* content = Game().Content();
  return content != nullptr ? content->GetBuilding(id) : nullptr;
}

// Only the Building unlock type can block a purchase here; every other type passes. The required
// building is counted through the savegame as a whole, so one standing in another base satisfies
// it too.
bool UnlockMet(const BuildingDefinition& def) {
  return def.UnlockType != UnlockType::Building || Savegame::GetBuildingCount(def.UnlockBuilding) > 0;
}

// A savegame without bases, a base without an entry and an empty entry all count as 0 records, so
// a base never built in starts at price level 0.
int RecordsInBase(const std::string& baseId, BuildingId id) {
  if (!Savegame::Data.Bases) return 0;
  auto it = Savegame::Data.Bases->find(baseId);
  return it == Savegame::Data.Bases->end() || !it->second ? 0 : it->second->GetBoughtBuildingCount(id);
}

int64_t Premium(const ResourceAmounts& costs) {
  auto it = costs.find(ResourceType::Premium);
  return it == costs.end() ? 0 : it->second;
}

// Costs are 64-bit while reports take an int: 3,000,000,000 is reported as 2,147,483,647 instead
// of wrapping, and a negative amount as 0.
int ToReportedAmount(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max())); }

// Missing wallet entries count as 0, as RemoveResources sees them.
bool Covers(const ResourceAmounts& wallet, const ResourceAmounts& costs) {
  // Holding exactly the price is enough, and an empty cost map is covered by any wallet.
  return std::all_of(costs.begin(), costs.end(), [&wallet](const auto& cost) {
    auto held = wallet.find(cost.first);
    return (held == wallet.end() ? 0 : held->second) >= cost.second;
  });
}

// The costs of the model's next upgrade, or why it has none.
PurchaseResult<ResourceAmounts> PricedUpgrade(BuildingModel* model) {
  // The one place that decides whether an upgrade can be priced. BuyUpgrade passes the reason on
  // and GetUpgradeCosts drops it, so the shown price and the paid one cannot drift apart. The
  // order of the tests is the order of refusals promised in the header.
  if (model == nullptr) return Refusal::NoBuilding;
  ContentManager* content = Game().Content();
  if (content == nullptr) return Refusal::NoPlanet;
  const BuildingDefinition* def = model->ContentDefinition();
  if (def == nullptr) return Refusal::UnknownBuilding;
  // By default the level is shared by all buildings of the kind; the energy branch replaces it
  // with the level in the building's own record, so two nuclear plants can have different prices.
  int level = Savegame::GetUpgradeLevel(model->ID);
  if (def->Type == BuildingType::Energy) {
    // Only nuclear buildings keep a level of their own; a solar panel has no upgrade.
    BuildingModelData* record = model->Data();
    if (record == nullptr) return Refusal::NotBought;
    if (!record->NPP) return Refusal::NotForSale;
    level = record->NPP->Level;
  }
  const UpgradeRewardDefinition* upgrade = content->GetUpgrade(model->ID);
  if (upgrade == nullptr) return Refusal::NotForSale;
  std::optional<ResourceAmounts> costs = BaseController::CostsAtLevel(upgrade->Costs, level);
  if (!costs) return Refusal::PriceListEnded;
  return PurchaseResult<ResourceAmounts>(std::move(*costs));
}

// Sound is optional: without a HUD, its audio source or the sound set the upgrade still counts and
// stays silent.
void PlayLevelUp() {
  const GameContext& game = Game();
  IHUDController* hud = game.HUD();
  engine::AudioSource* audio = hud != nullptr ? hud->HudAudioSource() : nullptr;
  ISoundFX* sounds = game.SoundFX();
  if (audio != nullptr && sounds != nullptr) audio->PlayOneShot(sounds->LevelupBuilding());
}

}  // namespace

// Keeps the newest 64 reports, dropping the oldest when a 65th arrives. The list is filled whether
// or not an analytics hook exists.
void TrackPremiumSpent(const std::string& onWhat, const std::string& type, int amount) {
  auto& reports = PremiumSpentReports();
  if (reports.size() >= kPremiumReportsKept) reports.erase(reports.begin());
  reports.push_back({onWhat, type, amount});
  if (IAnalyticsHooks* analytics = Game().Analytics()) analytics->TrackPremiumSpent(onWhat, type, amount);
}

// Returns the live list itself, so changes by a caller are seen by everyone who reads it.
std::vector<PremiumSpentReport>& PremiumSpentReports() {
  static std::vector<PremiumSpentReport> reports;
  return reports;
}

// ---- prices ---------------------------------------------------------------------------------------

std::optional<ResourceAmounts> BaseController::CostsAtLevel(const std::optional<CostMap>& costs, int level) {
  // An empty result and no result mean different things: no cost table gives an empty map, which
  // costs nothing, while a price list that has run out gives nullopt, which refuses the purchase.
  ResourceAmounts out;
  if (!costs) return out;
  for (const auto& [resource, formula] : *costs) {
    // A list of three values prices levels 0, 1 and 2; level 3 ends it. One exhausted resource
    // makes the whole price unavailable, even if the other formulas could still be calculated.
    if (formula.Type == FormulaType::ValueList &&
        (!formula.Values || level < 0 || static_cast<size_t>(level) >= formula.Values->size())) {
      return std::nullopt;
    }
    // A formula result of 12.9 costs 12, and a negative one costs 0, so a purchase never adds
    // resources to the wallet.
    out.insert_or_assign(resource, std::max<int64_t>(0, engine::FloatToInt64(formula.Calc(level))));
  }
  return out;
}

// With 5 records of which 2 were bought with gems the level is 3, so gem purchases do not make the
// next normal one dearer. The gem count is not kept per base here, so it can exceed this base's
// records; the lower bound of 0 keeps the level valid for value lists.
int BaseController::GetPriceLevel(BuildingId id) const {
  const BuildingDefinition* def = Definition(id);
  const int n =
      def != nullptr && def->CalcCostOverAllBases ? Savegame::GetBuildingCount(id) : RecordsInBase(BaseID, id);
  return std::max(0, n - Savegame::HowManyBoughtWithGems(id));
}

// An unknown kind yields nullopt and is not for sale; a known kind without a cost table yields an
// empty map and is free.
std::optional<ResourceAmounts> BaseController::GetBuildingCosts(BuildingId id) const {
  const BuildingDefinition* def = Definition(id);
  if (def == nullptr) return std::nullopt;
  return CostsAtLevel(def->Costs, GetPriceLevel(id));
}

// All refusals of PricedUpgrade become nullopt here; callers that must tell the player why need
// the refusal itself.
std::optional<ResourceAmounts> BaseController::GetUpgradeCosts(BuildingModel* model) const {
  PurchaseResult<ResourceAmounts> costs = PricedUpgrade(model);
  if (!costs) return std::nullopt;
  return std::move(costs.value);
}

// Finds the lowest gap, not the end of the list: with records at 0 and 2 the answer is 1. It is -1
// when every plot has a record.
int BaseController::FirstFreeIndex(BuildingId id) const {
  const int max = GetMaxBuildings(id);
  for (int k = 0; k < max; ++k) {
    if (!HasRecord(id, k)) return k;
  }
  return -1;
}

// ---- buying ---------------------------------------------------------------------------------------

PurchaseResult<BuildingModel*> BaseController::BuyNewBuilding(BuildingId id, int buildingIndex,
                                                              bool buySolarPanelsWithGems) {
  // Taken before anything is recorded or enabled; the comparison with the count after
  // EnableBuilding detects the base's first production building.
  const int before = GetProductionBuildingCount();
  ContentManager* content = Game().Content();
  const BuildingDefinition* def = content != nullptr ? content->GetBuilding(id) : nullptr;
  if (def == nullptr) {
    const Refusal reason = content == nullptr ? Refusal::NoPlanet : Refusal::UnknownBuilding;
    engine::Log::Error("BuyNewBuilding refused (" + std::string(ToString(reason)) + "): no definition of " +
                       std::string(engine::EnumName(id)));
    return reason;
  }
  // A locked base shows no plots; nothing can be built there before its area opens.
  if (!isEnabled) return Refusal::BaseLocked;
  if (!UnlockMet(*def)) return Refusal::UnlockMissing;
  const int owned = RecordsInBase(BaseID, id);
  if (owned >= GetMaxBuildings(id)) return Refusal::MaxReached;
  // The plot must be one of this base's and still free: the record could not be stored otherwise,
  // and the player would have paid for nothing.
  if (buildingIndex == -1) buildingIndex = FirstFreeIndex(id);
  // Runs after -1 has been replaced, so it catches a failed search as well as an index passed in
  // from outside the list.
  if (buildingIndex < 0 || buildingIndex >= GetMaxBuildings(id)) return Refusal::NoSuchPlot;
  if (HasRecord(id, buildingIndex)) return Refusal::PlotTaken;
  // Only solar panels are sold for gems.
  if (buySolarPanelsWithGems && id != BuildingId::SolarPanels) return Refusal::NotSoldForGems;

  ResourceAmounts cost;
  // Holds only the premium part of a normal price. A sale for gems leaves it at 0 and is reported
  // under its own name below, so the same gems are not reported twice.
  int64_t gemsSpent = 0;
  const int gemPrice = std::max(0, content->ServerConfig().SolarPanelGemPrice);
  if (buySolarPanelsWithGems) {
    // A planet whose tuning names no gem price sells no panels for gems rather than for free.
    if (gemPrice <= 0) return Refusal::NoGemPrice;
    cost.insert_or_assign(ResourceType::Premium, gemPrice);
  } else {
    std::optional<ResourceAmounts> costs = GetBuildingCosts(id);
    if (!costs) return Refusal::PriceListEnded;
    cost = std::move(*costs);
    gemsSpent = Premium(cost);
  }
  ResourceWallet* wallet = Game().Wallet();
  if (wallet == nullptr) return Refusal::NoPlanet;
  // The last possible refusal. Everything below runs with the price already paid and must not
  // return early, or the player would lose the resources without a building.
  if (!wallet->RemoveResources(cost)) return Refusal::CannotAfford;

  auto record = CreateBuildingModelData(*def, buildingIndex);
  // Tested before AddBuilding stores this purchase, so the count covers only melters recorded
  // earlier, in any base.
  if (id == BuildingId::IronMelter && Savegame::GetBuildingCount(BuildingId::IronMelter) == 1) {
    ITutorialDisplayManager* tutorial = Game().TutorialDisplay();
    const ObjectList* list = GetAllBuildingsOfType(id);
    if (tutorial != nullptr && list != nullptr) {
      tutorial->RegisterDynamicTarget("FirstIronMelterBuilding", (*list)[static_cast<size_t>(buildingIndex)].get());
    }
  }
  const std::string idName(engine::EnumName(id));
  if (gemsSpent > 0) TrackPremiumSpent("BuyBuilding", idName, ToReportedAmount(gemsSpent));
  if (buySolarPanelsWithGems) {
    // Raises the gem count along with the record added below, which keeps the normal price
    // unchanged: 4 records with 1 for gems is level 3, and 5 with 2 is level 3 again.
    Savegame::OnBuildingBoughtWithGems(def->Id);
    TrackPremiumSpent("BuySolarPanel", idName, gemPrice);
  }
  // The record goes into the savegame before the object is enabled, so code started by
  // EnableBuilding can already find it. The record is moved away here and must not be used
  // afterwards.
  Savegame::AddBuilding(BaseID, id, std::move(record), true);
  BuildingModel* model = EnableBuilding(id, buildingIndex, true);
  // Raised only on the step from 0 to 1, so buying another kind of building first does not trigger
  // it.
  if (before == 0 && GetProductionBuildingCount() == 1) {
    if (ICentralSystem* system = Game().system) system->RaiseFirstProdBuildingBought(BaseID);
  }
  CheckBuildingSupports();
  if (def->OfflineStorageIncrease) {
    if (IHUDController* hud = Game().HUD()) {
      hud->ShowOfflineStorageNotification(*def->OfflineStorageIncrease);
    }
  }
  return PurchaseResult<BuildingModel*>(model);
}

// Answers whether the kind is open and its normal price affordable. It looks neither at free plots
// nor at the gem price; BuyNewBuilding tests those itself.
bool BaseController::BuildingIsBuyable(BuildingId id) const {
  if (!isEnabled) return false;
  const BuildingDefinition* def = Definition(id);
  if (def == nullptr || !UnlockMet(*def)) return false;
  std::optional<ResourceAmounts> costs = GetBuildingCosts(id);
  ResourceWallet* wallet = Game().Wallet();
  return costs && wallet != nullptr && Covers(wallet->GetResources(), *costs);
}

// ---- upgrades -------------------------------------------------------------------------------------

PurchaseResult<> BaseController::BuyUpgrade(BuildingModel* model) {
  PurchaseResult<ResourceAmounts> cost = PricedUpgrade(model);
  if (!cost) return cost.reason;
  ResourceWallet* wallet = Game().Wallet();
  if (wallet == nullptr) return Refusal::NoPlanet;
  if (!wallet->RemoveResources(cost.value)) return Refusal::CannotAfford;
  const BuildingDefinition* def = model->ContentDefinition();  // PricedUpgrade found it
  // Energy buildings raise the level in their own record, other kinds the level shared by the
  // kind, matching where PricedUpgrade read it. The event goes out only when the record reports a
  // new level.
  if (def->Type == BuildingType::Energy) {
    // The record's own level; the model reads its record through Data().
    if (std::optional<int> newLevel = Savegame::UpgradeEnergyRecord(model->Data())) {
      Savegame::OnEnergyUpgradeBought.Raise(model, *newLevel);
    }
  } else {
    Savegame::AddUpgradeLevel(model->ID);
  }
  // Must follow the level change, since totals computed before it would still reflect the old
  // level.
  Game().InvalidateTotals();
  const int64_t gemsSpent = Premium(cost.value);
  if (gemsSpent > 0)
    TrackPremiumSpent("UpgradeBuilding", std::string(engine::EnumName(model->ID)), ToReportedAmount(gemsSpent));
  PlayLevelUp();
  // The next level has its own price, so an icon that was right before the purchase may now
  // promise too much.
  CheckForUpgradeIcons();
  return Refusal::Ok;
}

// Judges the kind, not one building, using its shared level. A kind with no enabled building in
// this base is never affordable, as there is nothing to show an icon on.
bool BaseController::CanAffordBuildingUpgrade(BuildingId id, const ResourceAmounts& wallet) const {
  if (GetEnabledBuildings(id).empty()) return false;
  ContentManager* content = Game().Content();
  const UpgradeRewardDefinition* upgrade = content != nullptr ? content->GetUpgrade(id) : nullptr;
  // No icon for a kind that cannot be upgraded: the icon promises a purchase the menu allows.
  if (upgrade == nullptr) return false;
  std::optional<ResourceAmounts> cost = CostsAtLevel(upgrade->Costs, Savegame::GetUpgradeLevel(id));
  return cost && Covers(wallet, *cost);
}

// The record's NPP part is tested first, so solar panels and plants without a record get no icon.
bool BaseController::CanAffordPowerPlantUpgrade(BuildingModel* model) const {
  if (model == nullptr || model->Data() == nullptr || !model->Data()->NPP) return false;
  std::optional<ResourceAmounts> cost = GetUpgradeCosts(model);
  ResourceWallet* wallet = Game().Wallet();
  return cost && wallet != nullptr && wallet->CanAfford(*cost);
}

void BaseController::RefreshUpgradeIcons() {
  // Cleared before the work, so a mark set during the refresh survives and leads to another one.
  upgradeIconsDirty_ = false;
  ResourceWallet* wallet = Game().Wallet();
  for (const auto& [id, list] : buildings) {
    const BuildingDefinition* def = Definition(id);
    if (def == nullptr) continue;
    std::optional<bool> kindAffordable;  // one test per kind, not per building
    for (const auto& ref : list) {
      engine::GameObject* go = ref.get();
      if (go == nullptr || !go->activeSelf()) continue;
      BuildingModel* model = go->GetComponent<BuildingModel>();
      if (model == nullptr || model->Data() == nullptr) continue;
      engine::GameObject* icon = model->UpgradeIcon.get();
      if (icon == nullptr) continue;
      bool show = false;
      if (wallet != nullptr) {
        if (def->Type == BuildingType::Energy) {
          show = CanAffordPowerPlantUpgrade(model);
        } else {
          // Computed at the first building that has an icon and reused for the rest of the kind,
          // whose level is shared. Energy buildings are asked one by one because each has its own
          // level.
          if (!kindAffordable) kindAffordable = CanAffordBuildingUpgrade(id, wallet->GetResources());
          show = *kindAffordable;
        }
      }
      // Without a wallet the icon is switched off rather than left as it was.
      icon->SetActive(show);
    }
  }
}

// ---- robot arms -----------------------------------------------------------------------------------

PurchaseResult<> BaseController::BuyRobotArm(BuildingModel* model) {
  if (model == nullptr) return Refusal::NoBuilding;
  ContentManager* content = Game().Content();
  const BuildingDefinition* def = model->ContentDefinition();
  BuildingModelData* record = model->Data();
  // Only a bought tier-2 building of this base takes an arm, and only one.
  if (content == nullptr) return Refusal::NoPlanet;
  if (def == nullptr) return Refusal::UnknownBuilding;
  if (def->Type != BuildingType::ProductionTier2) return Refusal::NotTier2;
  if (record == nullptr || !record->ProductionT2) return Refusal::NotBought;
  if (record->ProductionT2->RobotArmBought) return Refusal::AlreadyBought;
  // The purchase is saved by base, kind and index, so the index must lead back to this very object
  // in this base's list; otherwise the arm would be recorded for a different building.
  const int index = model->GetSavegameIndex();
  const ObjectList* list = GetAllBuildingsOfType(model->ID);
  if (model->GetBaseId() != BaseID || list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size() ||
      (*list)[static_cast<size_t>(index)].get() != model->gameObject()) {
    return Refusal::NotInThisBase;
  }
  const CostMap* costs = content->GetAddOnCosts(BaseID, AddOnId::RobotArmCosts, model->ID);
  if (costs == nullptr || costs->empty()) return Refusal::NotForSale;
  // Arms already enabled set the price: with two enabled, the next is priced at level 2. It is
  // read before the new arm is switched on below.
  const int level = GetAmountOfAllEnabledRobotArms();
  // Only the first entry is priced.
  std::optional<CostMap> first(std::in_place);
  first->insert_or_assign(costs->begin()->first, costs->begin()->second);
  std::optional<ResourceAmounts> cost = CostsAtLevel(first, level);
  if (!cost) return Refusal::PriceListEnded;
  ResourceWallet* wallet = Game().Wallet();
  if (wallet == nullptr) return Refusal::NoPlanet;
  if (!wallet->RemoveResources(*cost)) return Refusal::CannotAfford;

  const GameContext& game = Game();
  // Must be read before the savegame records this arm, or the total would no longer be 0. Only the
  // first arm on Planet_01 starts at 0.7; all others start at 1.
  const bool firstArmOfGame = game.GetCurrentPlanetID() == "Planet_01" && game.GetTotalAmountOfBoughtRobotArms() == 0;
  Savegame::BuyRobotArm(BaseID, model->ID, index);
  game.InvalidateTotals();
  const float ratio = firstArmOfGame ? kFirstArmOfGameRatio : 1.0f;
  auto* t2 = model->GetComponent<ProductionBuildingTier2Controller>();
  // Without an arm controller, a child object named RobotArm is shown instead. If neither exists
  // the purchase still stands, as it is already in the savegame.
  if (RobotArmController* arm = t2 != nullptr ? t2->RobotArm.get() : nullptr) {
    arm->gameObject()->SetActive(true);
    arm->Initialize();
    arm->SingleGrabPercentage = ratio;
  } else if (engine::Transform* armObject = model->gameObject()->transform()->Find("RobotArm")) {
    armObject->gameObject()->SetActive(true);
  }
  // The same ratio the controller received goes into the record, so the saved value and the
  // running arm agree.
  record->ProductionT2->RobotArmRatio = ratio;
  record->ProductionT2->RobotArmNewValue = true;
  onRobotArmBought.Raise(BaseID, model->ID, index);
  const int64_t gems = Premium(*cost);
  if (gems > 0) TrackPremiumSpent("BuyRobot", std::string(engine::EnumName(model->ID)), ToReportedAmount(gems));
  Savegame::AddCustomEvent(TutorialEventId::RobotArmBought);
  return Refusal::Ok;
}

// ---- launch ---------------------------------------------------------------------------------------

void BaseController::LaunchSpacecraft() {
  // A repeated press does nothing, and so does a base whose spacecraft list is empty or has more
  // than one entry.
  if (launchStarted_ || SpaceCrafts.size() != 1) return;
  BuildingModel* model = SpaceCrafts.front().get();
  if (model == nullptr) return;
  const BuildingDefinition* def = model->ContentDefinition();
  BuildingModelData* record = model->Data();
  // The launch button only comes on with every fuel loaded; the launch checks it again.
  if (def == nullptr || record == nullptr || !SpacecraftFuel::IsComplete(*def, record->Spacecraft.get())) {
    engine::Log::Info("LaunchSpacecraft refused: the spacecraft of " + BaseID + " is not bought or not fuelled");
    return;
  }
  const GameContext& game = Game();
  DelayedEventHandler* queue = game.DelayedEvents();
  if (queue == nullptr) return;
  // Set only after every check has passed, so a refused launch can be tried again. Nothing here
  // resets it. The queue is required because ignition depends on it, while a missing HUD, menu or
  // camera is just skipped.
  launchStarted_ = true;
  if (IPlanetLookup* planet = game.planet) planet->ShowBackground();
  if (IMenuController* menus = game.Menus()) menus->CloseAll(false);
  if (IHUDController* hud = game.HUD()) hud->ShowLaunchCountdown(kLaunchCountdownSeconds);
  if (PanZoomCamera* cam = game.TouchCam()) cam->LockInput();
  SpacecraftController* rocket = model->gameObject()->GetComponentInChildren<SpacecraftController>(true);
  // Without a look-at point the camera aims at the building object itself.
  engine::Transform* target = rocket != nullptr ? rocket->LookAtPoint.get() : nullptr;
  StartRoutine(LaunchCameraRoutine(target != nullptr ? target : model->gameObject()->transform()));
  engine::Ref<SpacecraftController> rocketRef(rocket);
  // Holds a reference instead of the raw pointer and tests it when the delay ends, because the
  // rocket may be gone after 5 s.
  queue->EnqueueEntry(kLaunchCountdownSeconds, [rocketRef] {
    if (SpacecraftController* r = rocketRef.get()) r->Launch();
  });
  queue->EnqueueEntry(kPlanetSelectionSeconds, [] {
    if (IPopupManager* popups = Game().Popups()) popups->FadeInPlanetSelection(true);
  });
}

engine::Routine BaseController::LaunchCameraRoutine(engine::Transform* target) {
  // The routine is suspended between frames, so the target is kept as a reference and, like the
  // camera, looked up anew each frame; if either is missing the flight ends.
  engine::Ref<engine::Transform> targetRef(target);
  float t = 0;
  while (t < kCameraFlightSeconds) {
    PanZoomCamera* cam = Game().TouchCam();
    engine::Transform* look = targetRef.get();
    if (cam == nullptr || look == nullptr) co_return;
    engine::Transform* camTransform = cam->transform();
    const float dt = engine::Time::deltaTime();
    // Backs away along the current view direction, 7 units per second scaled by frame time, about
    // 70 units over the flight. The move comes first so the turn below aims from the new position.
    camTransform->SetPosition(camTransform->position() - camTransform->forward() * (kCameraBackwardSpeed * dt));
    const glm::vec3 toTarget = look->position() - camTransform->position();
    // A camera practically on the target has no direction to look in, so the turn is left out for
    // that frame.
    if (glm::dot(toTarget, toTarget) > 1e-8f) {
      // The factor grows from 0 to 1 over 6 s, for example 0.5 at 3 s, and is applied to the
      // rotation already reached, so the turn starts gently and is complete by 6 s.
      camTransform->SetRotation(engine::Slerp(camTransform->rotation(), engine::LookRotation(toTarget),
                                              std::min(1.0f, t / kCameraTurnSeconds)));
    }
    t += dt;
    co_await engine::NextFrame{};
  }
}

}  // namespace korvel

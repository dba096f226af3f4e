/*
 * Binds the menu to one tank and keeps its numbers fresh. OnShow looks up the tank, its connector
 * pipe and the home base, and stores them as references that the other methods read, so it has to
 * run before they show anything useful. UpdateDisplays writes what changes on showing or on an
 * upgrade, while Update refreshes the fill, the pipe's cycle and the upgrade panel's visibility.
 * OnHide ends the upgrade subscription and gives up the building's focus. The builder at the end
 * creates the widgets that these methods fill.
 */
#include "ui/oil_tank_menu.h"

#include <cmath>
#include <string>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "buildings/oil_tank.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/data/json.h"
#include "engine/ui/canvas.h"
#include "engine/world/tween.h"
#include "events/ufo_crash_reward_display.h"
#include "logistics/connector_pipe.h"
#include "save/savegame.h"
#include "ui/building_menu_parts.h"
#include "ui/clickable_building.h"
#include "ui/korvel_standard_button.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/upgrade_panel.h"

namespace korvel {

namespace {

// An empty reference is passed over, so the menu can refresh even where a text was not built.
void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
  if (engine::Text* text = t.get()) text->SetText(s);
}

// A rate per second with two decimals, halves to even.
std::string RateText(float perSecond) {
  // An infinite or undefined rate is shown as 0 rather than reaching the number formatter.
  if (!std::isfinite(perSecond)) perSecond = 0.0f;
  return KorvelUtility::FormatNumber(static_cast<double>(perSecond), false) + " / sec";
}

// Bought buildings against the base's maximum, such as "3/8"; without a base both sides read 0.
std::string CountText(const BaseController* base, BuildingId id) {
  if (base == nullptr) return "0/0";
  return std::to_string(base->GetBoughtBuildingCount(id)) + "/" + std::to_string(base->GetMaxBuildings(id));
}

}  // namespace

// Each reference is overwritten even when its lookup fails, so nothing from a previously shown
// tank survives. A null model leaves tank, pipe and base empty, and the displays fall back to
// zeros.
void OilTankMenuController::OnShow(BuildingModel* model) {
  building = model;
  ++shows;
  mainTank_ = model != nullptr ? model->GetComponent<OilTankMonitorController>() : nullptr;
  OilTankMonitorController* tank = mainTank_.get();
  // The cast gives null both for a tank without a connector and for a connector of another type;
  // either way the menu shows its no-pipe content.
  auto* pipe = tank != nullptr ? dynamic_cast<ConnectorPipeController*>(tank->GetConnectorPipe()) : nullptr;
  connectorPipe_ = pipe;
  connectorPipeModel_ = pipe != nullptr ? pipe->Model() : nullptr;
  if (BuildingModel* pipeModel = connectorPipeModel_.get()) {
    // The panel upgrades the pipe, not the tank the menu was opened on. Without a pipe it keeps
    // its earlier model, but Update then hides it.
    if (UpgradePanelUpdater* panel = UpgradePanel.get()) panel->SetBuildingModel(pipeModel);
  }
  KorvelSystem* system = KorvelSystem::Instance();
  homeBase_ = system != nullptr && model != nullptr ? system->GetBase(model->BaseID) : nullptr;
  UpdateDisplays();
  // Reset separately, so the old subscription ends even if there is no panel to subscribe to
  // below.
  upgradeBought_.Reset();
  if (UpgradePanelUpdater* panel = UpgradePanel.get()) {
    // A bought upgrade can change the level, cycle and rates, none of which Update rewrites, so
    // they are written again here.
    upgradeBought_ = panel->OnUpgradeBought.Subscribe([this] { UpdateDisplays(); });
  }
}

void OilTankMenuController::UpdateDisplays() {
  OilTankMonitorController* tank = mainTank_.get();
  BaseController* base = homeBase_.get();
  const std::string baseId = base != nullptr ? base->BaseID : std::string();
  KorvelSystem* system = KorvelSystem::Instance();
  ResearchEffectManager* research = system != nullptr ? system->research() : nullptr;
  if (ProgressBarController* bar = StorageProgressBar.get()) {
    // The maximum is a whole number cut towards zero: a capacity of 1250.9 gives 1250. Update
    // divides by the uncut capacity, so the fill itself loses nothing.
    bar->SetMaxValue(tank != nullptr ? static_cast<int>(std::trunc(tank->GetTotalCapacity())) : 0);
  }
  ConnectorPipeController* pipe = connectorPipe_.get();
  BuildingModel* pipeModel = connectorPipeModel_.get();
  if (pipe != nullptr && pipeModel != nullptr) {
    const float duration = pipeModel->GetProductionDuration(false);
    if (ProgressBarController* bar = PipeProgressBar.get()) {
      bar->CountBackwards = true;
      bar->SetMaxValue(static_cast<int>(std::trunc(duration)));
    }
    // The level is looked up by building kind, without a base or a model, so it is not read from
    // this particular pipe.
    SetText(PipeLevel, "Level " + std::to_string(Savegame::GetUpgradeLevel(BuildingId::ConnectorPipe)));
    if (engine::GameObject* o = PipeContent.get()) o->SetActive(true);
    if (engine::GameObject* o = NoPipeContent.get()) o->SetActive(false);
    const ProductionRecipeDefinition* recipe = pipeModel->GetActiveRecipe();
    // A pipe without an active recipe is still looked up, under the None recipe.
    const RecipeId recipeId = recipe != nullptr ? recipe->ID : RecipeId::None;
    const int value =
        research != nullptr ? research->GetTotalProductionValue(pipeModel->ID, recipeId, baseId, false) : 0;
    // Amount per cycle divided by the cycle's seconds: 30 units every 4 seconds give 7.5 a second.
    // A duration of 0 shows a rate of 0 instead of dividing by it.
    SetText(OutputAmount, RateText(duration > 0 ? static_cast<float>(value) / duration : 0.0f));
  } else {
    if (engine::GameObject* o = PipeContent.get()) o->SetActive(false);
    if (engine::GameObject* o = NoPipeContent.get()) o->SetActive(true);
    SetText(OutputAmount, "0 / sec");
  }
  SetText(ActiveOilJacks, CountText(base, BuildingId::OilJack));
  const int jacks = base != nullptr ? base->GetBoughtBuildingCount(BuildingId::OilJack) : 0;
  // One jack's amount per cycle, times the bought jacks, divided by the cycle: 4 jacks making 10
  // each in 5 seconds give 8 a second. The bought count is used, so this is a calculated rate and
  // not a measured flow into the tank. It stays 0 without a base, jacks or the research manager.
  float input = 0.0f;
  if (research != nullptr && jacks > 0) {
    const int v = research->GetTotalProductionValue(BuildingId::OilJack, RecipeId::OilJackRecipe, baseId, false);
    const float d = research->GetProductionDuration(BuildingId::OilJack, RecipeId::OilJackRecipe, baseId, false);
    input = d > 0 ? static_cast<float>(jacks) * static_cast<float>(v) / d : 0.0f;
  }
  SetText(InputAmount, RateText(input));
  SetText(InstalledExtensions, CountText(base, BuildingId::OilTankExtension));
}

// Holds only what moves between two calls of UpdateDisplays. The bars are given fractions here,
// while their maxima were set there.
void OilTankMenuController::Update() {
  OilTankMonitorController* tank = mainTank_.get();
  if (tank != nullptr) {
    const double fill = tank->GetStoredAmount();
    const double capacity = tank->GetTotalCapacity();
    if (ProgressBarController* bar = StorageProgressBar.get()) {
      // 300 stored of 1200 fills a quarter of the bar; a tank without capacity shows it empty.
      bar->SetFillAmount(capacity > 0 ? static_cast<float>(fill / capacity) : 0.0f);
    }
    SetText(ProgressBarText,
            KorvelUtility::GeneralNumberText(fill) + " / " + KorvelUtility::GeneralNumberText(capacity));
  }
  ConnectorPipeController* pipe = connectorPipe_.get();
  BuildingModel* pipeModel = connectorPipeModel_.get();
  if (pipe != nullptr && pipeModel != nullptr) {
    const float duration = pipeModel->GetProductionDuration(false);
    if (ProgressBarController* bar = PipeProgressBar.get()) {
      // The pipe's timer as a share of its cycle: 1.5 of 6 seconds gives 0.25.
      bar->SetFillAmount(duration > 0 ? pipe->GetInsertingTimerValue() / duration : 0.0f);
    }
  }
  if (UpgradePanelUpdater* panel = UpgradePanel.get()) {
    const bool show = pipe != nullptr;
    // Compared first, so the panel is switched only when the pipe appears or goes, not on every
    // frame.
    if (panel->gameObject()->activeSelf() != show) panel->gameObject()->SetActive(show);
  }
}

// The gain is measured as the wallet's change around Store, so the label shows what really arrived
// and not what the tank held. With 500 before and 620 after, it reads 120.
void OilTankMenuController::OnStoreButton() {
  OilTankMonitorController* tank = mainTank_.get();
  if (tank == nullptr) return;
  BuildingModel* model = tank->Model();
  const BuildingDefinition* def = model != nullptr ? model->ContentDefinition() : nullptr;
  // Oil stands in when the tank has no model or definition.
  const ResourceType resource = def != nullptr ? def->TankResource : ResourceType::Oil;
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  // Has to be read before Store; afterwards the difference would be 0.
  const int64_t before = wallet != nullptr ? wallet->GetResource(resource) : 0;
  tank->Store();
  const int64_t gained = wallet != nullptr ? wallet->GetResource(resource) - before : 0;
  // A press that adds nothing to the wallet raises no label.
  if (gained > 0) ShowGain(gained, resource);
}

void OilTankMenuController::ShowGain(int64_t amount, ResourceType resource) {
  // The pooled floating label, above the tank in the world, so it stays with the tank while the
  // menu slides away.
  OilTankMonitorController* tank = mainTank_.get();
  if (tank == nullptr) return;
  auto* label = UfoCrashRewardDisplayController::Show(UfoCrashRewardDisplayController::DefaultTemplate(),
                                                      tank->transform()->position(), amount, resource);
  // Replaced on each gain, and emptied when no label could be shown.
  gainLabel_ = label != nullptr ? label->gameObject() : nullptr;
}

// Safe to call twice: the first call empties the building, and the next one returns at the check.
// The tank, pipe and base references stay set until the next OnShow.
void OilTankMenuController::OnHide() {
  upgradeBought_.Reset();
  if (!building) return;
  BuildingModel* model = building.get();
  ClickableBuilding* clickable = ClickableOf(model);
  // Falls back to the model's children when the direct lookup finds no clickable part.
  if (clickable == nullptr && model != nullptr) clickable = model->GetComponentInChildren<ClickableBuilding>();
  // Emptied before Unfocus, so if that leads back into OnHide, the second call stops at the check
  // above.
  building = nullptr;
  robot = nullptr;
  if (clickable != nullptr) clickable->Unfocus();
}

void OilTankMenuController::describe(engine::Fields& f) {
  f("StorageProgressBar", StorageProgressBar)("ProgressBarText", ProgressBarText)("ActiveOilJacks", ActiveOilJacks)(
      "InputAmount", InputAmount)("InstalledExtensions", InstalledExtensions)("PipeContent", PipeContent)(
      "NoPipeContent", NoPipeContent)("PipeLevel", PipeLevel)("OutputAmount", OutputAmount)(
      "PipeProgressBar", PipeProgressBar)("UpgradePanel", UpgradePanel);
}

// Lays the sections out from the top with fixed offsets: the fill at -84, three rows from -156 in
// steps of 48, the pipe part at -308 and the upgrade section at -450. Making one taller means
// moving those below it.
void BuildOilTankMenu(OilTankMenuController& menu) {
  using namespace screen;
  constexpr float kHeight = 760;
  constexpr float w = kMenuInner;
  PrepareMenuPanel(menu.gameObject(), kHeight);
  Transform* root = menu.transform();
  TextAt("Headline", root, {0, 1}, {0, 1}, {16, -16}, {w, 56}, "Oil tank", 38, kGold);

  GameObject* fill = Node("Fill", root, {0, 1}, {0, 1}, {16, -84}, {w, 60});
  // The bar is 200 narrower than the row, which leaves the 184 wide store button and a gap of 16.
  menu.StorageProgressBar =
      MenuBar("StorageProgressBar", fill->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {w - 200, 44}, false);
  menu.ProgressBarText = Label("ProgressBarText", menu.StorageProgressBar->transform(), "0 / 0", kTinyFont);
  // The handler is passed by name, so renaming the method means changing this string too.
  KorvelStandardButton* store = SmallButton("StoreButton", fill->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {184, 60},
                                            "Store", &menu, "OnStoreButton");
  menu.StoreButton = store->gameObject();

  // Builds a line with a dim label on the left and returns the empty value text on the right,
  // which UpdateDisplays fills.
  auto row = [&](const std::string& name, const std::string& label, float y) {
    GameObject* r = Node(name + "Row", root, {0, 1}, {0, 1}, {16, y}, {w, 44});
    TextAt(name + "Label", r->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {300, 44}, label, kSmallFont, kDim);
    return TextAt(name, r->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {260, 44}, "", kSmallFont, Color::White(),
                  engine::TextAnchor::MiddleRight);
  };
  menu.ActiveOilJacks = row("ActiveOilJacks", "Oil jacks", -156);
  menu.InputAmount = row("InputAmount", "Input", -204);
  menu.InstalledExtensions = row("InstalledExtensions", "Tank extensions", -252);

  // Takes the same place as PipeContent below; UpdateDisplays keeps exactly one of the two active.
  GameObject* noPipe = Node("NoPipeContent", root, {0, 1}, {0, 1}, {16, -308}, {w, 60});
  TextAt("NoPipeText", noPipe->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {w, 60},
         "Build a connector pipe to send the oil to another base.", kTinyFont, kDim);
  menu.NoPipeContent = noPipe;
  GameObject* pipe = Node("PipeContent", root, {0, 1}, {0, 1}, {16, -308}, {w, 130});
  menu.PipeLevel = TextAt("PipeLevel", pipe->transform(), {0, 1}, {0, 1}, {0, 0}, {200, 44}, "Level 0", kSmallFont);
  TextAt("OutputLabel", pipe->transform(), {0, 1}, {0, 1}, {220, 0}, {120, 44}, "Output", kSmallFont, kDim);
  menu.OutputAmount = TextAt("OutputAmount", pipe->transform(), {1, 1}, {1, 1}, {0, 0}, {200, 44}, "0 / sec",
                             kSmallFont, Color::White(), engine::TextAnchor::MiddleRight);
  menu.PipeProgressBar = MenuBar("PipeProgressBar", pipe->transform(), {0, 1}, {0, 1}, {0, -60}, {w, 36}, true);
  pipe->SetActive(false);
  menu.PipeContent = pipe;

  UpgradePanelUpdater* panel = UpgradeSection(root, {16, -450}, w);
  // Hidden until Update finds a pipe.
  panel->gameObject()->SetActive(false);
  menu.UpgradePanel = panel;
  menu.OutputAmount->SetText("0 / sec");
}

}  // namespace korvel

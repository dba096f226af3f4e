/*
 * Binds an energy building to its menu, steps through the nuclear plants of all bases, and trades
 * a watched ad for a speed boost. SetBuildingModel is the entry point: it fills the upgrade panel
 * and icon, then has SetupCycleButtons collect and sort the plants. Cycle uses that list and the
 * stored index, so it depends on a binding having run first. Update compares the boost's end time
 * from the savegame with the network time in order to swap the boost button and its countdown.
 * BuildPowerPlantMenu creates the widgets these methods write to, and they test for a missing one
 * before use.
 */
#include "ui/power_plant_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "backend/network_manager.h"
#include "bases/building_model.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/data/json.h"
#include "save/savegame.h"
#include "services/ad_manager.h"
#include "services/analytics_manager.h"
#include "ui/building_menu_parts.h"
#include "ui/clickable_building.h"
#include "ui/korvel_standard_button.h"
#include "ui/menu_controller.h"
#include "ui/screen_parts.h"
#include "ui/upgrade_panel.h"

namespace korvel {

namespace {

// Tries ClickableOf first and searches the children only when that finds nothing. A null model
// gives null, so callers may pass an unchecked reference.
ClickableBuilding* ClickableOnOrUnder(BuildingModel* model) {
  if (model == nullptr) return nullptr;
  if (ClickableBuilding* c = ClickableOf(model)) return c;
  return model->GetComponentInChildren<ClickableBuilding>();
}

AdManager* Ads() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetComponent<AdManager>() : nullptr;
}

}  // namespace

void PowerPlantMenuController::SetBuildingModel(BuildingModel* model, MenuController* menu) {
  building = model;
  ++shows;
  if (UpgradePanelUpdater* panel = UpgradePanel.get()) {
    panel->SetBuildingModel(model);
    ContentManager* content = KorvelSystem::CurrentContent();
    // Energy buildings without a level of their own (solar panels) have no upgrade.
    panel->gameObject()->SetActive(content != nullptr && model != nullptr && content->GetUpgrade(model->ID) != nullptr);
  }
  ContentManager* content = KorvelSystem::CurrentContent();
  if (engine::Image* icon = BuildingIcon.get(); icon != nullptr && content != nullptr && model != nullptr) {
    icon->SetSprite(content->LoadBuildingIcon(model->ID));
  }
  menu_ = menu;
  // SetupCycleButtons writes the index only when it finds the shown building, so it has to be
  // cleared first; otherwise the index of the previous building would survive for a solar panel.
  thisBuildingsListIndex_ = -1;
  SetupCycleButtons();
}

void PowerPlantMenuController::SetupCycleButtons() {
  allClickablesForCycling_.clear();
  KorvelSystem* system = KorvelSystem::Instance();
  if (system != nullptr) {
    const auto& all = system->GetAllBuildingModelsFromAllBases();
    // This order matters for plants without a set position: they are numbered as they are
    // gathered, so the nuclear plants come before the sub plants.
    for (BuildingId kind : {BuildingId::NuclearPowerPlant, BuildingId::NuclearSubPlant}) {
      auto it = all.find(kind);
      if (it == all.end()) continue;
      for (BuildingModel* m : it->second) {
        ClickableBuilding* c = ClickableOnOrUnder(m);
        if (c == nullptr) continue;
        // An order of -1 means none was set, and the number of entries gathered so far stands in.
        // The third plant found gets 2, for example; if another plant has an explicit 2, the
        // stable sort leaves the two in gathering order.
        c->OrderFlag =
            c->ClickableIndexOrder != -1 ? c->ClickableIndexOrder : static_cast<int>(allClickablesForCycling_.size());
        allClickablesForCycling_.emplace_back(c);
      }
    }
  }
  engine::GameObject* arrows = CycleButtons.get();
  // With one plant or none there is nowhere to step to. The index stays -1 in this case, even if
  // the single entry is the shown building.
  if (allClickablesForCycling_.size() <= 1) {
    if (arrows != nullptr) arrows->SetActive(false);
    return;
  }
  std::stable_sort(allClickablesForCycling_.begin(), allClickablesForCycling_.end(),
                   [](const engine::Ref<ClickableBuilding>& a, const engine::Ref<ClickableBuilding>& b) {
                     return a->OrderFlag < b->OrderFlag;
                   });
  if (arrows != nullptr) arrows->SetActive(true);
  for (size_t i = 0; i < allClickablesForCycling_.size(); ++i) {
    if (allClickablesForCycling_[i]->buildingModel.get() == building.get())
      thisBuildingsListIndex_ = static_cast<int>(i);
  }
  if (KorvelStandardButton* next = CycleNext.get()) {
    next->SetActive(true);
    if (KorvelStandardButton* previous = CyclePrevious.get()) previous->SetActive(true);
  }
}

// Unfocuses the current plant, picks the neighbour and asks the menu controller to open it on the
// next frame. The new binding then rebuilds the list and the index, so neither is changed here.
void PowerPlantMenuController::Cycle(bool forward) {
  const size_t n = allClickablesForCycling_.size();
  if (n <= 1) return;
  // The shown building may be missing from the list (index -1): nothing of it to unfocus there.
  if (thisBuildingsListIndex_ >= 0 && static_cast<size_t>(thisBuildingsListIndex_) < n) {
    if (ClickableBuilding* c = allClickablesForCycling_[thisBuildingsListIndex_].get()) c->Unfocus();
  }
  // The result is used as an index without a further check, so it has to lie between 0 and n - 1,
  // also when the current index is -1.
  const int target = ui::CycleTarget(thisBuildingsListIndex_, n, forward);
  ClickableBuilding* c = allClickablesForCycling_[static_cast<size_t>(target)].get();
  MenuController* menu = menu_.get();
  if (c == nullptr || menu == nullptr) return;
  if (!forward) c->FocusOnThis();
  menu->OpenNextFrame(c, true);
}

void PowerPlantMenuController::OnCycleNext() { Cycle(true); }
void PowerPlantMenuController::OnCyclePrevious() { Cycle(false); }

void PowerPlantMenuController::OnAdBoostButton() {
  AdManager* ads = Ads();
  if (ads == nullptr || !ads->IsAdAvailable()) return;
  // The callback captures nothing of this menu and looks up the content again when the video ends,
  // so it does not depend on the menu still being bound. The ad is tracked whether or not it was
  // completed; the boost needs completion.
  ads->ServeVideo([](bool completed, const std::string& advertiser) {
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
      analytics->TrackAd(advertiser, "PowerPlant", completed);
    if (!completed) return;
    ContentManager* content = KorvelSystem::CurrentContent();
    if (content != nullptr) Savegame::BoostSpeedFromAd(content->ServerConfig().AdBoostDuration);
  });
}

void PowerPlantMenuController::Update() {
  const engine::DateTime end = Savegame::Data.AdBoostActive;
  const engine::DateTime now = NetworkManager::GetNow();
  KorvelStandardButton* button = AdBoostButton.get();
  engine::Text* countdown = ActiveDuration.get();
  if (end > now) {
    if (button != nullptr && button->gameObject()->activeSelf()) button->gameObject()->SetActive(false);
    if (countdown != nullptr) {
      countdown->gameObject()->SetActive(true);
      // Rounded up so that the last fraction still counts: 0.4 seconds left is passed on as 1, and
      // the text does not reach zero while the boost is running.
      countdown->SetText(KorvelUtility::FormatSecondsToTimeString(std::ceil((end - now).TotalSeconds()), true, false));
    }
    return;
  }
  if (button != nullptr) {
    if (!button->gameObject()->activeSelf()) button->gameObject()->SetActive(true);
    AdManager* ads = Ads();
    const bool available = ads != nullptr && ads->IsAdAvailable();
    // Availability can change while the menu is open, so it is polled here, but the button is
    // touched only when its state differs.
    if (button->Active() != available) button->SetActive(available);
  }
  if (countdown != nullptr) countdown->gameObject()->SetActive(false);
}

void PowerPlantMenuController::OnHide() {
  // The building reference stays: the countdown keeps running while the menu slides out.
  BuildingModel* model = building.get();
  if (ClickableBuilding* c = ClickableOnOrUnder(model)) c->Unfocus();
}

void PowerPlantMenuController::describe(engine::Fields& f) {
  f("UpgradePanel", UpgradePanel)("BuildingIcon", BuildingIcon)("AdBoostButton", AdBoostButton)(
      "ActiveDuration", ActiveDuration)("CycleButtons", CycleButtons)("CycleNext", CycleNext)("CyclePrevious",
                                                                                              CyclePrevious);
}

void BuildPowerPlantMenu(PowerPlantMenuController& menu) {
  using namespace screen;
  constexpr float kHeight = 560;
  constexpr float w = kMenuInner;
  PrepareMenuPanel(menu.gameObject(), kHeight);
  Transform* root = menu.transform();
  menu.BuildingIcon = IconAt("BuildingIcon", root, {0, 1}, {0, 1}, {16, -16}, 92);
  TextAt("Headline", root, {0, 1}, {0, 1}, {124, -16}, {w - 260, 56}, "Power plant", 38, kGold);
  KorvelStandardButton* previous = nullptr;
  KorvelStandardButton* next = nullptr;
  menu.CycleButtons = CycleArrows(root, &menu, &previous, &next);
  menu.CyclePrevious = previous;
  menu.CycleNext = next;

  // The vertical offsets leave gaps of 16: the icon ends at 16 + 92 = 108, this block runs from
  // 124 to 234, and the upgrade section starts at 250.
  GameObject* boost = Node("Boost", root, {0, 1}, {0, 1}, {16, -124}, {w, 110});
  TextAt("BoostLabel", boost->transform(), {0, 1}, {0, 1}, {0, 0}, {w, 36},
         "Watch a video to speed up the whole planet", kTinyFont, kDim);
  menu.AdBoostButton = SmallButton("AdBoostButton", boost->transform(), {0.5f, 0}, {0.5f, 0}, {0, 0}, {300, 66},
                                   "Speed boost", &menu, "OnAdBoostButton");
  // Has the same anchor, position and size as the boost button, because Update shows one in place
  // of the other.
  menu.ActiveDuration = TextAt("ActiveDuration", boost->transform(), {0.5f, 0}, {0.5f, 0}, {0, 0}, {300, 66}, "00:00",
                               kFont, kMenuFill, engine::TextAnchor::MiddleCenter);
  menu.ActiveDuration->gameObject()->SetActive(false);

  menu.UpgradePanel = UpgradeSection(root, {16, -250}, w);
}

}  // namespace korvel

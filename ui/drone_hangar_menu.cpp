/*
 * Runs the menu of a drone hangar: choosing a destination, starting a mission, paying for an early
 * return and collecting rewards. SetHangarModel binds the menu to one hangar and subscribes to its
 * return event; OnHide undoes both. The hangar's DroneOnMission flag and the saved reward queue
 * decide which controls show, and CheckButtons applies them after each change. While a drone is
 * out, Update moves the progress bar and a routine keeps the return price current.
 * BuildDroneHangarMenu creates the widgets, and most code tolerates an unset one.
 */
#include "ui/drone_hangar_menu.h"

#include <cmath>
#include <string>

#include "backend/network_manager.h"
#include "bases/building_model.h"
#include "bases/premium_spent.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "buildings/drone_hangar.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/data/json.h"
#include "engine/ui/layout.h"
#include "ui/building_menu_parts.h"
#include "ui/clickable_building.h"
#include "ui/korvel_standard_button.h"
#include "ui/popup_manager.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/ui_services.h"
#include "ui/upgrade_panel.h"

namespace korvel {

namespace {

// Also the number of mission buttons: the builder sizes its mission arrays and loop with it, so a
// fourth area would need a fourth mission or a constant of its own.
constexpr int kAreas = 3;
constexpr int kIconsPerArea = 3;
// Seconds between two updates of the return price.
constexpr float kPriceRefresh = 0.1f;

void Show(const engine::Ref<engine::GameObject>& o, bool on) {
  if (engine::GameObject* go = o.get()) go->SetActive(on);
}

// Switches the whole object that holds the component, so the text or image disappears together
// with its children.
template <class C>
void ShowOwner(const engine::Ref<C>& c, bool on) {
  if (C* p = c.get()) p->gameObject()->SetActive(on);
}

void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
  if (engine::Text* text = t.get()) text->SetText(s);
}

void SetColor(const engine::Ref<engine::Text>& t, engine::Color c) {
  if (engine::Text* text = t.get()) text->SetColor(c);
}

// Two decimals at most, so a float chance such as 0.15 reads "15%" rather than its double digits.
std::string ChanceText(float chance) {
  // The float 0.15 widens to about 0.150000006. Times 100 twice it is about 1500.00006, which
  // rounds to 1500 and, divided by 100, gives exactly 15. A chance of 0.125 keeps its fraction and
  // reads 12.5.
  const double percent = static_cast<double>(chance) * 100.0;
  return KorvelUtility::GeneralNumberText(std::round(percent * 100.0) / 100.0) + "%";
}

}  // namespace

// ---- showing a hangar -------------------------------------------------------------------------

void DroneHangarBuildingMenu::SetHangarModel(BuildingModel* model) {
  building = model;
  ++shows;
  // The old subscription goes first, so the return of a drone at the hangar shown before no longer
  // reaches this menu.
  droneReturn_.Reset();
  droneHangar_ = model != nullptr ? model->GetComponent<DroneHangarController>() : nullptr;
  if (UpgradePanelUpdater* panel = UpgradePanel.get()) panel->SetBuildingModel(model);
  DroneHangarController* hangar = droneHangar_.get();
  if (hangar != nullptr) droneReturn_ = hangar->OnDroneReturn.Subscribe([this] { OnDroneReturn(); });
  const BuildingDefinition* def = model != nullptr ? model->ContentDefinition() : nullptr;
  SetText(Headline, def != nullptr && def->Name ? *def->Name : std::string());
  ContentManager* content = KorvelSystem::CurrentContent();
  if (UpgradePanelUpdater* panel = UpgradePanel.get()) {
    // A building without an upgrade in the content hides the whole panel.
    panel->gameObject()->SetActive(content != nullptr && model != nullptr && content->GetUpgrade(model->ID) != nullptr);
  }
  // Clears what the last hangar left in the bar; Update writes the real value while a mission
  // runs.
  if (ProgressBarController* bar = ProgressBar.get()) bar->SetFillAmount(0.0f);
  KorvelSystem* system = KorvelSystem::Instance();
  // The chances are asked for this building and written once per showing. Without the research
  // manager the texts keep what they had, at first the "0%" of the builder.
  if (ResearchEffectManager* research = system != nullptr ? system->research() : nullptr) {
    SetText(ArtifactChanceShort,
            ChanceText(research->GetFindArtifactChanceFromDroneReward(DroneMissionType::Short, model)));
    SetText(ArtifactChanceMedium,
            ChanceText(research->GetFindArtifactChanceFromDroneReward(DroneMissionType::Medium, model)));
    SetText(ArtifactChanceLong,
            ChanceText(research->GetFindArtifactChanceFromDroneReward(DroneMissionType::Long, model)));
  }
  CheckButtons();
  CheckAreaButtons();
  ActivateAreaButtons();
  // CheckButtons above already tries to set the lower part, but that fails while the reward queue
  // is not there yet. The routine repeats the attempt over the next frames.
  StartRoutine(CheckDroneReturnButtonDelayed());
  // The tutorial's expedition step moves its arrow from the hangar to the short mission.
  ITutorialDisplayManager* tutorial = system != nullptr ? system->TutorialDisplay.get() : nullptr;
  if (tutorial != nullptr && Button1) tutorial->RegisterDynamicTarget("ShortMissionButton", Button1->gameObject());
}

// Without a building the menu was not shown and has nothing to release. Clearing the hangar
// reference also stops the work that runs on its own: Update returns early and the price routine
// leaves its loop at the next pass.
void DroneHangarBuildingMenu::OnHide() {
  if (!building) return;
  droneReturn_.Reset();
  droneHangar_ = nullptr;
  BuildingMenu::OnHide();
}

void DroneHangarBuildingMenu::UnfocusBuilding() {
  if (ClickableBuilding* clickable = ClickableOf(building.get())) clickable->Unfocus();
}

// Tries once per frame and ends at the first success or after kDelayedCheckTries frames. It waits
// before the first try because SetHangarModel has just made one.
engine::Routine DroneHangarBuildingMenu::CheckDroneReturnButtonDelayed() {
  for (int i = 0; i < kDelayedCheckTries; ++i) {
    co_await engine::NextFrame{};
    if (CheckCallbackButtonStatus()) co_return;
  }
}

// ---- missions ---------------------------------------------------------------------------------

void DroneHangarBuildingMenu::Takeoff(int minutes, DroneMissionType type) {
  // Start of a mission for the three handlers below. The buttons are refreshed from the hangar's
  // own flag and not from the result, so after a refusal they still show the true state.
  DroneHangarController* hangar = droneHangar_.get();
  if (hangar == nullptr) return;
  (void)hangar->DroneTakeoff(minutes, type, selectedArea_);  // a refusal is logged by the hangar
  // The bar counts in seconds: 5 minutes give 300. Update replaces this with the duration from the
  // mission record as soon as there is one.
  if (ProgressBarController* bar = ProgressBar.get()) bar->SetMaxValue(minutes * 60);
  CheckButtons();
}

// The builder refers to these three handlers by name, as click targets and as event IDs for the
// tutorial, so a rename has to be carried over there.
void DroneHangarBuildingMenu::ShortMission() { Takeoff(DroneHangarController::kShortMinutes, DroneMissionType::Short); }
void DroneHangarBuildingMenu::MediumMission() {
  Takeoff(DroneHangarController::kMediumMinutes, DroneMissionType::Medium);
}
void DroneHangarBuildingMenu::LongMission() { Takeoff(DroneHangarController::kLongMinutes, DroneMissionType::Long); }

// A hangar has one drone, so the start buttons disappear while it is out. The lower part depends
// on the same flag and is updated along with them.
void DroneHangarBuildingMenu::CheckButtons() {
  DroneHangarController* hangar = droneHangar_.get();
  if (hangar == nullptr) return;
  for (auto* b : {Button1.get(), Button2.get(), Button3.get()}) {
    if (b != nullptr) b->SetActive(!hangar->DroneOnMission);
  }
  CheckCallbackButtonStatus();
}

// Picks one of three faces for the lower part. A drone under way comes first, even with rewards
// waiting; otherwise waiting rewards show the collect part, and an empty queue shows the
// description. Returns false, without touching anything, when there is no hangar or no reward
// queue, which tells the delayed check to try again.
bool DroneHangarBuildingMenu::CheckCallbackButtonStatus() {
  DroneHangarController* hangar = droneHangar_.get();
  if (hangar == nullptr || !Savegame::Data.DroneRewardQueue) return false;
  const size_t waiting = Savegame::Data.DroneRewardQueue->size();
  if (hangar->DroneOnMission) {
    // This method runs many times during one mission; the flag keeps it from starting a second
    // price loop beside the first.
    if (!priceRefreshRunning_) priceRefresh_ = StartRoutine(UpdateDroneCallbackPrice());
    Show(CollectReward, false);
    Show(InstantCallback, true);
    ShowOwner(DescriptionText, false);
  } else if (waiting == 0) {
    Show(CollectReward, false);
    Show(InstantCallback, false);
    ShowOwner(DescriptionText, true);
  } else {
    Show(CollectReward, true);
    SetText(CollectRewardText, std::to_string(waiting) + " finished drone excursions waiting for collection!");
    Show(InstantCallback, false);
    ShowOwner(DescriptionText, false);
  }
  return true;
}

// Whole seconds until the return, cut and not rounded: 90.9 becomes 90. A drone at home, a missing
// record and a return time already past give 0, which the price rule treats as free.
int DroneHangarBuildingMenu::SecondsOut() const {
  DroneHangarController* hangar = droneHangar_.get();
  DroneHangarBuildingData* data = hangar != nullptr && hangar->DroneOnMission ? hangar->MissionData() : nullptr;
  if (data == nullptr) return 0;
  const double left = (data->ReturnTime - NetworkManager::GetNow()).TotalSeconds();
  return left > 0 ? static_cast<int>(std::trunc(left)) : 0;
}

// One unit of premium per started minute: 61 seconds cost (61 + 59) / 60 = 2, and 3600 seconds
// cost 60. The free limit is tested first, because the rounding up would charge 1 for even a
// single second.
int DroneHangarBuildingMenu::CalcDroneCallbackPrice(int secondsOut) {
  if (secondsOut <= kFreeCallbackSeconds) return 0;
  return (secondsOut + 59) / 60;
}

// Writes the price and lets the button follow what the player can pay. As it runs again every
// tenth of a second, the button reacts to a changed balance or a falling price without a further
// event.
void DroneHangarBuildingMenu::WritePrice() {
  lastPrice_ = CalcDroneCallbackPrice(SecondsOut());
  ColorManager* colors = ui::FindColors();
  engine::Button* button = CallbackButton.get();
  engine::ShineEffect* shine = CallbackButtonShinyEffect.get();
  if (lastPrice_ == 0) {
    SetText(InstantCallbackPrice, "free!");
    if (colors != nullptr) SetColor(InstantCallbackPrice, colors->GoodGreen);
    if (shine != nullptr) shine->SetEnabled(true);
    if (button != nullptr) button->SetInteractable(true);
    return;
  }
  SetText(InstantCallbackPrice, std::to_string(lastPrice_));
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  // A missing wallet counts as too little, so the button is locked instead of offering a payment
  // that cannot be made.
  const bool affordable = wallet != nullptr && wallet->GetResource(ResourceType::Premium) >= lastPrice_;
  if (colors != nullptr) {
    SetColor(InstantCallbackPrice, affordable ? colors->OverchargeFuelBar : colors->WarningRed);
    SetColor(CallbackButtonText, affordable ? colors->UIGold : colors->DisabledButton);
  }
  if (button != nullptr) button->SetInteractable(affordable);
  if (shine != nullptr) shine->SetEnabled(affordable);
}

// Ends by itself once the drone is home or the menu has let go of the hangar. The hangar is
// fetched anew on each pass because either can happen during the wait.
engine::Routine DroneHangarBuildingMenu::UpdateDroneCallbackPrice() {
  priceRefreshRunning_ = true;
  while (true) {
    DroneHangarController* hangar = droneHangar_.get();
    if (hangar == nullptr || !hangar->DroneOnMission) break;
    WritePrice();
    co_await engine::Seconds{kPriceRefresh};
  }
  priceRefreshRunning_ = false;
}

// Payment comes before the recall, and a refused payment returns with the mission unchanged. A
// free return skips the wallet altogether.
void DroneHangarBuildingMenu::OnCallbackButton() {
  DroneHangarController* hangar = droneHangar_.get();
  DroneHangarBuildingData* data = hangar != nullptr && hangar->DroneOnMission ? hangar->MissionData() : nullptr;
  // Already called back (or home): nothing left to pay for.
  if (data == nullptr || !(data->ReturnTime > NetworkManager::GetNow())) return;
  // The price is worked out again at the click, because the one on screen can be a refresh
  // interval old.
  lastPrice_ = CalcDroneCallbackPrice(SecondsOut());
  if (lastPrice_ > 0) {
    ResourceWallet* wallet = KorvelSystem::CurrentWallet();
    ResourceAmounts cost;
    cost.insert_or_assign(ResourceType::Premium, static_cast<int64_t>(lastPrice_));
    if (wallet == nullptr || !wallet->RemoveResources(cost)) return;
  }
  // Copied before the recall, so that the report at the end does not depend on what the recall
  // does to the record.
  const DroneMissionType type = data->MissionType;
  hangar->RecallDrone();
  // The loop has to stop before the button is locked, or its next WritePrice could unlock it
  // again. A stopped routine does not reach its own last line, so the running flag is cleared by
  // hand; left set, it would keep the price from updating on the next mission.
  StopRoutine(priceRefresh_);
  priceRefreshRunning_ = false;
  if (engine::Button* button = CallbackButton.get()) button->SetInteractable(false);
  TrackPremiumSpent("DroneCallback", std::string(engine::EnumName(type)), lastPrice_);
}

// Opens the popup for the oldest entry in the queue. The entry is not removed here, so the collect
// part stays as it is after the click.
void DroneHangarBuildingMenu::OnRewardButton() {
  if (!Savegame::Data.DroneRewardQueue || Savegame::Data.DroneRewardQueue->empty()) return;
  KorvelSystem* system = KorvelSystem::Instance();
  if (IPopupManager* popups = system != nullptr ? system->Popups.get() : nullptr) {
    popups->ShowDroneRewards(Savegame::Data.DroneRewardQueue->front(), building.get());
  }
}

// Reads the return time anew each frame, so a recall or a new mission shows up in the bar without
// being announced.
void DroneHangarBuildingMenu::Update() {
  ProgressBarController* bar = ProgressBar.get();
  DroneHangarController* hangar = droneHangar_.get();
  if (bar == nullptr || hangar == nullptr) return;
  DroneHangarBuildingData* data = hangar->DroneOnMission ? hangar->MissionData() : nullptr;
  // No mission: the bar is emptied, which also clears the maximum that Takeoff sets when the
  // hangar refused the start.
  if (data == nullptr) {
    bar->SetMaxValue(0);
    bar->SetFillAmount(0.0f);
    return;
  }
  // The share already flown is one minus the share left: with 75 of 300 seconds to go, 1 - 0.25 =
  // 0.75.
  const double left = (data->ReturnTime - NetworkManager::GetNow()).TotalSeconds();
  bar->SetMaxValue(data->MissionDuration);
  // A record without a duration has nothing to measure against: the drone counts as due.
  const float fill =
      data->MissionDuration > 0 ? 1.0f - static_cast<float>(left / static_cast<double>(data->MissionDuration)) : 1.0f;
  bar->SetFillAmount(fill);
}

// ---- destinations -----------------------------------------------------------------------------

void DroneHangarBuildingMenu::SelectArea(int area) {
  // Areas count from 1, as in the handler names. The choice applies to the next takeoff; a mission
  // already under way keeps the area it was started with.
  selectedArea_ = area;
  ActivateAreaButtons();
}

// Position decides what is open: with two unlocked destinations areas 1 and 2 show them in list
// order and area 3 shows its lock. Without content all three are locked. The size checks let a
// menu with fewer widgets pass through the same loop.
void DroneHangarBuildingMenu::CheckAreaButtons() {
  ContentManager* content = KorvelSystem::CurrentContent();
  const std::vector<const DroneDestinationDefinition*> unlocked =
      content != nullptr ? content->GetUnlockedDroneDestinations() : std::vector<const DroneDestinationDefinition*>{};
  const std::vector<engine::Ref<engine::Image>>* icons[kAreas] = {&ResourceIcons1, &ResourceIcons2, &ResourceIcons3};
  for (size_t i = 0; i < kAreas; ++i) {
    const bool open = i < unlocked.size();
    if (i < ResourceGroups.size()) Show(ResourceGroups[i], open);
    if (i < LockedImages.size()) ShowOwner(LockedImages[i], !open);
    if (i < AreaButtonPics.size()) {
      if (engine::Image* pic = AreaButtonPics[i].get()) {
        pic->gameObject()->SetActive(open);
        // The picture path is built from the destination's enum name, so the image has to carry
        // that name.
        if (open) pic->SetSprite("DroneDestinations/" + std::string(engine::EnumName(unlocked[i]->ID)));
      }
    }
    if (i < AreaButtons.size()) {
      if (engine::Button* b = AreaButtons[i].get()) b->SetInteractable(open);
    }
    // A locked area has its resource group hidden above, so its icons need no update. This also
    // keeps the index below within the unlocked list.
    if (!open) continue;
    const std::vector<ResourceType> none;
    const std::vector<ResourceType>& resources = unlocked[i]->Resources ? *unlocked[i]->Resources : none;
    // With two resources the first two icons are filled and the third is hidden; resources beyond
    // the last icon are not shown.
    for (size_t k = 0; k < icons[i]->size(); ++k) {
      engine::Image* icon = (*icons[i])[k].get();
      if (icon == nullptr) continue;
      // The icon's parent is switched rather than the icon, so that an unused place is taken out
      // of the row as a whole. This needs a holder of its own for every icon, which the builder
      // provides.
      engine::Transform* parent = icon->transform()->parent();
      engine::GameObject* holder = parent != nullptr ? parent->gameObject() : icon->gameObject();
      holder->SetActive(k < resources.size());
      if (k < resources.size()) icon->SetSprite(ui::ResourceIconPath(resources[k]));
    }
  }
}

// The counter advances past an unset background too, so the others keep their area numbers.
// Without the colour table every background is white and the choice is not visible.
void DroneHangarBuildingMenu::ActivateAreaButtons() {
  ColorManager* colors = ui::FindColors();
  int counter = 1;
  for (const auto& ref : AreaButtonBackgrounds) {
    if (engine::Image* bg = ref.get()) {
      const bool chosen = counter == selectedArea_;
      bg->SetColor(chosen || colors == nullptr ? engine::Color::White() : colors->DisabledButton);
    }
    ++counter;
  }
}

void DroneHangarBuildingMenu::describe(engine::Fields& f) {
  // Only the widgets are listed; the bound hangar, the chosen area and the last price are left
  // out.
  f("Headline", Headline)("ProgressBar", ProgressBar)("Button1", Button1)("Button2", Button2)("Button3", Button3)(
      "DescriptionText", DescriptionText)("InstantCallback", InstantCallback)(
      "InstantCallbackPrice", InstantCallbackPrice)("InstantCallbackIcon", InstantCallbackIcon)(
      "CallbackButton", CallbackButton)("CallbackButtonText", CallbackButtonText)(
      "CallbackButtonShinyEffect", CallbackButtonShinyEffect)("CollectReward", CollectReward)(
      "CollectRewardText", CollectRewardText)("ArtifactChanceShort", ArtifactChanceShort)(
      "ArtifactChanceMedium", ArtifactChanceMedium)("ArtifactChanceLong", ArtifactChanceLong)(
      "AreaButtons", AreaButtons)("AreaButtonBackgrounds", AreaButtonBackgrounds)("AreaButtonPics", AreaButtonPics)(
      "LockedImages", LockedImages)("ResourceGroups", ResourceGroups)("ResourceIcons1", ResourceIcons1)(
      "ResourceIcons2", ResourceIcons2)("ResourceIcons3", ResourceIcons3)("UpgradePanel", UpgradePanel);
}

// ---- screen -----------------------------------------------------------------------------------

void BuildDroneHangarMenu(DroneHangarBuildingMenu& menu) {
  using namespace screen;
  // The sections are placed by fixed offsets from the top: the areas start at -80 and are 170
  // high, so they end at -250 and the missions follow at -264. A change to one height means moving
  // everything below it and checking the total of 800.
  constexpr float kHeight = 800;
  constexpr float w = kMenuInner;
  PrepareMenuPanel(menu.gameObject(), kHeight);
  Transform* root = menu.transform();
  menu.Headline = TextAt("Headline", root, {0, 1}, {0, 1}, {16, -16}, {w, 56}, "", 38, kGold);

  // Destinations: three area buttons with picture, lock and resource icons.
  GameObject* areas = Node("Areas", root, {0, 1}, {0, 1}, {16, -80}, {w, 170});
  const char* handlers[kAreas] = {"OnAreaButton1", "OnAreaButton2", "OnAreaButton3"};
  std::vector<engine::Ref<engine::Image>>* icons[kAreas] = {&menu.ResourceIcons1, &menu.ResourceIcons2,
                                                            &menu.ResourceIcons3};
  // Three cells share the width with two gaps of 12 between them. A width of 624 would give (624 -
  // 24) / 3 = 200, with cells at 0, 212 and 424. The mission buttons reuse the value and so line
  // up with the areas.
  const float cell = (w - 2 * 12) / kAreas;
  for (int i = 0; i < kAreas; ++i) {
    const std::string n = std::to_string(i + 1);
    GameObject* area = Node("AreaButton" + n, areas->transform(), {0, 1}, {0, 1}, {i * (cell + 12), 0}, {cell, 170});
    engine::Image* bg = AddImage(area, Color::White(), "UI/AreaButton");
    auto* button = area->AddComponent<engine::Button>();
    button->SetTargetGraphic(bg);
    engine::BindClick(button, &menu, handlers[i]);
    // The area lists are filled in step, one entry per pass, because CheckAreaButtons uses a
    // single index for all of them.
    menu.AreaButtons.emplace_back(button);
    menu.AreaButtonBackgrounds.emplace_back(bg);
    menu.AreaButtonPics.emplace_back(IconAt("AreaButtonPic" + n, area->transform(), {0.5f, 1}, {0.5f, 1}, {0, -8}, 96));
    // The lock sits exactly where the picture does; CheckAreaButtons shows one of the two. It
    // stays hidden until then.
    engine::Image* lock = IconAt("LockedImage" + n, area->transform(), {0.5f, 1}, {0.5f, 1}, {0, -8}, 96, "UI/Lock");
    lock->gameObject()->SetActive(false);
    menu.LockedImages.emplace_back(lock);
    GameObject* group = Node("ResourceGroup" + n, area->transform(), {0.5f, 0}, {0.5f, 0}, {0, 8}, {cell - 16, 48});
    group->AddComponent<engine::HorizontalLayoutGroup>()->SetSpacing(6);
    for (int k = 0; k < kIconsPerArea; ++k) {
      GameObject* holder = Node("Slot" + std::to_string(k), group->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {44, 44});
      icons[i]->emplace_back(IconAt("Icon", holder->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, 44));
    }
    menu.ResourceGroups.emplace_back(group);
  }

  // Missions: short, medium, long with their artifact chances.
  GameObject* missions = Node("Missions", root, {0, 1}, {0, 1}, {16, -264}, {w, 120});
  // These labels are plain text, while the real durations are the minute constants of
  // DroneHangarController, so both have to be changed together.
  const char* labels[kAreas] = {"5 min", "1 h", "6 h"};
  const char* missionHandlers[kAreas] = {"ShortMission", "MediumMission", "LongMission"};
  // Pointers to the menu's own references, so that the loop below fills the named fields directly.
  engine::Ref<KorvelStandardButton>* buttons[kAreas] = {&menu.Button1, &menu.Button2, &menu.Button3};
  engine::Ref<engine::Text>* chances[kAreas] = {&menu.ArtifactChanceShort, &menu.ArtifactChanceMedium,
                                                &menu.ArtifactChanceLong};
  const char* names[kAreas] = {"ShortMissionButton", "MediumMissionButton", "LongMissionButton"};
  for (int i = 0; i < kAreas; ++i) {
    *buttons[i] = SmallButton(names[i], missions->transform(), {0, 1}, {0, 1}, {i * (cell + 12), 0}, {cell, 70},
                              labels[i], &menu, missionHandlers[i]);
    (*buttons[i])->EventID = missionHandlers[i];  // the tutorial hears which mission was pressed
    *chances[i] = TextAt("ArtifactChance" + std::to_string(i + 1), missions->transform(), {0, 1}, {0, 1},
                         {i * (cell + 12), -76}, {cell, 40}, "0%", kTinyFont, kDim, engine::TextAnchor::MiddleCenter);
  }

  // Mission progress: the time until the drone is back.
  menu.ProgressBar = MenuBar("ProgressBar", root, {0, 1}, {0, 1}, {16, -396}, {w, 40}, true);
  menu.ProgressBar->CountBackwards = true;

  // The lower part: the idle description, the instant return or the waiting rewards.
  GameObject* lower = Node("Lower", root, {0, 1}, {0, 1}, {16, -448}, {w, 130});
  // The description, the instant return and the rewards share the same top left corner, so no two
  // may be visible together. The other two start switched off, which matches a hangar with nothing
  // going on until CheckCallbackButtonStatus decides.
  menu.DescriptionText =
      TextAt("DescriptionText", lower->transform(), {0, 1}, {0, 1}, {0, 0}, {w, 80},
             "Send the drone to a destination to bring back resources and artifacts.", kTinyFont, kDim);
  GameObject* instant = Node("InstantCallback", lower->transform(), {0, 1}, {0, 1}, {0, 0}, {w, 90});
  TextAt("InstantCallbackLabel", instant->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {220, 50}, "Return now",
         kSmallFont, kDim);
  menu.InstantCallbackIcon =
      IconAt("InstantCallbackIcon", instant->transform(), {0, 0.5f}, {0, 0.5f}, {220, 0}, 44, "ResIcons/Premium");
  menu.InstantCallbackPrice =
      TextAt("InstantCallbackPrice", instant->transform(), {0, 0.5f}, {0, 0.5f}, {272, 0}, {110, 50}, "0", kFont);
  GameObject* callback = Node("CallbackButton", instant->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {190, 70});
  engine::Image* callbackPanel = AddImage(callback, kButton);
  auto* callbackButton = callback->AddComponent<engine::Button>();
  callbackButton->SetTargetGraphic(callbackPanel);
  // The click leads to the payment, so whether it can be pressed is left to WritePrice, which also
  // controls the shine added below.
  engine::BindClick(callbackButton, &menu, "OnCallbackButton");
  menu.CallbackButton = callbackButton;
  menu.CallbackButtonText = Label("CallbackButtonText", callback->transform(), "Call back", kSmallFont, kGold);
  auto* shine = callback->AddComponent<engine::ShineEffect>();
  shine->SetEnabled(false);
  menu.CallbackButtonShinyEffect = shine;
  instant->SetActive(false);
  menu.InstantCallback = instant;
  GameObject* collect = Node("CollectReward", lower->transform(), {0, 1}, {0, 1}, {0, 0}, {w, 130});
  menu.CollectRewardText =
      TextAt("CollectRewardText", collect->transform(), {0, 1}, {0, 1}, {0, 0}, {w, 60}, "", kTinyFont);
  SmallButton("CollectButton", collect->transform(), {0.5f, 0}, {0.5f, 0}, {0, 0}, {260, 64}, "Collect", &menu,
              "OnRewardButton");
  collect->SetActive(false);
  menu.CollectReward = collect;

  // The last section, starting 8 units below the lower part, which ends at -448 - 130 = -578.
  // SetHangarModel hides it for buildings without an upgrade.
  menu.UpgradePanel = UpgradeSection(root, {16, -586}, w);
}

}  // namespace korvel

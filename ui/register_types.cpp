// The interface's component types and named handlers.
#include "core/registration.h"
#include "engine/core/component_registry.h"
#include "engine/ui/handlers.h"
#include "ui/artifact_tile.h"
#include "ui/billboards.h"
#include "ui/bug_farm_menu.h"
#include "ui/click_closers.h"
#include "ui/clickable_building.h"
#include "ui/cheat_popup.h"
#include "ui/developer_tools.h"
#include "ui/device_log.h"
#include "ui/hud_controller.h"
#include "ui/korvel_standard_button.h"
#include "ui/loading_spinner.h"
#include "ui/menu_controller.h"
#include "ui/research_menu.h"
#include "ui/minimap_controller.h"
#include "ui/popup_manager.h"
#include "ui/progress_bar.h"
#include "ui/quest_list.h"
#include "ui/quest_menu.h"
#include "ui/resource_displays.h"
#include "ui/shop_popup.h"
#include "ui/settings_popup.h"
#include "ui/small_widgets.h"
#include "ui/small_effects.h"
#include "ui/sound_fx.h"
#include "ui/speed_up_button.h"
#include "ui/switches.h"
#include "ui/ui_services.h"
#include "ui/upgrade_panel.h"

namespace korvel {

namespace {

// The settings popup, the debug popup, the small widgets and the developer tools.
void RegisterSettingsAndDebugTypes(engine::ComponentRegistry& r) {
  // Adds handlers for two popups whose component lines stand in RegisterUiFolderTypes, which calls
  // this helper near its end, so both types are already registered when these lines run. The
  // widgets and tools further down bring their component lines with them. A new settings handler
  // needs a line here under its exact method name, since screen builders bind a button by a string
  // such as "OnCloseButton".
  ENGINE_REGISTER_HANDLER(r, korvel::SettingsPopupControllerNew, ToggleGPLogin);
  ENGINE_REGISTER_HANDLER(r, korvel::SettingsPopupControllerNew, OnAutoDetectButton);
  ENGINE_REGISTER_HANDLER(r, korvel::SettingsPopupControllerNew, OnJoinDiscordButton);
  ENGINE_REGISTER_HANDLER(r, korvel::SettingsPopupControllerNew, OnViewPrivacyButton);
  ENGINE_REGISTER_HANDLER(r, korvel::SettingsPopupControllerNew, OnSoundTab);
  ENGINE_REGISTER_HANDLER(r, korvel::SettingsPopupControllerNew, OnNotificationsTab);
  ENGINE_REGISTER_HANDLER(r, korvel::SettingsPopupControllerNew, OnAccountTab);
  // The debug actions are separate methods rather than one method with a parameter, so a further
  // action takes both a new method on CheatPopupController and a line here.
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnCheatButton1k);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnCheatButton100k);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnCheatButton1m);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnFinishTutorialButton);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnFinishBase1Button);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnLoadReadyToLaunchButton);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnLoadPlanet2Button);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnLoadPlanet2LaunchButton);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnLoadPlanet3FullyBuiltButton);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnDeleteSavegameButton);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnSavegameUploadButton);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnErrorLogButton);
  ENGINE_REGISTER_HANDLER(r, korvel::CheatPopupController, OnScreenshotButton);
  // Component and handler stand together because this type, unlike the two popups above, has no
  // component line in RegisterUiFolderTypes. The component line comes first, as it does for the
  // other types.
  ENGINE_REGISTER_COMPONENT(r, korvel::ResourceSelectButton);
  ENGINE_REGISTER_HANDLER(r, korvel::ResourceSelectButton, ButtonHit);
  // From here to the end of the helper the types are registered as components without a named
  // handler. To bind a button to a method of one of them by name, add a handler line as well.
  ENGINE_REGISTER_COMPONENT(r, korvel::TapToClipboardHandler);
  ENGINE_REGISTER_COMPONENT(r, korvel::DebugTextCloser);
  ENGINE_REGISTER_COMPONENT(r, korvel::TextFeedbackController);
  ENGINE_REGISTER_COMPONENT(r, korvel::AppVersionText);
  ENGINE_REGISTER_COMPONENT(r, korvel::DebugShowCamZoom);
  ENGINE_REGISTER_COMPONENT(r, korvel::TrailerAnimator);
  ENGINE_REGISTER_COMPONENT(r, korvel::SR_RenderCamera);
}

// The minimap, the planet selection and planet-3 popups, and the message, connection and unlock
// popups.
void RegisterPlanetScreens(engine::ComponentRegistry& r) {
  ENGINE_REGISTER_COMPONENT(r, korvel::MinimapController);
  ENGINE_REGISTER_COMPONENT(r, korvel::MinimapItem);
  // The popups in this helper keep their component and handler lines side by side, so the call to
  // it can move within RegisterUiFolderTypes without putting a handler ahead of its type.
  ENGINE_REGISTER_COMPONENT(r, korvel::PlanetSelectionPopupController);
  ENGINE_REGISTER_HANDLER(r, korvel::PlanetSelectionPopupController, OnPlayAgainButtonP1);
  ENGINE_REGISTER_HANDLER(r, korvel::PlanetSelectionPopupController, OnPlayAgainButtonP2);
  ENGINE_REGISTER_HANDLER(r, korvel::PlanetSelectionPopupController, OnPlayP3Button);
  ENGINE_REGISTER_COMPONENT(r, korvel::Planet3PopupController);
  ENGINE_REGISTER_HANDLER(r, korvel::Planet3PopupController, OnLoadButton);
  ENGINE_REGISTER_HANDLER(r, korvel::Planet3PopupController, OnMaybeLaterButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::ServerMessagePopupController);
  ENGINE_REGISTER_HANDLER(r, korvel::ServerMessagePopupController, OnOkayButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::NoInternetPopupController);
  ENGINE_REGISTER_HANDLER(r, korvel::NoInternetPopupController, OnTryAgainButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::NewAreaPopupController);
  // It shows the same card as the recipe choice popup, so it also relies on
  // ChoosableRecipeController, whose component line comes later in RegisterUiFolderTypes.
  ENGINE_REGISTER_COMPONENT(r, korvel::UnlockPopupController);
}

// The handlers of the drone hangar, oil tank, warehouse, power plant and research menus.
void RegisterBuildingMenuHandlers(engine::ComponentRegistry& r) {
  // The component lines for this menu and for the oil tank, warehouse and power plant menus are in
  // RegisterUiFolderTypes, ahead of its call to this helper. Calling the helper before those lines
  // would add handlers before their types.
  ENGINE_REGISTER_HANDLER(r, korvel::DroneHangarBuildingMenu, ShortMission);
  ENGINE_REGISTER_HANDLER(r, korvel::DroneHangarBuildingMenu, MediumMission);
  ENGINE_REGISTER_HANDLER(r, korvel::DroneHangarBuildingMenu, LongMission);
  ENGINE_REGISTER_HANDLER(r, korvel::DroneHangarBuildingMenu, OnAreaButton1);
  ENGINE_REGISTER_HANDLER(r, korvel::DroneHangarBuildingMenu, OnAreaButton2);
  ENGINE_REGISTER_HANDLER(r, korvel::DroneHangarBuildingMenu, OnAreaButton3);
  ENGINE_REGISTER_HANDLER(r, korvel::DroneHangarBuildingMenu, OnCallbackButton);
  ENGINE_REGISTER_HANDLER(r, korvel::DroneHangarBuildingMenu, OnRewardButton);
  ENGINE_REGISTER_HANDLER(r, korvel::OilTankMenuController, OnStoreButton);
  // The storage row is registered here in full, while its menu, WarehouseMenuController, has its
  // component line in the caller. Look in both places before adding a line for a type, or it ends
  // up registered twice.
  ENGINE_REGISTER_COMPONENT(r, korvel::WarehouseStorageEntryController);
  ENGINE_REGISTER_HANDLER(r, korvel::WarehouseStorageEntryController, OnButton);
  // OnCycleNext and OnCyclePrevious occur on three menus: this one, PowerPlantMenuController below
  // and ProductionBuildingMenu in RegisterUiFolderTypes. A registration names the type as well as
  // the method, so each menu has its own pair.
  ENGINE_REGISTER_HANDLER(r, korvel::WarehouseMenuController, OnCycleNext);
  ENGINE_REGISTER_HANDLER(r, korvel::WarehouseMenuController, OnCyclePrevious);
  ENGINE_REGISTER_HANDLER(r, korvel::PowerPlantMenuController, OnAdBoostButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::ConnectorRobotMenuEntry);
  ENGINE_REGISTER_COMPONENT(r, korvel::ResearchMenuController);
  ENGINE_REGISTER_COMPONENT(r, korvel::ResearchMenuEntryController);
  // These names must match the strings BuildResearchMenu passes for its two tab buttons. The
  // compiler checks the method name but not the string, so a rename has to change both.
  ENGINE_REGISTER_HANDLER(r, korvel::ResearchMenuController, SetNormalContent);
  ENGINE_REGISTER_HANDLER(r, korvel::ResearchMenuController, SetEpicContent);
  // This is the row's method, not the menu's method of the same name.
  // ResearchMenuController::BuyResearch needs a ResearchId and returns a bool, while the row's
  // version takes no argument and passes on the id of its own definition.
  ENGINE_REGISTER_HANDLER(r, korvel::ResearchMenuEntryController, BuyResearch);
  ENGINE_REGISTER_HANDLER(r, korvel::PowerPlantMenuController, OnCycleNext);
  ENGINE_REGISTER_HANDLER(r, korvel::PowerPlantMenuController, OnCyclePrevious);
}

// The bug farm's section of its production menu: its rows and their buttons.
void RegisterBugFarmMenuTypes(engine::ComponentRegistry& r) {
  ENGINE_REGISTER_COMPONENT(r, korvel::BugFarmMenuController);
  ENGINE_REGISTER_COMPONENT(r, korvel::BugMenuSlotController);
  // OnFeedAllButton belongs to the menu and OnFeedButton to the slot component, so a slot's button
  // has to be bound to the slot and not to the menu.
  ENGINE_REGISTER_HANDLER(r, korvel::BugFarmMenuController, OnFeedAllButton);
  ENGINE_REGISTER_HANDLER(r, korvel::BugMenuSlotController, OnFeedButton);
}

}  // namespace

// Adds the component types and handlers to r, partly directly and partly through helpers that
// receive the same registry. Where a type's component and handler lines both stand in this file,
// the component line runs first, also across helper calls: DroneHangarBuildingMenu is added here
// well before RegisterBuildingMenuHandlers adds ShortMission. Keep that order when moving lines or
// calls. Classes that builders attach with AddComponent, such as ChoosableRecipeController, have
// their lines here too.
void RegisterUiFolderTypes(engine::ComponentRegistry& r) {
  ENGINE_REGISTER_COMPONENT(r, korvel::HUDAudioSource);
  ENGINE_REGISTER_COMPONENT(r, korvel::KorvelStandardButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::ShinyButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::ToggleSwitchController);
  ENGINE_REGISTER_COMPONENT(r, korvel::SliderSwitchController);
  ENGINE_REGISTER_COMPONENT(r, korvel::TouchSliderHandle);
  ENGINE_REGISTER_COMPONENT(r, korvel::TouchSliderController);
  ENGINE_REGISTER_COMPONENT(r, korvel::ProgressBarController);
  ENGINE_REGISTER_COMPONENT(r, korvel::LoadBarSlotController);
  ENGINE_REGISTER_COMPONENT(r, korvel::HealthBarController);
  // KorvelStandardButton is the type SmallButton returns in the screen builders, so its component
  // and handler lines serve more than one screen, among them the recipe popup and the research
  // menu.
  ENGINE_REGISTER_HANDLER(r, korvel::KorvelStandardButton, ButtonPressedEvent);
  ENGINE_REGISTER_HANDLER(r, korvel::ToggleSwitchController, Toggle);
  ENGINE_REGISTER_COMPONENT(r, korvel::SoundFX);
  ENGINE_REGISTER_COMPONENT(r, korvel::DeviceLogController);
  ENGINE_REGISTER_COMPONENT(r, korvel::HUDController);
  ENGINE_REGISTER_COMPONENT(r, korvel::PopupManager);
  ENGINE_REGISTER_COMPONENT(r, korvel::MenuController);
  ENGINE_REGISTER_COMPONENT(r, korvel::ClickableBuilding);
  ENGINE_REGISTER_COMPONENT(r, korvel::SpeedUpButtonController);
  ENGINE_REGISTER_COMPONENT(r, korvel::CancelClickPlaneController);
  ENGINE_REGISTER_COMPONENT(r, korvel::HIdeMenuOnClick);
  ENGINE_REGISTER_COMPONENT(r, korvel::LoadingSpinnerController);
  ENGINE_REGISTER_COMPONENT(r, korvel::ProductionBuildingMenu);
  ENGINE_REGISTER_COMPONENT(r, korvel::OilTankMenuController);
  ENGINE_REGISTER_COMPONENT(r, korvel::DroneHangarBuildingMenu);
  ENGINE_REGISTER_COMPONENT(r, korvel::QuestMenuController);
  ENGINE_REGISTER_COMPONENT(r, korvel::QuestMenuEntryController);
  // The handler is on the entry and not on the quest menu, so a tap reaches the one row its button
  // was bound to.
  ENGINE_REGISTER_HANDLER(r, korvel::QuestMenuEntryController, OnClaimButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::OnScreenQuestController);
  ENGINE_REGISTER_HANDLER(r, korvel::OnScreenQuestController, OnListClicked);
  ENGINE_REGISTER_COMPONENT(r, korvel::OnScreenQuestListEntryController);
  ENGINE_REGISTER_COMPONENT(r, korvel::ConnectorRobotMenuController);
  ENGINE_REGISTER_COMPONENT(r, korvel::DomeMenuController);
  ENGINE_REGISTER_COMPONENT(r, korvel::SpaceCraftMenuController);
  ENGINE_REGISTER_HANDLER(r, korvel::SpaceCraftMenuController, OnLaunchButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::SpacecraftMenuFuelEntryController);
  ENGINE_REGISTER_HANDLER(r, korvel::SpacecraftMenuFuelEntryController, OnFillButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::WarehouseMenuController);
  ENGINE_REGISTER_COMPONENT(r, korvel::PowerPlantMenuController);
  ENGINE_REGISTER_COMPONENT(r, korvel::TopHUDResourceDisplay);
  ENGINE_REGISTER_COMPONENT(r, korvel::ResourceDisplay);
  ENGINE_REGISTER_COMPONENT(r, korvel::ResourceDisplayController);
  ENGINE_REGISTER_COMPONENT(r, korvel::PriceDisplayNew);
  ENGINE_REGISTER_COMPONENT(r, korvel::PriceDisplayController);
  ENGINE_REGISTER_COMPONENT(r, korvel::ServerMessageResourceDisplay);
  ENGINE_REGISTER_COMPONENT(r, korvel::CheatPopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::SettingsPopupControllerNew);
  ENGINE_REGISTER_COMPONENT(r, korvel::ShopPopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::OfflineProductionPopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::DroneRewardsPopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::FastForwardPopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::AnomalyPopupController);
  // The popup's OnCloseButton handler is registered further down, next to the card's OnSelect.
  // Both lines are needed: this one for the component, that one for the name BuildRecipePopup
  // gives its OK button.
  ENGINE_REGISTER_COMPONENT(r, korvel::ChooseRecipePopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::ArtifactPopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::ArtifactBoughtPopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::WatchAdPopupController);
  ENGINE_REGISTER_HANDLER(r, korvel::WatchAdPopupController, OnShow);
  ENGINE_REGISTER_HANDLER(r, korvel::WatchAdPopupController, OnYesButton);
  ENGINE_REGISTER_COMPONENT(r, korvel::BuyBuildingPopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::DomePopupController);
  ENGINE_REGISTER_COMPONENT(r, korvel::GameServicesAccountRestorePopupController);
  ENGINE_REGISTER_HANDLER(r, korvel::GameServicesAccountRestorePopupController, OnRestoreButton);
  ENGINE_REGISTER_HANDLER(r, korvel::GameServicesAccountRestorePopupController, OnStayButton);
  RegisterPlanetScreens(r);
  ENGINE_REGISTER_COMPONENT(r, korvel::ProductionBuildingBillboardController);
  ENGINE_REGISTER_COMPONENT(r, korvel::Billboard);
  ENGINE_REGISTER_COMPONENT(r, korvel::canvasBillboard);
  ENGINE_REGISTER_COMPONENT(r, korvel::BaseBuildingOnScreenBillboardHUD);
  ENGINE_REGISTER_COMPONENT(r, korvel::LoadBarClickCatcher);
  ENGINE_REGISTER_HANDLER(r, korvel::BaseBuildingOnScreenBillboardHUD, OnBillboardButton);
  // HUDController was added as a component earlier in this function. Its handlers are gathered
  // here with those of MenuController and PopupManager, so a new HUD handler belongs in this
  // block.
  ENGINE_REGISTER_HANDLER(r, korvel::HUDController, OnDomeMenuButton);
  ENGINE_REGISTER_HANDLER(r, korvel::HUDController, OnPlanetButton);
  ENGINE_REGISTER_HANDLER(r, korvel::HUDController, OnShopButton);
  ENGINE_REGISTER_HANDLER(r, korvel::HUDController, OnQuestMenuButton);
  ENGINE_REGISTER_HANDLER(r, korvel::HUDController, OnDroneRewardsButton);
  ENGINE_REGISTER_HANDLER(r, korvel::HUDController, OnServerMessageButton);
  ENGINE_REGISTER_HANDLER(r, korvel::HUDController, OnOilTankFullButton);
  ENGINE_REGISTER_HANDLER(r, korvel::HUDController, OnWatchVideoButton);
  ENGINE_REGISTER_HANDLER(r, korvel::MenuController, OnSpeedButtonDown);
  ENGINE_REGISTER_HANDLER(r, korvel::MenuController, OnCloseButton);
  ENGINE_REGISTER_HANDLER(r, korvel::PopupManager, ShowSettingsPopup);
  // CloseAll is also called directly, by the recipe popup as CloseAll(false), so a change to its
  // parameters affects both that call and this registration.
  ENGINE_REGISTER_HANDLER(r, korvel::PopupManager, CloseAll);
  ENGINE_REGISTER_HANDLER(r, korvel::PopupManager, ShowCheatPopup);
  ENGINE_REGISTER_HANDLER(r, korvel::GainsPopupController, SaveAndClose);
  ENGINE_REGISTER_COMPONENT(r, korvel::ChoosableRecipeController);
  ENGINE_REGISTER_COMPONENT(r, korvel::UpgradePanelUpdater);
  // BuyUpgrade is registered again for UpgradePanelUpdater below. The type in the macro keeps the
  // two apart, so a button must be bound to the object whose BuyUpgrade is meant.
  ENGINE_REGISTER_HANDLER(r, korvel::ProductionBuildingMenu, BuyUpgrade);
  ENGINE_REGISTER_HANDLER(r, korvel::ProductionBuildingMenu, OnBuyRobotArmButton);
  ENGINE_REGISTER_HANDLER(r, korvel::ProductionBuildingMenu, OnFillButton1);
  ENGINE_REGISTER_HANDLER(r, korvel::ProductionBuildingMenu, OnFillButton2);
  ENGINE_REGISTER_HANDLER(r, korvel::ProductionBuildingMenu, OnChooseRecipeButton);
  ENGINE_REGISTER_HANDLER(r, korvel::ProductionBuildingMenu, OnCycleNext);
  ENGINE_REGISTER_HANDLER(r, korvel::ProductionBuildingMenu, OnCyclePrevious);
  RegisterBugFarmMenuTypes(r);
  ENGINE_REGISTER_HANDLER(r, korvel::BuyBuildingPopupController, BuyBuilding);
  ENGINE_REGISTER_HANDLER(r, korvel::BuyBuildingPopupController, BuyBuildingWithGems);
  // These two lines complete the recipe popup: OnSelect on a card moves the highlight and
  // OnCloseButton on the popup writes the choice. The strings given to BindClick and SmallButton
  // in ui/recipe_popup.cpp have to match them.
  ENGINE_REGISTER_HANDLER(r, korvel::ChooseRecipePopupController, OnCloseButton);
  ENGINE_REGISTER_HANDLER(r, korvel::ChoosableRecipeController, OnSelect);
  ENGINE_REGISTER_HANDLER(r, korvel::UpgradePanelUpdater, BuyUpgrade);
  RegisterBuildingMenuHandlers(r);
  RegisterMusicAndEffectTypes(r);
  RegisterShopAndGainsTypes(r);
  // Comes after the component lines of CheatPopupController and SettingsPopupControllerNew above,
  // because this helper adds just the handlers for those two.
  RegisterSettingsAndDebugTypes(r);
  RegisterArtifactScreenTypes(r);
}

}  // namespace korvel

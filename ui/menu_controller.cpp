#include "ui/menu_controller.h"

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "engine/ui/input.h"
#include "engine/ui/rect_transform.h"
#include "ui/camera_link.h"
#include "ui/popup_manager.h"
#include "ui/screens.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

constexpr float kFocusSeconds = 0.3f;
constexpr float kFocusZoom = 25.0f;

PopupManager* Popups() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr;
}

MenuController* Menus() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<MenuController*>(system->Menus.get()) : nullptr;
}

void SetLocalX(engine::GameObject* object, float x) {
  glm::vec3 p = object->transform()->localPosition();
  object->transform()->SetLocalPosition({x, p.y, 0.0f});
}

}  // namespace

// ---- building menus ---------------------------------------------------------------------------

void BuildingMenu::OnHide() {
  BuildingModel* model = building.get();
  building = nullptr;
  robot = nullptr;
  if (model == nullptr) return;
  if (ClickableBuilding* clickable = ClickableOf(model)) clickable->Unfocus();
}

void SpaceCraftMenuController::OnLaunchButton() {
  BuildingModel* model = building.get();
  KorvelSystem* system = KorvelSystem::Instance();
  if (model == nullptr || system == nullptr) return;
  if (BaseController* base = system->GetBase(model->BaseID)) base->LaunchSpacecraft();
}

// ---- ClickableBuilding ------------------------------------------------------------------------

ClickableBuilding* ClickableOf(BuildingModel* model) {
  return model != nullptr ? model->GetComponent<ClickableBuilding>() : nullptr;
}

void ClickableBuilding::Start() {
  if (engine::GameObject* o = outline.get()) o->SetActive(false);
  if (!buildingModel) buildingModel = GetComponent<BuildingModel>();
}

void ClickableBuilding::Update() {
  engine::GameObject* o = outline.get();
  BuildingModel* model = buildingModel.get();
  if (o == nullptr || model == nullptr || !o->activeSelf()) return;
  ColorManager* colors = ui::FindColors();
  engine::Image* image = o->GetComponent<engine::Image>();
  if (colors == nullptr || image == nullptr) return;
  image->SetColor(model->additionalProductionSpeed > 0 ? colors->OutlineOvercharging : colors->OutlineNormal);
}

void ClickableBuilding::OnPointerClick(engine::PointerEventData&) {
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr || !system->IsPlanetLoaded()) return;
  if (IHUDController* hud = system->HUD.get(); hud != nullptr && hud->IsRocketLaunchInProgress()) return;
  if (ui::CameraIsDraggingOrPinching() || engine::Input::touchCount() > 1) return;
  BuildingModel* model = buildingModel.get();
  if (model == nullptr) return;
  FocusOnThis();
  if (model->ID == BuildingId::Dome) {
    if (PopupManager* popups = Popups()) popups->ShowDomePopup(model);
  } else if (MenuController* menus = Menus()) {
    menus->OpenBuildingHudMenu(model, Robot.get());
  }
}

void ClickableBuilding::FocusOnThis() {
  // A harvester station's vehicle moves; the camera follows it once the station carries one.
  ui::FocusOnObject(transform()->position(), kFocusSeconds, true, kFocusZoom, false, nullptr);
  if (engine::GameObject* o = outline.get()) o->SetActive(true);
}

void ClickableBuilding::Unfocus() {
  if (engine::GameObject* o = outline.get()) o->SetActive(false);
  ui::UnfollowTarget();
}

void ClickableBuilding::describe(engine::Fields& f) {
  f("outline", outline)("buildingModel", buildingModel)("ClickableIndexOrder", ClickableIndexOrder)(
      "OrderFlag", OrderFlag)("Robot", Robot);
}

// ---- MenuController ---------------------------------------------------------------------------

DelayedEventHandler* MenuController::Events() {
  if (!eventHandler) {
    if (KorvelSystem* system = KorvelSystem::Instance()) eventHandler = system->GetComponent<DelayedEventHandler>();
  }
  return eventHandler.get();
}

engine::AudioSource* MenuController::HudAudio() {
  KorvelSystem* system = KorvelSystem::Instance();
  IHUDController* hud = system != nullptr ? system->HUD.get() : nullptr;
  return hud != nullptr ? hud->HudAudioSource() : nullptr;
}

engine::AudioSource* MenuController::SpeedButtonAudio() {
  engine::GameObject* button = SpeedButton.get();
  SpeedUpButtonController* c = button != nullptr ? button->GetComponent<SpeedUpButtonController>() : nullptr;
  return c != nullptr ? c->ButtonAudio.get() : nullptr;
}

bool MenuController::LaunchInProgress() const {
  KorvelSystem* system = KorvelSystem::Instance();
  IHUDController* hud = system != nullptr ? system->HUD.get() : nullptr;
  return hud != nullptr && hud->IsRocketLaunchInProgress();
}

std::vector<BuildingMenu*> MenuController::AllMenus() const {
  return {BuildingHudMenuT1.get(), BuildingHudMenuT2.get(),    ConnectorRobotMenu.get(), OilTankMenu.get(),
          DomeMenu.get(),          HarvesterStationMenu.get(), WarehouseMenu.get(),      BugFarmMenu.get(),
          SpacecraftMenu.get(),    PowerPlantMenu.get(),       DroneHangarMenu.get()};
}

void MenuController::Awake() { BuildMenuLayer(*this); }

void MenuController::Start() {
  // Rest places are kept as anchored positions: the canvas may not have its final size yet, so
  // the local positions are measured again at every slide-in.
  restAnchors_.clear();
  auto remember = [this](engine::GameObject* o) {
    if (engine::RectTransform* rt = o != nullptr ? engine::GetRectTransform(o) : nullptr) {
      restAnchors_.emplace_back(engine::Ref<engine::GameObject>(o), rt->anchoredPosition());
    }
  };
  remember(SpeedButton.get());
  for (BuildingMenu* m : AllMenus()) remember(m != nullptr ? m->gameObject() : nullptr);
  remember(QuestMenu ? QuestMenu->gameObject() : nullptr);
  if (engine::GameObject* button = SpeedButton.get()) {
    SpeedButtonOutOfView = button->transform()->localPosition().x;
    SpeedButtonInView = SpeedButtonOutOfView - SpeedButtonDistance;
  }
  if (ProductionBuildingMenu* t1 = BuildingHudMenuT1.get()) {
    outOfViewPosition = t1->transform()->localPosition().x;
    engine::RectTransform* rt = engine::GetRectTransform(static_cast<const engine::Component*>(t1));
    inViewPosition = outOfViewPosition + (rt != nullptr ? rt->size().x : 0.0f);
  }
  if (engine::GameObject* plane = CancelClickPlane.get()) plane->SetActive(false);
  CloseAll(false);
  for (BuildingMenu* m :
       {static_cast<BuildingMenu*>(BuildingHudMenuT1.get()), static_cast<BuildingMenu*>(BuildingHudMenuT2.get()),
        static_cast<BuildingMenu*>(DroneHangarMenu.get()), static_cast<BuildingMenu*>(QuestMenu.get()),
        static_cast<BuildingMenu*>(ConnectorRobotMenu.get()), static_cast<BuildingMenu*>(DomeMenu.get()),
        static_cast<BuildingMenu*>(SpacecraftMenu.get()), static_cast<BuildingMenu*>(WarehouseMenu.get()),
        static_cast<BuildingMenu*>(PowerPlantMenu.get())}) {
    if (m != nullptr) m->gameObject()->SetActive(false);
  }
}

void MenuController::Update() {
  if (engine::Input::backKeyReleased()) OnBackKey();
  if (shouldOpenNextMenu) {
    shouldOpenNextMenu = false;
    CloseAll(false);
  }
}

void MenuController::OpenBuildingHudMenu(BuildingModel* buildingModel, engine::Component* robot) {
  if (PopupManager* popups = Popups()) popups->CloseAll(false);
  activeBuilding = buildingModel;
  const BuildingDefinition* def = buildingModel != nullptr ? buildingModel->ContentDefinition() : nullptr;
  if (def == nullptr) return;
  Request r;
  r.building = buildingModel;
  r.robot = robot;
  switch (def->Type) {
    case BuildingType::ProductionTier1:
      r = {BuildingHudMenuT1.get(), MenuType::BuildingT1Menu, buildingModel, robot, true, false};
      break;
    case BuildingType::ProductionTier2:
      r = {BuildingHudMenuT2.get(), MenuType::BuildingT2Menu, buildingModel, robot, true, false};
      break;
    case BuildingType::ProductionHarvester:
      r = {HarvesterStationMenu.get(), MenuType::HarvesterStationMenu, buildingModel, robot, true, false};
      break;
    case BuildingType::ProductionBugFarm:
      r = {BugFarmMenu.get(), MenuType::BugFarmMenu, buildingModel, robot, true, false};
      break;
    case BuildingType::Energy:
      r = {PowerPlantMenu.get(), MenuType::PowerPlant, buildingModel, robot, false, false};
      break;
    case BuildingType::DroneHangar:
      r = {DroneHangarMenu.get(), MenuType::DroneHangar, buildingModel, robot, false, false};
      break;
    case BuildingType::Storage:
      r = {WarehouseMenu.get(), MenuType::Storage, buildingModel, robot, false, false};
      break;
    case BuildingType::ConnectorRobot:
      r = {ConnectorRobotMenu.get(), MenuType::ConnectorRobot, buildingModel, robot, false, false};
      break;
    case BuildingType::Dome:
      r = {DomeMenu.get(), MenuType::Dome, buildingModel, robot, false, false};
      break;
    case BuildingType::SpaceCraft:
      r = {SpacecraftMenu.get(), MenuType::Spacecraft, buildingModel, robot, false, false};
      break;
    case BuildingType::OilTank:
      r = {OilTankMenu.get(), MenuType::OilTank, buildingModel, robot, false, false};
      break;
    default:
      return;  // Other and radar stations have no menu; the tap only focused the camera
  }
  if (slideIn(r)) Open(r);
}

void MenuController::Open(const Request& r) {
  // Called right after a slide-in, or when a remembered request slides in at last.
  activeBuilding = r.building.get();
  if (BuildingMenu* menu = r.menu.get()) {
    menu->robot = r.robot;
    if (r.quest) {
      if (auto* quest = dynamic_cast<QuestMenuController*>(menu)) quest->OnShow();
    } else {
      menu->SetBuilding(r.building.get(), this);
    }
  }
  if (r.speedButton) ShowSpeedButton();
}

bool MenuController::slideIn(const Request& r) {
  BuildingMenu* menu = r.menu.get();
  if (r.type == MenuType::None || menu == nullptr || LaunchInProgress()) return false;
  nextFrameMenuNoZoomBackOut = false;
  if (ActiveMenuType != MenuType::None) {
    CloseAll(false);
    queued_ = r;
    hasQueued_ = true;
    return false;
  }
  ActiveMenuType = r.type;
  ActiveMenu = menu->gameObject();
  if (DelayedEventHandler* events = Events(); events != nullptr && !slideOutEventHandle.empty()) {
    events->CancelHandler(slideOutEventHandle);
  }
  slideOutEventHandle.clear();
  engine::GameObject* object = menu->gameObject();
  object->SetActive(true);
  if (PlaceAtRest(object)) {
    outOfViewPosition = object->transform()->localPosition().x;
    engine::RectTransform* rt = engine::GetRectTransform(object);
    inViewPosition = outOfViewPosition + (rt != nullptr ? rt->size().x : 0.0f);
  }
  const glm::vec3 p = object->transform()->localPosition();
  engine::Tween::MoveLocal(object->transform(), {inViewPosition, p.y, 0.0f}, SlideInOutDuration)
      .SetEase(engine::Ease::CubicOut);
  if (DelayedEventHandler* events = Events()) {
    engine::Ref<engine::GameObject> target(object);
    events->EnqueueEntry(SlideInOutDuration, [this, target] {
      if (engine::GameObject* o = target.get(); o != nullptr && ActiveMenu.get() == o) SetLocalX(o, inViewPosition);
    });
  }
  if (engine::GameObject* plane = CancelClickPlane.get()) plane->SetActive(true);
  OnMenuShow.Raise(r.type);
  if (engine::AudioSource* audio = HudAudio(); audio != nullptr && !SlideInSound.empty()) {
    audio->PlayOneShot(SlideInSound, kSlideVolume);
  }
  return true;
}

void MenuController::CloseAll(bool force) {
  OnMenuHide.Raise(ActiveMenuType);
  HideSpeedButton(true);
  (void)force;  // the speed button always goes at once when the menus close
  SlideOut();
  activeBuilding = nullptr;
  if (engine::GameObject* plane = CancelClickPlane.get()) plane->SetActive(false);
  ui::UnfocusObject(nextFrameMenuNoZoomBackOut);
  nextFrameMenuNoZoomBackOut = false;
  for (BuildingMenu* m : AllMenus()) {
    if (m != nullptr) m->OnHide();
  }
}

void MenuController::SlideOut() {
  engine::GameObject* menu = ActiveMenu.get();
  if (ActiveMenuType != MenuType::None && menu != nullptr) {
    if (!slideOutEventHandle.empty()) return;  // already sliding out; its completion is queued
    const glm::vec3 p = menu->transform()->localPosition();
    engine::Tween::MoveLocal(menu->transform(), {outOfViewPosition, p.y, 0.0f}, SlideInOutDuration);
    if (engine::AudioSource* audio = HudAudio(); audio != nullptr && !SlideOutSound.empty()) {
      audio->PlayOneShot(SlideOutSound, kSlideVolume);
    }
    if (DelayedEventHandler* events = Events()) {
      slideOutEventHandle = events->EnqueueEntry(SlideInOutDuration, [this] { SlideOutCompleted(); });
    } else {
      SlideOutCompleted();
    }
    return;
  }
  if (ActiveMenuType != MenuType::None) {
    // The menu object is gone: nothing to slide, the state closes at once.
    SlideOutCompleted();
    return;
  }
  if (clickableForMenuNextFrame) SlideOutCompleted();
}

void MenuController::SlideOutCompleted() {
  slideOutEventHandle.clear();
  if (engine::GameObject* menu = ActiveMenu.get()) {
    menu->SetActive(false);
    SetLocalX(menu, outOfViewPosition);
  }
  ActiveMenu = nullptr;
  ActiveMenuType = MenuType::None;
  if (engine::GameObject* button = SpeedButton.get()) button->SetActive(false);
  if (ClickableBuilding* next = clickableForMenuNextFrame.get()) {
    clickableForMenuNextFrame = nullptr;
    hasQueued_ = false;
    OpenBuildingHudMenu(next->buildingModel.get(), nullptr);
    next->FocusOnThis();
  } else if (hasQueued_) {
    hasQueued_ = false;
    Request r = queued_;
    queued_ = {};
    if (slideIn(r)) Open(r);
  }
}

bool MenuController::PlaceAtRest(engine::GameObject* object) {
  for (const auto& [ref, anchored] : restAnchors_) {
    if (ref.get() != object) continue;
    engine::RectTransform* rt = engine::GetRectTransform(object);
    if (rt == nullptr) return false;
    rt->SetAnchoredPosition(anchored);
    return true;
  }
  return false;
}

void MenuController::OpenNextFrame(ClickableBuilding* clickable, bool isFromCycling) {
  clickableForMenuNextFrame = clickable;
  shouldOpenNextMenu = true;
  nextFrameMenuNoZoomBackOut = isFromCycling;
}

void MenuController::OpenQuestMenu() {
  Request r{QuestMenu.get(), MenuType::QuestMenu, nullptr, nullptr, false, true};
  if (slideIn(r)) Open(r);
}

bool MenuController::SpeedButtonShowing() const {
  engine::GameObject* button = SpeedButton.get();
  return button != nullptr && button->activeSelf();
}

void MenuController::ShowSpeedButton() {
  engine::GameObject* button = SpeedButton.get();
  if (button == nullptr || !activeBuilding || ActiveMenuType == MenuType::None) return;
  if (DelayedEventHandler* events = Events(); events != nullptr && !HideSpeedButtonEventHandle.empty()) {
    events->CancelHandler(HideSpeedButtonEventHandle);
  }
  HideSpeedButtonEventHandle.clear();
  SpeedButtonTweenOut.Stop(false);
  const bool wasHidden = !button->activeSelf();
  button->SetActive(true);
  if (wasHidden && PlaceAtRest(button)) {
    SpeedButtonOutOfView = button->transform()->localPosition().x;
    SpeedButtonInView = SpeedButtonOutOfView - SpeedButtonDistance;
  }
  const glm::vec3 p = button->transform()->localPosition();
  SpeedButtonTweenIn =
      engine::Tween::MoveLocal(button->transform(), {SpeedButtonInView, p.y, 0.0f}, 2 * SlideInOutDuration)
          .SetEase(engine::Ease::CubicOut);
  if (auto* c = button->GetComponent<SpeedUpButtonController>()) c->SetBuildingModel(activeBuilding.get());
}

void MenuController::HideSpeedButton(bool force) {
  engine::GameObject* button = SpeedButton.get();
  if (button == nullptr) return;
  if (auto* c = button->GetComponent<SpeedUpButtonController>()) c->SetBuildingModel(nullptr);
  const glm::vec3 p = button->transform()->localPosition();
  const glm::vec3 target{SpeedButtonOutOfView, p.y, 0.0f};
  SpeedButtonTweenIn.Stop(false);
  DelayedEventHandler* events = Events();
  if (events != nullptr && !HideSpeedButtonEventHandle.empty()) events->CancelHandler(HideSpeedButtonEventHandle);
  HideSpeedButtonEventHandle.clear();
  if (force || events == nullptr) {
    button->SetActive(false);
    button->transform()->SetLocalPosition(target);
    return;
  }
  SpeedButtonTweenOut = engine::Tween::MoveLocal(button->transform(), target, SlideInOutDuration);
  engine::Ref<engine::GameObject> ref(button);
  HideSpeedButtonEventHandle = events->EnqueueEntry(SlideInOutDuration, [this, ref, target] {
    HideSpeedButtonEventHandle.clear();
    engine::GameObject* b = ref.get();
    if (b == nullptr || ActiveMenuType != MenuType::None) return;
    b->transform()->SetLocalPosition(target);
    b->SetActive(false);
  });
}

void MenuController::OnSpeedButtonDown() {
  BuildingModel* model = activeBuilding.get();
  engine::GameObject* button = SpeedButton.get();
  SpeedUpButtonController* c = button != nullptr ? button->GetComponent<SpeedUpButtonController>() : nullptr;
  if (model == nullptr || c == nullptr || !c->IsActive) return;
  model->IncreaseProductionSpeed();
  OnSpeedButtonStart.Raise();
}

void MenuController::describe(engine::Fields& f) {
  f("SlideInSound", SlideInSound)("SlideOutSound", SlideOutSound)("BuildingHudMenuT1", BuildingHudMenuT1)(
      "BuildingHudMenuT2", BuildingHudMenuT2)("HarvesterStationMenu", HarvesterStationMenu)("BugFarmMenu", BugFarmMenu)(
      "OilTankMenu", OilTankMenu)("DroneHangarMenu", DroneHangarMenu)("QuestMenu", QuestMenu)(
      "ConnectorRobotMenu", ConnectorRobotMenu)("DomeMenu", DomeMenu)("SpacecraftMenu", SpacecraftMenu)(
      "WarehouseMenu", WarehouseMenu)("PowerPlantMenu", PowerPlantMenu)("SpeedButton", SpeedButton)(
      "CancelClickPlane", CancelClickPlane)("SlideInOutDuration", SlideInOutDuration);
}

// ---- small closers ----------------------------------------------------------------------------

void CancelClickPlaneController::OnPointerDown(engine::PointerEventData&) {
  if (MenuController* menus = Menus()) menus->CloseAll(false);
  if (PopupManager* popups = Popups()) popups->CloseAll(false);
}

void HIdeMenuOnClick::OnPointerDown(engine::PointerEventData&) {
  if (MenuController* menus = Menus()) menus->CloseAll(false);
}

void LoadingSpinnerController::Update() {
  engine::Image* spinner = Spinner.get();
  if (spinner == nullptr) return;
  engine::Transform* t = spinner->transform();
  t->SetLocalRotation(t->localRotation() * glm::angleAxis(glm::radians(kDegreesPerSecond * engine::Time::deltaTime()),
                                                          glm::vec3(0.0f, 0.0f, 1.0f)));
}

}  // namespace korvel

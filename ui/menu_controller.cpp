/*
 * Slides building menus in and out, one at a time, and keeps a request waiting while another menu
 * is open or leaving. Requests go through slideIn; when it returns true the caller runs Open,
 * which fills the menu. CloseAll starts the slide-out, and SlideOutCompleted, normally run by a
 * delayed event, resets the state and serves whatever is waiting. ActiveMenuType, ActiveMenu and
 * slideOutEventHandle carry the state between these steps; a non-empty handle means that a
 * slide-out is pending.
 */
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
#include "ui/clickable_building.h"
#include "ui/menu_table.h"
#include "ui/popup_manager.h"
#include "ui/screens.h"
#include "ui/speed_up_button.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// Null when there is no system or its popups are not a PopupManager; the caller then has nothing
// to close.
PopupManager* Popups() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr;
}

// Keeps y and sets z to 0, as the slide tweens do, so a snap and a tween end at the same place.
void SetLocalX(engine::GameObject* object, float x) {
  glm::vec3 p = object->transform()->localPosition();
  object->transform()->SetLocalPosition({x, p.y, 0.0f});
}

}  // namespace

// ---- MenuController ---------------------------------------------------------------------------

DelayedEventHandler* MenuController::Events() {
  // Cached after the first successful lookup; until then each call tries again, and callers must
  // handle null.
  if (!eventHandler) {
    if (KorvelSystem* system = KorvelSystem::Instance()) eventHandler = system->GetComponent<DelayedEventHandler>();
  }
  return eventHandler.get();
}

// Null when the system, the HUD or its source is missing; the slides then run without sound.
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

// A missing system or HUD counts as no launch, so menus can open without them.
bool MenuController::LaunchInProgress() const {
  KorvelSystem* system = KorvelSystem::Instance();
  IHUDController* hud = system != nullptr ? system->HUD.get() : nullptr;
  return hud != nullptr && hud->IsRocketLaunchInProgress();
}

std::vector<BuildingMenu*> MenuController::AllMenus() const {
  // The menus that hold a building; the quest menu has none.
  std::vector<BuildingMenu*> out;
  for (const MenuRow& row : MenuTable()) {
    if (row.opensFor) out.push_back(row.menu(*this));
  }
  return out;
}

void MenuController::Awake() { BuildMenuLayer(*this); }

void MenuController::Start() {
  // Rest places are kept as anchored positions: the canvas may not have its final size yet, so
  // the local positions are measured again at every slide-in.
  restAnchors_.clear();
  // Skips null objects and those without a rect transform; PlaceAtRest later returns false for
  // them.
  auto remember = [this](engine::GameObject* o) {
    if (engine::RectTransform* rt = o != nullptr ? engine::GetRectTransform(o) : nullptr) {
      restAnchors_.emplace_back(engine::Ref<engine::GameObject>(o), rt->anchoredPosition());
    }
  };
  remember(SpeedButton.get());
  for (const MenuRow& row : MenuTable()) {
    BuildingMenu* m = row.menu(*this);
    remember(m != nullptr ? m->gameObject() : nullptr);
  }
  if (engine::GameObject* button = SpeedButton.get()) {
    // The speed button shows by moving left: resting at x = 400, it would slide in to 400 - 268 =
    // 132.
    SpeedButtonOutOfView = button->transform()->localPosition().x;
    SpeedButtonInView = SpeedButtonOutOfView - SpeedButtonDistance;
  }
  if (ProductionBuildingMenu* t1 = BuildingHudMenuT1.get()) {
    // One pair of positions serves all the menus. It starts from this menu, and slideIn measures
    // it again for the menu it opens. In view lies one menu width to the right: resting at -500
    // with a width of 300 gives -200.
    outOfViewPosition = t1->transform()->localPosition().x;
    engine::RectTransform* rt = engine::GetRectTransform(static_cast<const engine::Component*>(t1));
    inViewPosition = outOfViewPosition + (rt != nullptr ? rt->size().x : 0.0f);
  }
  if (engine::GameObject* plane = CancelClickPlane.get()) plane->SetActive(false);
  // Must follow the measuring of the speed button above, since HideSpeedButton moves the button to
  // SpeedButtonOutOfView, which is 0 until then.
  CloseAll(false);
  for (const MenuRow& row : MenuTable()) {
    if (BuildingMenu* m = row.menu(*this)) m->gameObject()->SetActive(false);
  }
}

void MenuController::Update() {
  if (engine::Input::backKeyReleased()) OnBackKey();
  if (shouldOpenNextMenu) {
    // Cleared first, so one call of OpenNextFrame causes one close. SlideOutCompleted picks up the
    // stored clickable.
    shouldOpenNextMenu = false;
    CloseAll(false);
  }
}

void MenuController::OpenBuildingHudMenu(BuildingModel* buildingModel, engine::Component* robot) {
  if (PopupManager* popups = Popups()) popups->CloseAll(false);
  // Set ahead of the checks below, so GetActiveBuilding returns the tapped building even when it
  // has no menu.
  activeBuilding = buildingModel;
  const BuildingDefinition* def = buildingModel != nullptr ? buildingModel->ContentDefinition() : nullptr;
  if (def == nullptr) return;
  // Other and radar stations have no menu; the tap only focused the camera.
  const MenuRow* row = MenuRowFor(def->Type);
  if (row == nullptr) return;
  Request r{row->menu(*this), row->type, buildingModel, robot, row->speedButton, false};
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
  // Has to come after the slide-in: ShowSpeedButton does nothing while ActiveMenuType is None.
  if (r.speedButton) ShowSpeedButton();
}

bool MenuController::slideIn(const Request& r) {
  BuildingMenu* menu = r.menu.get();
  // False has two meanings. Here the request is dropped: it has no type or menu, or a rocket is
  // launching. Further down it is kept in queued_ until the open menu has left.
  if (r.type == MenuType::None || menu == nullptr || LaunchInProgress()) return false;
  nextFrameMenuNoZoomBackOut = false;
  if (ActiveMenuType != MenuType::None) {
    CloseAll(false);
    // There is a single slot. With menu A open, asking for B and then C during the slide leaves C
    // waiting, and the second CloseAll finds the pending handle and starts no second slide.
    queued_ = r;
    hasQueued_ = true;
    return false;
  }
  ActiveMenuType = r.type;
  ActiveMenu = menu->gameObject();
  // A completion still pending would deactivate the menu that is now becoming active.
  if (DelayedEventHandler* events = Events(); events != nullptr && !slideOutEventHandle.empty()) {
    events->CancelHandler(slideOutEventHandle);
  }
  slideOutEventHandle.clear();
  engine::GameObject* object = menu->gameObject();
  object->SetActive(true);
  // A menu without a recorded anchor keeps using the positions measured last.
  if (PlaceAtRest(object)) {
    outOfViewPosition = object->transform()->localPosition().x;
    engine::RectTransform* rt = engine::GetRectTransform(object);
    inViewPosition = outOfViewPosition + (rt != nullptr ? rt->size().x : 0.0f);
  }
  const glm::vec3 p = object->transform()->localPosition();
  engine::Tween::MoveLocal(object->transform(), {inViewPosition, p.y, 0.0f}, SlideInOutDuration)
      .SetEase(engine::Ease::CubicOut);
  if (DelayedEventHandler* events = Events()) {
    // Sets the exact final x once the slide time is over. The checks skip a menu that has gone or
    // is no longer the active one.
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
  // Raised before SlideOut, which can reset the type to None at once. When no menu is open,
  // listeners receive None.
  OnMenuHide.Raise(ActiveMenuType);
  HideSpeedButton(true);
  (void)force;  // the speed button always goes at once when the menus close
  SlideOut();
  activeBuilding = nullptr;
  if (engine::GameObject* plane = CancelClickPlane.get()) plane->SetActive(false);
  ui::UnfocusObject(nextFrameMenuNoZoomBackOut);
  // The flag counts for one close only.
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
      // With no delayed events nothing else would run the completion, and the menu would go on
      // counting as open.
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
  // Cleared before anything new opens, because SlideOut takes a non-empty handle for a slide
  // already under way.
  slideOutEventHandle.clear();
  if (engine::GameObject* menu = ActiveMenu.get()) {
    menu->SetActive(false);
    SetLocalX(menu, outOfViewPosition);
  }
  ActiveMenu = nullptr;
  // Must be None before the next request is served, or slideIn would queue that request again.
  ActiveMenuType = MenuType::None;
  if (engine::GameObject* button = SpeedButton.get()) button->SetActive(false);
  // A waiting clickable takes precedence over a queued request, which is dropped by clearing
  // hasQueued_.
  if (ClickableBuilding* next = clickableForMenuNextFrame.get()) {
    clickableForMenuNextFrame = nullptr;
    hasQueued_ = false;
    OpenBuildingHudMenu(next->buildingModel.get(), nullptr);
    next->FocusOnThis();
  } else if (hasQueued_) {
    hasQueued_ = false;
    // Works on a copy, so the slot is already empty while slideIn and Open run.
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
    // Callers read the local x right afterwards, so the anchor has to be applied first.
    rt->SetAnchoredPosition(anchored);
    return true;
  }
  return false;
}

// Only stores the wish; Update acts on it. A second call before then replaces the first clickable.
void MenuController::OpenNextFrame(ClickableBuilding* clickable, bool isFromCycling) {
  clickableForMenuNextFrame = clickable;
  shouldOpenNextMenu = true;
  nextFrameMenuNoZoomBackOut = isFromCycling;
}

void MenuController::OpenQuestMenu() {
  // The last field marks a quest request: Open then calls OnShow instead of SetBuilding, as there
  // is no building to pass.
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
  // A hide under way is called off together with its tween, so that neither works against the
  // slide-in.
  if (DelayedEventHandler* events = Events(); events != nullptr && !HideSpeedButtonEventHandle.empty()) {
    events->CancelHandler(HideSpeedButtonEventHandle);
  }
  HideSpeedButtonEventHandle.clear();
  SpeedButtonTweenOut.Stop(false);
  const bool wasHidden = !button->activeSelf();
  button->SetActive(true);
  // Measured only if the button was hidden. A visible button may be between its two places, and
  // putting it at rest would make it jump.
  if (wasHidden && PlaceAtRest(button)) {
    SpeedButtonOutOfView = button->transform()->localPosition().x;
    SpeedButtonInView = SpeedButtonOutOfView - SpeedButtonDistance;
  }
  const glm::vec3 p = button->transform()->localPosition();
  // Takes twice as long as the menu's own slide: 0.2 s at the default duration of 0.1.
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
  // Forced, or without delayed events, the button goes at once; otherwise it slides out and the
  // event below deactivates it.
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
    // If a menu is active by the time the slide ends, the button is left as it is.
    if (b == nullptr || ActiveMenuType != MenuType::None) return;
    b->transform()->SetLocalPosition(target);
    b->SetActive(false);
  });
}

void MenuController::OnSpeedButtonDown() {
  BuildingModel* model = activeBuilding.get();
  engine::GameObject* button = SpeedButton.get();
  SpeedUpButtonController* c = button != nullptr ? button->GetComponent<SpeedUpButtonController>() : nullptr;
  // Without a building, or while the controller is not active, the press does nothing and raises
  // no event.
  if (model == nullptr || c == nullptr || !c->IsActive) return;
  model->IncreaseProductionSpeed();
  OnSpeedButtonStart.Raise();
}

void MenuController::describe(engine::Fields& f) {
  f("SlideInSound", SlideInSound)("SlideOutSound", SlideOutSound);
  for (const MenuRow& row : MenuTable()) row.describe(f, *this, row.name);
  f("SpeedButton", SpeedButton)("CancelClickPlane", CancelClickPlane)("SlideInOutDuration", SlideInOutDuration);
}

}  // namespace korvel

/*
 * Carries the offer from the button press to the arrival. OnShow keeps the popup manager,
 * OnLoadButton starts the change and subscribes to the system's loaded event, and OnPlanetLoaded
 * closes the popups. OnShow has to come first, because both ways of closing go through the manager
 * it stored.
 */
#include "ui/planet3_popup.h"

#include "core/korvel_system.h"
#include "engine/data/json.h"
#include "engine/ui/selectable.h"
#include "progress/tutorial_manager.h"
#include "ui/loading_spinner.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void Planet3PopupController::OnShow(PopupManager* manager) {
  ++shows;
  popups = manager;
  // An earlier load may have left the spinner on, as nothing switches it off on arrival.
  if (engine::GameObject* spinner = LoadingSpinner.get()) spinner->SetActive(false);
}

void Planet3PopupController::OnLoadButton() {
  KorvelSystem* system = KorvelSystem::Instance();
  // The held subscription doubles as the busy mark: while it is set, further presses do nothing.
  if (system == nullptr || planetLoaded_) return;
  if (engine::GameObject* spinner = LoadingSpinner.get()) spinner->SetActive(true);
  if (auto* tutorial = system->GetComponent<TutorialManager>()) tutorial->Skip();
  system->LoadFromPopup("Planet_03");
  planetLoaded_ = system->OnPlanetLoaded.Subscribe([this](bool isInitial) { OnPlanetLoaded(isInitial); });
}

void Planet3PopupController::OnMaybeLaterButton() {
  if (PopupManager* manager = popups.get()) manager->CloseAll(false);
}

void Planet3PopupController::OnPlanetLoaded(bool) {
  // Dropped so that later planet changes don't call this again and the load button works the next
  // time.
  planetLoaded_ = {};
  if (PopupManager* manager = popups.get()) manager->CloseAll(false);
}

void Planet3PopupController::describe(engine::Fields& f) { f("LoadingSpinner", LoadingSpinner); }

void BuildPlanet3Popup(Planet3PopupController& popup, PopupManager&) {
  using namespace screen;
  engine::Transform* root = popup.transform();
  PopupTitle(root, "Sadus 8");
  TextAt("Offer", root, {0.5f, 1}, {0.5f, 1}, {0, -120}, {900, 160},
         "A new planet is waiting for you. Travel to Sadus 8 now?", kSmallFont, Color::White(),
         engine::TextAnchor::MiddleCenter);
  StandardButton("LoadButton", root, {0.5f, 0}, {0.5f, 0}, {-220, 30}, {400, 100}, "Travel now", &popup, "OnLoadButton")
      ->SetActive(true);
  StandardButton("CloseButton", root, {0.5f, 0}, {0.5f, 0}, {220, 30}, {400, 100}, "Maybe later", &popup,
                 "OnMaybeLaterButton")
      ->SetActive(true);
  GameObject* spinner = Node("LoadingSpinner", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80});
  auto* spin = spinner->AddComponent<LoadingSpinnerController>();
  spin->Spinner = AddImage(spinner, kGold, nullptr, false);
  // Stays hidden until OnLoadButton shows it.
  spinner->SetActive(false);
  popup.LoadingSpinner = spinner;
}

}  // namespace korvel

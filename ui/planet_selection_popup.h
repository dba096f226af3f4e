// PlanetSelectionPopupController: the choice of the next planet (PopupType PlanetSelection), faded
// in at the end of a spacecraft launch, the one popup that opens during the countdown. It
// congratulates, shows the time spent on the planet just finished and offers the three planets
// with "Play!" or "Play Again" (the third only once the second was played). A choice hides every
// button, starts the change and, once the new planet's scene load has begun, turns the popup into
// a loading view with that planet's picture and a bar that stops at 89 %, when the screen goes
// black and every popup closes.
//
// Planet3PopupController lives in ui/planet3_popup.h.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;
class ProgressBarController;

class PlanetSelectionPopupController : public PopupController {
 public:
  // Planet ids in the order of the popup's lists.
  static constexpr std::array<const char*, 3> kPlanets{"Planet_01", "Planet_02", "Planet_03"};

  engine::Ref<engine::CanvasGroup> AlphaCanvasGroup;
  engine::Ref<engine::GameObject> ScrollView;
  std::vector<engine::Ref<engine::GameObject>> PlanetButtons;
  engine::Ref<engine::GameObject> Congratulations;
  engine::Ref<engine::Text> Headline;
  engine::Ref<engine::Text> TotalTimeText;
  engine::Ref<engine::Text> Planet02ButtonText;
  engine::Ref<engine::Image> Planet02ButtonBackground;
  engine::Ref<engine::Text> Planet03ButtonText;
  engine::Ref<engine::Image> Planet03ButtonBackground;
  engine::Ref<engine::GameObject> Planet3NotUnlocked;
  engine::Ref<ProgressBarController> LoadingProgressBar;
  engine::Ref<engine::Text> LoadingProgressBarText;
  engine::Ref<engine::Image> LoadingPlanet;
  engine::Ref<engine::Text> LoadingPlanetText;
  // Packed picture paths by planet index.
  std::vector<std::string> PlanetImages;

  void OnShow();
  static bool HasFinishedPlanet(int index);
  // Starts the change to a planet; planetIndex picks the loading picture.
  void OnPlayPlanetButton(const std::string& planetId, int planetIndex);
  void OnPlayAgainButtonP1() { OnPlayPlanetButton(kPlanets[0], 0); }
  void OnPlayAgainButtonP2() { OnPlayPlanetButton(kPlanets[1], 1); }
  void OnPlayP3Button() { OnPlayPlanetButton(kPlanets[2], 2); }
  void ShowLoading(const std::string& planetName, int index);
  void ShowLoadingView(bool shown);
  // The planet ids whose buttons are offered now (empty once one was chosen).
  std::vector<std::string> Choices() const;
  bool IsLoading() const { return barRunning_ || waitingForLoadingOP; }

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  void StepLoadingBar();

  bool waitingForLoadingOP = false;
  std::string planetLoadingName;
  int planetLoadingIndex = -1;
  bool barRunning_ = false;
};

void BuildPlanetSelectionPopup(PlanetSelectionPopupController& popup, PopupManager& popups);

}  // namespace korvel

/*
 * Takes the popup through three states: choosing, waiting for the scene load to begin, and showing
 * its progress. OnShow resets to the first, OnPlayPlanetButton sets waitingForLoadingOP, and
 * Update passes on to ShowLoading, which sets barRunning_, once the system has a valid loading
 * operation. From then on StepLoadingBar runs each frame until the bar's end, where it covers the
 * screen and closes the popups. The builder must have filled the button and picture lists, whose
 * order follows kPlanets.
 */
#include "ui/planet_selection_popup.h"

#include <cmath>

#include "backend/network_manager.h"
#include "content/korvel_utility.h"
#include "content/loca.h"
#include "content/mappers.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/data/json.h"
#include "engine/ui/selectable.h"
#include "progress/tutorial_manager.h"
#include "save/savegame.h"
#include "ui/building_menu_parts.h"
#include "ui/popup_manager.h"
#include "ui/progress_bar.h"
#include "ui/screen_parts.h"
#include "ui/tutorial_display.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// The bar stops here; the rest of the load happens behind the black plane.
constexpr float kBarEnd = 0.89f;
// Tall enough for the planet list, which starts 210 below the top and is 720 high, ending at 930.
constexpr glm::vec2 kPopupSize{1000, 1000};

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
  if (engine::GameObject* g = go.get()) g->SetActive(active);
}

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->SetText(value);
}

// "Play Again" on the dark blue, or "Play!" on the action colour.
void StyleButton(const engine::Ref<engine::Text>& text, const engine::Ref<engine::Image>& background, bool played) {
  SetText(text, played ? "Play Again" : "Play!");
  ColorManager* colors = ui::FindColors();
  // Without a colour manager the button keeps its colour and only its text changes.
  if (engine::Image* b = background.get(); b != nullptr && colors != nullptr) {
    b->SetColor(played ? colors->KorvelBlueDark : colors->Action);
  }
}

// Without a system the id is empty, which matches none of the planets compared below.
std::string CurrentPlanetId() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetCurrentPlanetID() : std::string();
}

}  // namespace

// Decides between "Play Again" and "Play!", so being on a planet already counts. The first planet
// always passes; on Planet_02 index 1 passes too, and on Planet_03 both 1 and 2 do. Otherwise the
// saved play durations decide.
bool PlanetSelectionPopupController::HasFinishedPlanet(int index) {
  const std::string current = CurrentPlanetId();
  if (index == 0) return true;
  if (index == 1 && current == "Planet_02") return true;
  if (index >= 1 && current == "Planet_03") return true;
  if (Savegame::Data.PlayDurations) {
    auto it = Savegame::Data.PlayDurations->find(index);
    // Only the first saved duration is tested: a missing planet, an empty list or a leading 0
    // counts as not played.
    if (it != Savegame::Data.PlayDurations->end() && !it->second.empty() && it->second.front() > 0) return true;
  }
  return false;
}

// Undoes everything a former choice hid or started, so the same popup can be shown again after a
// load.
void PlanetSelectionPopupController::OnShow() {
  ++shows;
  waitingForLoadingOP = false;
  barRunning_ = false;
  for (const auto& button : PlanetButtons) SetActive(button, true);
  ShowLoadingView(false);
  SetActive(ScrollView, true);
  SetActive(Congratulations, true);
  if (engine::Text* t = TotalTimeText.get()) t->gameObject()->SetActive(true);
  SetText(Headline, "Select Planet");
  const double spent = (NetworkManager::GetNow() - Savegame::Data.PlanetStarted).TotalSeconds();
  // A start time later than now would give a negative span, so it is held at 0.
  SetText(TotalTimeText,
          "Time spent on this planet: " + KorvelUtility::FormatSecondsToTimeString(std::max(0.0, spent), false, true));
  // One answer drives three things: the second button's style, whether the third button shows, and
  // whether the notice takes its place. On Planet_01 with nothing saved for index 1, the second
  // reads "Play!" and the third gives way to the notice.
  const bool second = HasFinishedPlanet(1);
  StyleButton(Planet02ButtonText, Planet02ButtonBackground, second);
  if (PlanetButtons.size() > 2) SetActive(PlanetButtons[2], second);
  SetActive(Planet3NotUnlocked, !second);
  StyleButton(Planet03ButtonText, Planet03ButtonBackground, HasFinishedPlanet(2));
}

// Walks only as far as the shorter list. Visibility is read through the whole hierarchy, so a
// hidden popup offers nothing even if its buttons are active themselves.
std::vector<std::string> PlanetSelectionPopupController::Choices() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < PlanetButtons.size() && i < kPlanets.size(); ++i) {
    const engine::GameObject* button = PlanetButtons[i].get();
    if (button != nullptr && button->activeInHierarchy()) out.emplace_back(kPlanets[i]);
  }
  return out;
}

void PlanetSelectionPopupController::OnPlayPlanetButton(const std::string& planetId, int planetIndex) {
  // One choice at a time: presses are ignored while a change is awaited or the bar runs.
  if (waitingForLoadingOP || barRunning_) return;
  KorvelSystem* system = KorvelSystem::Instance();
  // Left before the waiting flag is set, or the popup would wait for a load that never started.
  if (system == nullptr) return;
  // Waiting from here on, so the closing of the interface that the change brings leaves the popup.
  waitingForLoadingOP = true;
  // Name and index are kept because ShowLoading runs later, from Update.
  planetLoadingName = Loca::GetPlanetName(planetId);
  // The picture of the planet being loaded, whichever button was pressed.
  planetLoadingIndex = planetIndex;
  // The buttons are children of the popup's root, not of the list, so hiding ScrollView later
  // would not hide them.
  for (const auto& button : PlanetButtons) SetActive(button, false);
  SetActive(Planet3NotUnlocked, false);
  // The tutorial of the planet being left counts as finished.
  if (auto* tutorial = system->GetComponent<TutorialManager>()) tutorial->Skip();
  system->LoadFromPopup(planetId);
}

// The percentage text is a child of the bar and follows it without a line of its own.
void PlanetSelectionPopupController::ShowLoadingView(bool shown) {
  if (ProgressBarController* bar = LoadingProgressBar.get()) bar->gameObject()->SetActive(shown);
  if (engine::Image* picture = LoadingPlanet.get()) picture->gameObject()->SetActive(shown);
  if (engine::Text* name = LoadingPlanetText.get()) name->gameObject()->SetActive(shown);
}

void PlanetSelectionPopupController::ShowLoading(const std::string& planetName, int index) {
  engine::Log::Info("Show loading bar on planet selection");
  SetText(Headline, "Loading Planet...");
  SetActive(Congratulations, false);
  barRunning_ = true;
  ShowLoadingView(true);
  if (engine::Image* picture = LoadingPlanet.get()) {
    // An index outside the list keeps the picture as it was.
    if (index >= 0 && static_cast<size_t>(index) < PlanetImages.size()) picture->SetSprite(PlanetImages[index]);
  }
  SetText(LoadingPlanetText, planetName);
  SetActive(ScrollView, false);
  if (engine::Text* t = TotalTimeText.get()) t->gameObject()->SetActive(false);
  // Stepped at once, so the bar doesn't show an old value until the next frame.
  StepLoadingBar();
}

void PlanetSelectionPopupController::StepLoadingBar() {
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return;
  const engine::AsyncOperation& op = system->PlanetLoadingOperation();
  // Without a valid operation the progress counts as 0, and the bar waits.
  const float progress = op.valid() ? op.progress() : 0.0f;
  if (progress <= kBarEnd) {
    // Rounded to a tenth of a percent: 0.4567 becomes 457 tenths, so the text gets 45.7 and the
    // bar 0.457.
    const float percent = std::nearbyint(progress * 1000.0f) / 10.0f;
    if (ProgressBarController* bar = LoadingProgressBar.get()) bar->SetFillAmount(percent / 100.0f);
    SetText(LoadingProgressBarText, KorvelUtility::GeneralNumberText(percent) + " %");
    return;
  }
  // Cleared first, so Update doesn't repeat the closing on the next frame.
  barRunning_ = false;
  // With another kind of tutorial display the black plane is skipped, but the popups still close.
  // Where it exists, it goes up before they close, so the scene behind isn't seen as they vanish.
  if (auto* display = dynamic_cast<TutorialDisplayManager*>(system->TutorialDisplay.component())) {
    if (engine::Image* plane = display->FadeInPlane.get()) {
      plane->gameObject()->SetActive(true);
      plane->SetColor(engine::Color{0, 0, 0, 1});
    }
  }
  if (IPopupManager* popups = system->Popups.get()) popups->CloseAll(false);
}

void PlanetSelectionPopupController::Update() {
  if (barRunning_) {
    StepLoadingBar();
    return;
  }
  if (!waitingForLoadingOP) return;
  KorvelSystem* system = KorvelSystem::Instance();
  // A valid operation is the sign that the scene load has begun; until then the popup stays as the
  // choice left it, without buttons.
  if (system == nullptr || !system->PlanetLoadingOperation().valid()) return;
  // ShowLoading sets barRunning_ in its place, so the next frames go to the bar.
  waitingForLoadingOP = false;
  ShowLoading(planetLoadingName, planetLoadingIndex);
}

void PlanetSelectionPopupController::describe(engine::Fields& f) {
  f("AlphaCanvasGroup", AlphaCanvasGroup)("ScrollView", ScrollView)("PlanetButtons", PlanetButtons)(
      "Congratulations", Congratulations)("Headline", Headline)("TotalTimeText", TotalTimeText)(
      "Planet02ButtonText", Planet02ButtonText)("Planet02ButtonBackground", Planet02ButtonBackground)(
      "Planet03ButtonText", Planet03ButtonText)("Planet03ButtonBackground", Planet03ButtonBackground)(
      "Planet3NotUnlocked", Planet3NotUnlocked)("LoadingProgressBar", LoadingProgressBar)(
      "LoadingProgressBarText", LoadingProgressBarText)("LoadingPlanet", LoadingPlanet)(
      "LoadingPlanetText", LoadingPlanetText)("PlanetImages", PlanetImages);
}

void BuildPlanetSelectionPopup(PlanetSelectionPopupController& popup, PopupManager&) {
  using namespace screen;
  // The canvas group marks a popup that is already built; a second pass would add every button and
  // picture to the lists again.
  if (popup.AlphaCanvasGroup) return;
  engine::Transform* root = popup.transform();
  if (engine::RectTransform* rt = engine::GetRectTransform(popup.gameObject())) rt->SetSizeDelta(kPopupSize);
  popup.AlphaCanvasGroup = popup.gameObject()->AddComponent<engine::CanvasGroup>();
  popup.Headline = PopupTitle(root, "Select Planet");
  popup.Congratulations = TextAt("Congratulations", root, {0.5f, 1}, {0.5f, 1}, {0, -100}, {900, 60},
                                 "Congratulations! Your spacecraft has left the planet.", kSmallFont, Color::White(),
                                 engine::TextAnchor::MiddleCenter)
                              ->gameObject();
  popup.TotalTimeText = TextAt("TotalTimeText", root, {0.5f, 1}, {0.5f, 1}, {0, -160}, {900, 50}, "", kSmallFont, kDim,
                               engine::TextAnchor::MiddleCenter);
  // One row per planet: its picture and name; the buttons sit on the rows' right.
  GameObject* list = Node("ScrollView", root, {0.5f, 1}, {0.5f, 1}, {0, -210}, {940, 720});
  popup.ScrollView = list;
  // Matched to kPlanets by position, so a new planet needs an entry here as well. The handlers are
  // given by name and must match the methods.
  const struct {
    const char* button;
    const char* handler;
  } kButtons[] = {{"PlayPlanet_01", "OnPlayAgainButtonP1"},
                  {"PlayPlanet_02", "OnPlayAgainButtonP2"},
                  {"PlayPlanet_03", "OnPlayP3Button"}};
  for (size_t i = 0; i < PlanetSelectionPopupController::kPlanets.size(); ++i) {
    const std::string id = PlanetSelectionPopupController::kPlanets[i];
    const std::string picture = "MapBackgroundImages/" + id;
    popup.PlanetImages.push_back(picture);
    // The rows are 240 apart and 220 high: y is -40, -280 and -520, and each row's top lies 20
    // above it.
    const float y = -40.0f - 240.0f * static_cast<float>(i);
    GameObject* row = Node("Row_" + id, list->transform(), {0.5f, 1}, {0.5f, 1}, {0, y + 20}, {940, 220});
    AddImage(row, Color{1, 1, 1, 0.05f}, nullptr, false);
    IconAt("Picture", row->transform(), {0, 0.5f}, {0, 0.5f}, {16, 0}, 190, picture.c_str());
    TextAt("Name", row->transform(), {0, 0.5f}, {0, 0.5f}, {230, 0}, {360, 60}, Loca::GetPlanetName(id), kFont);
    // Placed from the root, so the list's own -210 is added; y - 90 is the middle of the row, 110
    // below its top at y + 20. The first button lands at -340.
    KorvelStandardButton* play = StandardButton(kButtons[i].button, root, {0.5f, 1}, {1, 0.5f}, {450, -210 + y - 90},
                                                {300, 110}, "Play Again", &popup, kButtons[i].handler);
    play->SetActive(true);
    popup.PlanetButtons.emplace_back(play->gameObject());
    // Only the second and third buttons are restyled by OnShow. The first keeps "Play Again",
    // since its planet always counts as finished.
    if (i == 1) {
      popup.Planet02ButtonText = play->Label;
      popup.Planet02ButtonBackground = play->BackgroundPanel;
    } else if (i == 2) {
      popup.Planet03ButtonText = play->Label;
      popup.Planet03ButtonBackground = play->BackgroundPanel;
      // Has the third button's exact place and size; OnShow shows one or the other.
      popup.Planet3NotUnlocked =
          TextAt("Planet3NotUnlocked", root, {0.5f, 1}, {1, 0.5f}, {450, -210 + y - 90}, {300, 110},
                 "Finish Cauthea Moon #3 first", kTinyFont, kDim, engine::TextAnchor::MiddleCenter)
              ->gameObject();
    }
  }
  // The loading view, shown once a planet is chosen.
  popup.LoadingPlanet = IconAt("LoadingPlanet", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, 420);
  popup.LoadingPlanetText = TextAt("LoadingPlanetText", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -140}, {900, 60}, "",
                                   kFont, kGold, engine::TextAnchor::MiddleCenter);
  popup.LoadingProgressBar = MenuBar("LoadingProgressBar", root, {0.5f, 0}, {0.5f, 0}, {0, 120}, {800, 50}, false);
  popup.LoadingProgressBarText = Label("Percent", popup.LoadingProgressBar->transform(), "", kSmallFont);
  popup.ShowLoadingView(false);
}

}  // namespace korvel

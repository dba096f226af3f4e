#include "ui/planet_selection_popup.h"

#include "core/korvel_system.h"
#include "engine/data/json.h"
#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void PlanetSelectionPopupController::OnPlayButton(std::string planetId) {
  if (KorvelSystem* system = KorvelSystem::Instance()) system->LoadFromPopup(planetId);
}

void PlanetSelectionPopupController::describe(engine::Fields& f) { f("AlphaCanvasGroup", AlphaCanvasGroup); }

void BuildPlanetSelectionPopup(PlanetSelectionPopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Choose a planet");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
  if (popup.AlphaCanvasGroup) return;
  popup.AlphaCanvasGroup = popup.gameObject()->AddComponent<engine::CanvasGroup>();
  // One play button per next planet; the change itself closes the popup.
  const struct {
    const char* name;
    const char* label;
    const char* planet;
    float x;
  } kPlanets[] = {{"PlayPlanet_02", "Cauthea Moon #3", "Planet_02", -230},
                  {"PlayPlanet_03", "Sadus 8", "Planet_03", 230}};
  for (const auto& entry : kPlanets) {
    KorvelStandardButton* play = screen::StandardButton(entry.name, popup.transform(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                                        {entry.x, 40}, {420, 120}, entry.label, nullptr, nullptr);
    play->button()->clickBindings().Add(&popup, "OnPlayButton", std::string(entry.planet));
    play->SetActive(true);
  }
}

}  // namespace korvel

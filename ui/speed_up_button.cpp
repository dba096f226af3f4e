/*
 * Keeps the speed button's look and sound in step with the bound building. Update polls that
 * building each frame for readiness and overcharge rate, while OnTap and OnStop react to events of
 * the menu controller. The two sides meet in BackgroundAlpha and TapSoundIndex: a tap raises or
 * advances them, and Update fades or resets them.
 */
#include "ui/speed_up_button.h"

#include <algorithm>

#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "content/content_manager.h"
#include "core/korvel_system.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "ui/menu_controller.h"
#include "ui/screen_parts.h"
#include "ui/ui_services.h"

namespace korvel {

void SpeedUpButtonController::Start() { FirstFrame(); }

// Called from both Start and Update, with started_ letting it through once. It must run before the
// glow is drawn, because it saves the icon's resting colour that the glow is measured from.
void SpeedUpButtonController::FirstFrame() {
  if (started_) return;
  started_ = true;
  if (ColorManager* colors = ui::FindColors()) {
    inactiveColor = colors->ActionInactive;
    activeColor = colors->Action;
  }
  if (engine::Image* icon = BackgroundIcon.get()) {
    BackgroundStandardColor = icon->color();
    BackgroundAlpha = BackgroundStandardColor.a;
  }
  button_ = GetComponent<engine::Button>();
  if (engine::Image* fill = ButtonFeedbackPanel.get()) fill->SetFillAmount(0.0f);
  KorvelSystem* system = KorvelSystem::Instance();
  // Subscribing is attempted this one time, so the system and its menu controller have to exist by
  // the first frame for taps to arrive.
  if (auto* menus = system != nullptr ? dynamic_cast<MenuController*>(system->Menus.get()) : nullptr) {
    subscriptions_ += menus->OnSpeedButtonStart.Subscribe([this] { OnTap(); });
    subscriptions_ += menus->OnMenuHide.Subscribe([this](MenuType) { OnStop(); });
  }
}

void SpeedUpButtonController::SetBuildingModel(BuildingModel* model) {
  building = model;
  // Binding can come before the first frame, when the button has not been fetched yet.
  if (!button_) button_ = GetComponent<engine::Button>();
  engine::Button* b = button_.get();
  if (model != nullptr) {
    // Binding takes the button back into use; the frame step decides whether presses count.
    if (b != nullptr) b->SetEnabled(true);
    return;
  }
  // Update returns early without a building, so the grey has to be applied here.
  if (engine::Image* panel = ButtonPanel.get()) panel->SetColor(inactiveColor);
  if (b != nullptr) b->SetEnabled(false);
}

// Anything but a tier-2 building is ready at once. For tier 2 a running cycle is enough; otherwise
// each input of the active recipe must cover one cycle. With 5 needed, 3 loaded is not ready, and
// an input missing from the loaded amounts counts as 0.
bool SpeedUpButtonController::Ready(BuildingModel& model) const {
  const BuildingDefinition* def = model.ContentDefinition();
  if (def == nullptr || def->Type != BuildingType::ProductionTier2) return true;
  BuildingModelData* record = model.Data();
  if (record == nullptr || !record->ProductionT2) return false;
  if (record->ProductionT2->ProductionStateTimer > 0) return true;  // a cycle runs
  KorvelSystem* system = KorvelSystem::Instance();
  ResearchEffectManager* research = system != nullptr ? system->research() : nullptr;
  if (research == nullptr) return false;
  const ResourceAmounts& loaded = record->ProductionT2->LoadedAmount;
  for (const auto& [type, perCycle] : research->GetConsumedAmount(model.ID, record->ActiveRecipe)) {
    auto it = loaded.find(type);
    if ((it == loaded.end() ? 0 : it->second) < perCycle) return false;
  }
  return true;
}

void SpeedUpButtonController::Update() {
  FirstFrame();
  BuildingModel* model = building.get();
  if (model == nullptr) return;
  IsActive = Ready(*model);
  if (engine::Image* panel = ButtonPanel.get()) panel->SetColor(IsActive ? activeColor : inactiveColor);
  if (engine::Button* b = button_.get()) b->SetInteractable(IsActive);

  engine::Image* fill = ButtonFeedbackPanel.get();
  // The fill image doubles as the memory of last frame's rate, so it must be read before it is
  // overwritten. The reset below then runs once, on the frame the rate drops to zero.
  const float previous = fill != nullptr ? fill->fillAmount() : 0.0f;
  const float rate = model->GetOverchargeRate();
  if (fill != nullptr) fill->SetFillAmount(rate);
  engine::Image* icon = BackgroundIcon.get();
  if (previous > 0.0f && rate <= 0.0f) {
    if (engine::AudioSource* hum = ButtonAudio.get()) hum->Stop();
    if (icon != nullptr) icon->SetColor(BackgroundStandardColor);
    TapSoundIndex = 0;
    BackgroundAlpha = BackgroundStandardColor.a;
  } else if (rate > 0.0f) {
    // A rate of 0.5 gives pitch 2; rates above 1 are held at 3.
    if (engine::AudioSource* hum = ButtonAudio.get()) hum->SetPitch(1.0f + 2.0f * std::min(rate, 1.0f));
    // With a resting alpha of 0.6 and a glow of 0.8, d is 0.2 and brightens each colour channel by
    // that much.
    const float d = BackgroundAlpha - BackgroundStandardColor.a;
    if (icon != nullptr) {
      const engine::Color& s = BackgroundStandardColor;
      icon->SetColor(engine::Color{s.r + d, s.g + d, s.b + d, BackgroundAlpha});
    }
    // Fading comes after drawing, so a press is seen at full strength for a frame. One press of
    // 0.2 fades in about 0.13 seconds.
    BackgroundAlpha =
        std::max(BackgroundStandardColor.a, BackgroundAlpha - kGlowFadePerSecond * engine::Time::deltaTime());
  }
}

void SpeedUpButtonController::OnTap() {
  if (!TapSounds.empty()) {
    // The remainder keeps the index valid even if the list has become shorter; three sounds play
    // as 0, 1, 2, 0.
    const size_t i = static_cast<size_t>(TapSoundIndex) % TapSounds.size();
    if (engine::AudioSource* hud = ui::FindHudAudio()) hud->PlayOneShot(TapSounds[i], kTapVolume);
    TapSoundIndex = static_cast<int>((i + 1) % TapSounds.size());
  }
  // Started only when silent, so quick taps do not restart the loop.
  if (engine::AudioSource* hum = ButtonAudio.get(); hum != nullptr && !hum->isPlaying()) hum->Play();
  BackgroundAlpha = std::min(1.0f, BackgroundAlpha + kGlowPerPress);
}

void SpeedUpButtonController::OnStop() {
  if (engine::AudioSource* hum = ButtonAudio.get()) hum->Stop();
  TapSoundIndex = 0;
}

void SpeedUpButtonController::describe(engine::Fields& f) {
  f("ButtonPanel", ButtonPanel)("ButtonFeedbackPanel", ButtonFeedbackPanel)("ButtonAudio", ButtonAudio)(
      "TapSounds", TapSounds)("BackgroundIcon", BackgroundIcon)("IsActive", IsActive);
}

// Fills in only the parts that are still empty, so it keeps what is already assigned and can be
// run again.
void BuildSpeedButtonParts(SpeedUpButtonController& button) {
  using namespace screen;
  GameObject* go = button.gameObject();
  if (!button.ButtonPanel) button.ButtonPanel = go->GetComponent<engine::Image>();
  if (!button.BackgroundIcon) {
    button.BackgroundIcon =
        IconAt("BackgroundIcon", go->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 6}, 80, "UI/SpeedUp");
    // FirstFrame takes this as the resting colour, so the parts have to be built before it runs.
    // From 0.6, two quick presses reach the limit of 1.
    button.BackgroundIcon->SetColor(Color{1, 1, 1, 0.6f});
  }
  if (!button.ButtonFeedbackPanel) {
    GameObject* feedback = Node("ButtonFeedbackPanel", go->transform(), {0.5f, 0}, {0.5f, 0}, {0, 8}, {100, 14});
    AddImage(feedback, kTrack, nullptr, false);
    GameObject* filler = Fill("Filler", feedback->transform());
    engine::Image* fill = AddImage(filler, Color{1.0f, 0.45f, 0.8f, 1.0f}, nullptr, false);
    fill->SetType(engine::ImageType::Filled);
    fill->SetFillMethod(engine::FillMethod::Horizontal);
    fill->SetFillAmount(0.0f);
    button.ButtonFeedbackPanel = fill;
  }
  if (button.TapSounds.empty()) button.TapSounds = {"SpeedTap1", "SpeedTap2", "SpeedTap3"};
}

}  // namespace korvel

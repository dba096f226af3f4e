/*
 * Turns plain numbers into what the bars show. ProgressBarController clamps a fill, hands it to
 * the image and derives a time text from it and the stored maximum, so SetMaxValue has to come
 * before SetFillAmount for the text to match. HealthBarController goes its own way: SetHealth
 * makes a ratio, and SetFillAmount keeps it raw while the image gets the clamped one. A missing
 * image or text is skipped.
 */
#include "ui/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "ui/billboards.h"

namespace korvel {

std::string ProgressBarController::TimeText(double seconds) {
  return KorvelUtility::FormatSecondsToTimeString(seconds, false, false);
}

void ProgressBarController::SetFillAmount(float value) {
  // NaN is tested first because std::clamp would hand it back unchanged.
  const float f = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  if (engine::Image* bar = FillerBar.get()) bar->SetFillAmount(f);
  engine::Text* text = RemainingDurationText.get();
  if (text == nullptr || !AutoUpdateText) return;
  // Rounded up, so a started second counts in full: with a maximum of 90 and a fill of 0.25,
  // counting backwards gives 0.75 * 90 = 67.5 and the text stands for 68 seconds.
  const float shown = (CountBackwards ? 1.0f - f : f) * static_cast<float>(_maxValue);
  text->SetText(TimeText(std::ceil(static_cast<double>(shown))));
}

float ProgressBarController::FillAmount() const {
  const engine::Image* bar = FillerBar.get();
  return bar != nullptr ? bar->fillAmount() : 0.0f;
}

void ProgressBarController::SetFillerColor(engine::Color color) {
  if (engine::Image* bar = FillerBar.get()) bar->SetColor(color);
}

void ProgressBarController::describe(engine::Fields& f) {
  f("FillerBar", FillerBar)("RemainingDurationText", RemainingDurationText)("CountBackwards", CountBackwards)(
      "AutoUpdateText", AutoUpdateText)("MaxValue", _maxValue);
}

void LoadBarSlotController::SetActiveStatus(bool active, bool isGem) {
  engine::Image* image = GetComponent<engine::Image>();
  if (image == nullptr) return;
  // Inactive wins over gem: an empty slot takes InactiveColor whatever isGem says.
  image->SetColor(!active ? InactiveColor : (isGem ? GemColor : ActiveColor));
}

void LoadBarSlotController::describe(engine::Fields& f) {
  f("ActiveColor", ActiveColor)("InactiveColor", InactiveColor)("GemColor", GemColor);
}

void HealthBarController::SetHealth(int health, int maxHealth) {
  Health = health;
  MaxHealth = maxHealth;
  if (engine::Text* text = HealthText.get()) text->SetText(std::to_string(health) + "/" + std::to_string(maxHealth));
  // A field without maximum health shows an empty bar rather than a division by zero.
  SetFillAmount(maxHealth != 0 ? static_cast<float>(health) / static_cast<float>(maxHealth) : 0.0f);
}

void HealthBarController::StandOver(engine::Transform* point) {
  Billboard* billboard = GetComponent<Billboard>();
  if (billboard == nullptr) billboard = gameObject()->AddComponent<Billboard>();
  KorvelSystem* system = KorvelSystem::Instance();
  // A camera already set on the billboard is kept; only an empty one is filled.
  if (system != nullptr && !billboard->camera) billboard->camera = system->SurfaceCamera.get();
  billboard->CanvasPosition = point;
}

void HealthBarController::SetFillAmount(float value) {
  // FillAmount can therefore lie outside 0..1: health 120 of 100 stores 1.2 while the image gets
  // 1.
  _fillAmount = value;
  if (engine::Image* bar = FillerBar.get())
    bar->SetFillAmount(std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f));
}

void HealthBarController::describe(engine::Fields& f) {
  f("FillerBar", FillerBar)("HealthText", HealthText)("Health", Health)("MaxHealth", MaxHealth);
}

}  // namespace korvel

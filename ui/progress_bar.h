// Bars of menus, popups and billboards.
//
// ProgressBarController: a filled image with an optional time text of the seconds the fill
// stands for (or the part not yet filled, when counting backwards). The text keeps the hours and,
// from one whole day on, the days: a 26-hour span reads "01d 02:00:00", never "02:00:00".
// LoadBarSlotController: one slot of a harvester's load bar. HealthBarController: a crystal
// field's health.
#pragma once

#include <string>

#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/world/color.h"

namespace korvel {

class ProgressBarController : public engine::Component, public IProgressBar {
 public:
  engine::Ref<engine::Image> FillerBar;
  engine::Ref<engine::Text> RemainingDurationText;  // may be absent
  bool CountBackwards = false;
  bool AutoUpdateText = true;

  // Clamped to 0..1; rewrites the time text when it updates automatically.
  void SetFillAmount(float value) override;
  float FillAmount() const override;
  // Stored only: the text follows at the next fill.
  void SetMaxValue(int value) override { _maxValue = value; }
  int MaxValue() const { return _maxValue; }
  void SetFillerColor(engine::Color color) override;

  // The time text of a span of whole seconds.
  static std::string TimeText(double seconds);

  void describe(engine::Fields& f) override;

 private:
  int _maxValue = 0;
};

class LoadBarSlotController : public engine::Component, public ILoadBarSlot {
 public:
  engine::Color ActiveColor = engine::Color::White();
  engine::Color InactiveColor = engine::Color::Gray();
  engine::Color GemColor = engine::Color::White();

  void SetActiveStatus(bool active, bool isGem) override;
  void describe(engine::Fields& f) override;
};

class HealthBarController : public engine::Component, public IHealthBar {
 public:
  engine::Ref<engine::Image> FillerBar;
  engine::Ref<engine::Text> HealthText;
  int Health = 0;
  int MaxHealth = 0;

  void SetHealth(int health, int maxHealth) override;
  // The bar's billboard (made when missing) keeps it over the point.
  void StandOver(engine::Transform* point) override;
  // Stored as given; the bar shows it clamped.
  void SetFillAmount(float value);
  float FillAmount() const { return _fillAmount; }

  void describe(engine::Fields& f) override;

 private:
  float _fillAmount = 0.0f;
};

}  // namespace korvel

// A runtime with the interface systems, one overlay canvas, a central object with distinct named
// colours and the HUD's shared audio source.
#pragma once

#include <string>
#include <vector>

#include "content/mappers.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "engine/world/audio.h"
#include "tests/engine/ui/ui_fixture.h"
#include "ui/ui_services.h"

namespace korvel::testing {

// Sets up what HUD widgets take from their surroundings before a test body runs: a ColorManager on
// the central object and an audio source marked as the HUD's. Tests build widgets with the
// inherited helpers and Label, then compare what a widget shows or plays with colors() and
// PlayedClips(). The two stored pointers are set in the constructor and stay the same for the
// whole test.
class UiTest : public engine::testing::UiFixture {
 public:
  UiTest() {
    engine::GameObject* central = engine::GameObject::Create("Central");
    colors_ = central->AddComponent<ColorManager>();
    int n = 0;
    // Every named colour differs, so a test can tell which one a widget took.
    for (engine::Color* c : {&colors_->Action,
                             &colors_->ActionInactive,
                             &colors_->KorvelBlueLight,
                             &colors_->KorvelBlueDark,
                             &colors_->KorvelBlueSuperDark,
                             &colors_->KorvelBackground,
                             &colors_->OverchargeFuelBar,
                             &colors_->NormalText,
                             &colors_->DisabledButton,
                             &colors_->DisabledButtonLabel,
                             &colors_->WarningRed,
                             &colors_->SemiWarningOrange,
                             &colors_->OkayishYellow,
                             &colors_->GoodGreen,
                             &colors_->UIGold,
                             &colors_->UIToggleSwitchGreen,
                             &colors_->UIToggleSwitchWhite,
                             &colors_->OutlineNormal,
                             &colors_->OutlineOvercharging,
                             &colors_->GemPink}) {
      // Counting starts at 1, so the first colour is (0.03125, 0.96875, 0.5) and the twentieth
      // (0.625, 0.375, 0.5). Dividing by 32 is exact in binary, which keeps equality checks
      // reliable, and leaves room for 32 colours before red passes 1.
      ++n;
      *c = engine::Color{n / 32.0f, 1.0f - n / 32.0f, 0.5f, 1.0f};
    }
    engine::GameObject* audio = engine::GameObject::Create("HudAudio");
    audio->AddComponent<HUDAudioSource>();
    hudAudio_ = audio->AddComponent<engine::AudioSource>();
  }

  ColorManager& colors() { return *colors_; }
  engine::AudioSource& hudAudio() { return *hudAudio_; }
  // Gives the clip names in the order of the one-shot history, as copies, so a result taken
  // earlier does not change when more sounds play.
  std::vector<std::string> PlayedClips() const {
    std::vector<std::string> out;
    for (const auto& s : hudAudio_->oneShotHistory()) out.push_back(s.clip);
    return out;
  }
  // The parent goes to Box unchanged, null included; the text component then sits on the box's own
  // object.
  engine::Text* Label(const std::string& name, engine::Transform* parent = nullptr) {
    return Box(name, {100, 20}, parent)->gameObject()->AddComponent<engine::Text>();
  }

 private:
  ColorManager* colors_ = nullptr;
  engine::AudioSource* hudAudio_ = nullptr;
};

}  // namespace korvel::testing

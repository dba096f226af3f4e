// The central fixture with the real interface in place of the recording seams: an overlay canvas
// with the HUD, the menu layer and the popup layer as their screen builders make them, distinct
// named colours and the sound table on the central object.
#pragma once

#include <string>
#include <vector>

#include "core/testing/central_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "tests/engine/ui/press_widget.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprites.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"
#include "engine/world/screen.h"
#include "engine/world/world_systems.h"
#include "ui/camera_link.h"
#include "ui/click_closers.h"
#include "ui/clickable_building.h"
#include "ui/hud_controller.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/sound_fx.h"
#include "ui/speed_up_button.h"

namespace korvel::testing {

class InterfaceFixture : public CentralFixture {
 protected:
  InterfaceFixture() {
    engine::Screen::SetSize(1280, 720);
    // Runtime-owned, so tweens and the event system are found the way the game finds them.
    engine::WorldSystems::Install(runtime());
    engine::UiSystems::Install(runtime());
  }

  void SetUp() override {
    CentralFixture::SetUp();
    ui::CameraLink() = {};
    colors = central_->AddComponent<ColorManager>();
    int n = 0;
    for (engine::Color* c : {&colors->Action,
                             &colors->ActionInactive,
                             &colors->KorvelBlueLight,
                             &colors->KorvelBlueDark,
                             &colors->KorvelBlueSuperDark,
                             &colors->KorvelBackground,
                             &colors->OverchargeFuelBar,
                             &colors->NormalText,
                             &colors->DisabledButton,
                             &colors->DisabledButtonLabel,
                             &colors->WarningRed,
                             &colors->SemiWarningOrange,
                             &colors->OkayishYellow,
                             &colors->GoodGreen,
                             &colors->UIGold,
                             &colors->UIToggleSwitchGreen,
                             &colors->UIToggleSwitchWhite,
                             &colors->OutlineNormal,
                             &colors->OutlineOvercharging,
                             &colors->GemPink}) {
      ++n;
      *c = engine::Color{n / 32.0f, 1.0f - n / 32.0f, 0.25f, 1.0f};
    }
    sounds = central_->AddComponent<SoundFX>();
    interface_ = engine::CreateUiObject("Interface");
    auto* canvas = interface_->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1080, 1920}, 0.5f);
    interface_->GetComponent<engine::RectTransform>()->StretchToParent();
    realHud = Layer("HUD")->AddComponent<HUDController>();
    realMenus = Layer("Menus")->AddComponent<MenuController>();
    realPopups = Layer("Popups")->AddComponent<PopupManager>();
    system->HUD = realHud;
    system->Menus = realMenus;
    system->Popups = realPopups;
    Step();
  }

  engine::GameObject* Layer(const std::string& name) {
    engine::GameObject* go = engine::CreateUiObject(name, interface_->transform());
    go->GetComponent<engine::RectTransform>()->StretchToParent();
    return go;
  }

  // A one-base Planet_01 bound and loaded.
  void LoadPlanet01(std::vector<std::pair<BuildingId, int>> lists = {{BuildingId::IronDriller, 2}}) {
    BuildPlanet("Planet_01",
                {{"FIRST_BASE", 0, lists, {20, 60}, {285, 345}}, {"BASE_01_03", 4, {}, {520, 60}, {700, 345}}});
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
  }

  // A building object that taps like one in a planet scene.
  ClickableBuilding* Building(BuildingId id, const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition({10, 0, 20});
    auto* model = go->AddComponent<BuildingModel>();
    model->ID = id;
    auto* clickable = go->AddComponent<ClickableBuilding>();
    clickable->buildingModel = model;
    return clickable;
  }

  // A finger's press and release on a world object where it shows, as a player taps it: the
  // surface camera looks down at it and the tap goes through the event system's ray, which must
  // reach the object (a collider is added when it has none to hit).
  void TapWorldObject(engine::GameObject* target) {
    ASSERT_NE(target, nullptr);
    if (target->GetComponent<engine::Collider>() == nullptr) {
      target->AddComponent<engine::BoxCollider>()->SetSize({6, 6, 6});
    }
    engine::Camera* cam = system->SurfaceCamera.get();
    ASSERT_NE(cam, nullptr);
    const bool panZoom = touchCam->enabled();
    touchCam->SetEnabled(false);  // the view stays where the finger lands
    const glm::vec3 at = target->transform()->position();
    cam->transform()->SetPosition(at + glm::vec3(0, 60, -40));
    cam->transform()->SetRotation(engine::LookRotation(glm::normalize(glm::vec3(0, -60, 40)), {0, 1, 0}));
    engine::testing::TapWorldObject(runtime(), *cam, target);
    Step();
    touchCam->SetEnabled(panZoom);
  }

  std::vector<std::string> PlayedClips() const {
    std::vector<std::string> out;
    if (engine::AudioSource* a = realHud->HudAudioSource()) {
      for (const auto& s : a->oneShotHistory()) out.push_back(s.clip);
    }
    return out;
  }

  ColorManager* colors = nullptr;
  SoundFX* sounds = nullptr;
  HUDController* realHud = nullptr;
  MenuController* realMenus = nullptr;
  PopupManager* realPopups = nullptr;
  engine::GameObject* interface_ = nullptr;
};

}  // namespace korvel::testing

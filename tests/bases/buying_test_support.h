// A central fixture with helpers for purchases: wallet top-ups, content prices and slot displays
// on the plots the fixture builds.
#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <string>

#include "bases/building_slot.h"
#include "bases/premium_spent.h"
#include "content/mappers.h"
#include "core/testing/central_fixture.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/world_systems.h"

namespace korvel::testing {

class BuyingFixture : public CentralFixture {
 protected:
  void SetUp() override {
    // Renderer visibility (plots on screen) and tweens, as in the game's frame.
    if (runtime().Get<engine::WorldSystems>() == nullptr) engine::WorldSystems::Install(runtime());
    CentralFixture::SetUp();
    colors = central_->AddComponent<ColorManager>();
    colors->NormalText = engine::Color{1, 1, 1, 1};
    colors->WarningRed = engine::Color{1, 0, 0, 1};
    colors->OverchargeFuelBar = engine::Color{0, 1, 0, 1};
    sounds = central_->AddComponent<RecordingSoundFX>();
  }

  void Give(ResourceType r, int64_t amount) { wallet->ChangeResources(r, amount); }
  int64_t Held(ResourceType r) const { return wallet->GetResource(r); }
  // The content's price of a kind's cost resource at a level, truncated.
  int64_t Price(BuildingId id, ResourceType r, int level) const {
    return static_cast<int64_t>(content->GetBuilding(id)->Costs->at(r).Calc(level));
  }
  int64_t UpgradePrice(BuildingId id, ResourceType r, int level) const {
    return static_cast<int64_t>(content->GetUpgrade(id)->Costs->at(r).Calc(level));
  }
  void GiveCosts(BaseController* base, BuildingId id) {
    const std::optional<ResourceAmounts> costs = base->GetBuildingCosts(id);
    ASSERT_TRUE(costs.has_value());
    for (const auto& [r, amount] : *costs) Give(r, amount);
  }
  std::shared_ptr<BuildingModelData> Record(BuildingId id, int index) {
    return BaseController::CreateBuildingModelData(*content->GetBuilding(id), index);
  }

  struct SlotView {
    BuildingSlotController* slot = nullptr;
    engine::Text* price1 = nullptr;
    engine::Text* price2 = nullptr;
    engine::GameObject* display2 = nullptr;
    engine::GameObject* panel = nullptr;
    engine::GameObject* locked = nullptr;
    engine::Renderer* plane = nullptr;
  };

  // Puts a slot display on a plot's slot object: panel > display > holder > icon, as the scenes
  // nest them (the second display is two levels above its icon).
  SlotView AddSlotDisplay(BuildingModel* model) {
    SlotView v;
    engine::GameObject* go = model->BuildingSlot.get();
    go->SetActive(false);
    v.plane = go->AddComponent<engine::Renderer>();
    engine::GameObject* canvasObject = engine::CreateUiObject("Canvas", go->transform());
    canvasObject->AddComponent<engine::Canvas>();
    v.panel = engine::CreateUiObject("PricePanel", canvasObject->transform());
    v.price1 = engine::CreateUiObject("PriceText1", v.panel->transform())->AddComponent<engine::Text>();
    auto* icon1 = engine::CreateUiObject("ResourceIcon1", v.panel->transform())->AddComponent<engine::Image>();
    v.display2 = engine::CreateUiObject("ResourceDisplay2", v.panel->transform());
    engine::GameObject* holder = engine::CreateUiObject("Holder", v.display2->transform());
    auto* icon2 = engine::CreateUiObject("ResourceIcon2", holder->transform())->AddComponent<engine::Image>();
    v.price2 = engine::CreateUiObject("PriceText2", v.display2->transform())->AddComponent<engine::Text>();
    auto* locked = engine::CreateUiObject("Locked", canvasObject->transform())->AddComponent<engine::Image>();
    v.locked = locked->gameObject();
    v.slot = go->AddComponent<BuildingSlotController>();
    v.slot->PriceText1 = v.price1;
    v.slot->PriceText2 = v.price2;
    v.slot->ResourceIcon1 = icon1;
    v.slot->ResourceIcon2 = icon2;
    v.slot->Locked = locked;
    v.slot->PricePanel = v.panel;
    v.slot->Plane = v.plane;
    go->SetActive(true);
    return v;
  }

  ColorManager* colors = nullptr;
  RecordingSoundFX* sounds = nullptr;

  // Moves a plot in front of the surface camera; it counts as on screen from the next frame.
  void PutOnScreen(const SlotView& v) {
    engine::Transform* cam = camera_->transform();
    v.slot->transform()->SetPosition(cam->position() + cam->forward() * 30.0f);
  }
};

}  // namespace korvel::testing

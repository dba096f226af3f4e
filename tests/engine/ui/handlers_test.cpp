// Binding widgets and messages to controller operations by name, in code and in scene data.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/ui/handlers.h"
#include "engine/ui/selectable.h"
#include "engine/world/messages.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_handlers_test {

// Each operation leaves a trace in a public field, and together they cover handlers without an
// argument and with a float, a bool and a string. The volume starts at -1 so that a value passed
// in by a test shows.
class ShopController : public engine::Component {
 public:
  void OnShopButton() { ++opened; }
  void OnVolume(float v) { volume = v; }
  void OnNotifications(bool on) { notifications = on; }
  void OnRevealFinished() { ++revealed; }
  void ShowTab(const std::string& tab) { lastTab = tab; }
  int opened = 0, revealed = 0;
  float volume = -1;
  bool notifications = false;
  std::string lastTab;
};

// A component that answers messages itself.
class RevealSound final : public engine::Component, public engine::IMessageReceiver {
 public:
  // The counter goes up only when the name matches, because && stops at the first false operand.
  // After the increment it is above 0, so a match returns true, which is what counts the receiver
  // as having answered.
  bool OnMessage(std::string_view name) override { return name == "OnRevealFinished" && ++played > 0; }
  int played = 0;
};

// A derived controller still offers its base's handlers.
class PlanetShopController final : public ShopController {};

}  // namespace ui_handlers_test

// Lies outside the unnamed namespace and so has external linkage: another source file can declare
// and call it. Handlers are looked up by the method name given here, so a renamed method also
// needs the strings in bindings and scene data changed.
void RegisterTestTypes(engine::ComponentRegistry& r) {
  using ui_handlers_test::ShopController;
  ENGINE_REGISTER_COMPONENT(r, ui_handlers_test::ShopController);
  ENGINE_REGISTER_HANDLER(r, ShopController, OnShopButton);
  ENGINE_REGISTER_HANDLER(r, ShopController, OnVolume);
  ENGINE_REGISTER_HANDLER(r, ShopController, OnNotifications);
  ENGINE_REGISTER_HANDLER(r, ShopController, OnRevealFinished);
  ENGINE_REGISTER_HANDLER(r, ShopController, ShowTab);
}

namespace {

using engine::HandlerArg;
using engine::HandlerRegistry;
using ui_handlers_test::PlanetShopController;
using ui_handlers_test::ShopController;

class HandlersTest : public engine::testing::UiFixture {};

TEST_F(HandlersTest, WidgetsCallControllerOperationsByName) {
  // The derived class has no handler registrations of its own, so the bindings below work only if
  // the lookup goes on to its base class.
  auto* shop = engine::GameObject::Create("HUD")->AddComponent<PlanetShopController>();
  engine::Button* button = Panel("ShopButton", {80, 40})->gameObject()->AddComponent<engine::Button>();
  engine::BindClick(button, shop, "OnShopButton");
  events().Tap({400, 300});
  EXPECT_EQ(shop->opened, 1);

  engine::Slider* volume = Panel("Volume", {100, 10})->gameObject()->AddComponent<engine::Slider>();
  volume->valueBindings().Add(shop, "OnVolume");
  // Setting the value from code fires the bindings just as a press fires the click.
  volume->SetValue(0.3f);
  EXPECT_FLOAT_EQ(shop->volume, 0.3f) << "the slider passes its value";

  engine::Toggle* toggle = Panel("Notify", {20, 20})->gameObject()->AddComponent<engine::Toggle>();
  toggle->valueBindings().Add(shop, "OnNotifications");
  toggle->valueBindings().Add(shop, "ShowTab", HandlerArg(std::string("Settings")));
  // One change runs both bindings: OnNotifications gets the event's bool, while ShowTab, which
  // takes a string, gets its fixed argument.
  toggle->SetIsOn(true);
  EXPECT_TRUE(shop->notifications);
  EXPECT_EQ(shop->lastTab, "Settings") << "a fixed argument replaces the event's value";
}

TEST_F(HandlersTest, MessagesAndArgumentsAreChecked) {
  engine::GameObject* popup = engine::GameObject::Create("ArtifactBoughtPopup");
  auto* shop = popup->AddComponent<ShopController>();
  auto* sound = popup->AddComponent<ui_handlers_test::RevealSound>();
  // The result counts the components that answered: the controller through its registered handler
  // and the sound through OnMessage. A name that nobody knows gives 0.
  EXPECT_EQ(engine::InvokeHandlers(popup, "OnRevealFinished"), 2);
  EXPECT_EQ(shop->revealed, 1);
  EXPECT_EQ(sound->played, 1) << "message receivers hear the name too";
  EXPECT_EQ(engine::InvokeHandlers(popup, "NoSuchHandler"), 0);
  shop->SetEnabled(false);
  EXPECT_EQ(engine::InvokeHandlers(popup, "OnRevealFinished"), 1) << "messages go to enabled components only";
  EXPECT_EQ(shop->revealed, 1);

  // The controller is still disabled here. Unlike a message to the object, a direct Invoke on a
  // component doesn't look at whether it is enabled.
  EXPECT_TRUE(HandlerRegistry::Invoke(shop, "OnVolume", HandlerArg(2)));
  EXPECT_FLOAT_EQ(shop->volume, 2.0f) << "whole numbers pass as floats";
  // Text doesn't convert to a float, so the call is refused before the method runs and the volume
  // keeps its 2.
  EXPECT_FALSE(HandlerRegistry::Invoke(shop, "OnVolume", HandlerArg(std::string("loud"))));
  EXPECT_FLOAT_EQ(shop->volume, 2.0f);
  EXPECT_TRUE(HandlerRegistry::Has(shop, "ShowTab"));
  // Handlers belong to a component's type, so the transform of the same object has none of the
  // controller's.
  EXPECT_FALSE(HandlerRegistry::Has(popup->transform(), "ShowTab"));
}

TEST_F(HandlersTest, ABindingToADestroyedTargetDoesNothing) {
  auto* shop = engine::GameObject::Create("HUD")->AddComponent<ShopController>();
  engine::Button* button = Panel("ShopButton", {80, 40})->gameObject()->AddComponent<engine::Button>();
  engine::BindClick(button, shop, "OnShopButton");
  engine::Destroy(shop->gameObject());
  // Lets a frame pass, so that the destruction is complete before the button is pressed.
  Step();
  // The press itself succeeds, since the button is alive. The binding stays in the list, but finds
  // its target gone and reports false.
  EXPECT_TRUE(button->Press());
  EXPECT_FALSE(button->clickBindings().bindings()[0].Invoke());
}

TEST_F(HandlersTest, SceneDataBindsAButtonToItsController) {
  // The controller sits on the root and the button on a child, so this also covers a binding whose
  // component is on another object than the widget.
  const engine::Template screen = engine::Template::FromJson(engine::Json::parse(R"({
    "name": "HUD",
    "components": [{"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": 5}},
                   {"type": "ShopController"}],
    "children": [{
      "name": "ShopButton",
      "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [120, 60], "anchoredPosition": [100, 0]}},
        {"type": "Image", "fields": {"color": "#FF0000", "sprite": "ResIcons/IronOre"}},
        {"type": "Button", "fields": {"onClick": [{"target": ".", "component": "ShopController",
                                                   "method": "OnShopButton"}]}}
      ]
    }]
  })"),
                                                             "HUD");
  // Has to exist before Instantiate, so that a complaint about an unknown type, field or handler
  // is caught. The message after the check below reads front() only on failure, when there is at
  // least one line.
  engine::LogCapture log;
  engine::GameObject* hud = engine::Instantiate(screen);
  ASSERT_NE(hud, nullptr);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front().second;
  auto* shop = hud->GetComponent<ShopController>();
  auto* image = hud->transform()->Find("ShopButton")->gameObject()->GetComponent<engine::Image>();
  ASSERT_NE(image, nullptr);
  // A colour written with six digits is opaque: alpha comes out as 1.
  EXPECT_EQ(image->color(), engine::Color(1, 0, 0, 1));
  EXPECT_NE(image->sprite(), nullptr);

  // The button is anchored 100 to the right of the screen centre, so its middle is at (500, 300).
  events().Tap({500, 300});
  EXPECT_EQ(shop->opened, 1);
}

}  // namespace

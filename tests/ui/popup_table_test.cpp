// The popup table: every row is built under the popup manager, named after its row and listed as
// its scene field; a row opens by its request, is the current popup, and closes through its close
// button pressed at its screen point, raising OnPopupHide once.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/ui/interface_fixture.h"
#include "ui/popup_table.h"

namespace korvel {
namespace {

class PopupTableTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01();
    hides_ = realPopups->OnPopupHide.Subscribe([this](PopupType t) { hidden.push_back(t); });
  }

  static const PopupRow* RowOf(PopupType type) {
    for (const PopupRow& row : PopupTable()) {
      if (row.type == type) return &row;
    }
    return nullptr;
  }

  // A finger's press and release at the widget's screen point (it must be on top there).
  void PressAt(engine::GameObject* widget) {
    engine::testing::PressWidget(runtime(), widget);
    Step();
  }

  std::vector<PopupType> hidden;
  engine::Subscription hides_;
};

TEST_F(PopupTableTest, EveryRowIsBuiltUnderItsNameAndListedAsItsSceneField) {
  std::vector<std::string> names;
  for (const PopupRow& row : PopupTable()) {
    SCOPED_TRACE(row.name);
    PopupController* popup = row.popup(*realPopups);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->gameObject()->name(), row.name);
    EXPECT_EQ(popup->transform()->parent(), realPopups->transform());
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    EXPECT_EQ(RowOf(row.type), &row) << "one row per popup type";
    names.push_back(row.name);
  }
  std::vector<engine::FieldInfo> fields;
  engine::Fields list = engine::Fields::ForList(fields);
  realPopups->describe(list);
  ASSERT_EQ(fields.size(), names.size() + 3);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(fields[i + 3].name, names[i]);
}

TEST_F(PopupTableTest, ARowOpensByItsRequestAndClosesByItsButton) {
  ResourceAmounts gains;
  gains.insert_or_assign(ResourceType::IronOre, 40);
  Savegame::DroneReward reward;
  reward.res = gains;
  const ServerMessage message{"m-1", "Welcome back", std::nullopt};
  struct Case {
    PopupType type;
    std::function<PopupRequest()> request;
    int64_t credited;     // iron ore the close button adds to the wallet
    int replyFrames = 0;  // frames until the backend's answer closes it (a message's claim)
  };
  // The backend answers every request at once.
  platform_.http.SetResponder([](const engine::HttpRequest&) -> std::optional<engine::HttpResult> {
    return engine::FakeHttpClient::Finished(200, "{}");
  });
  const std::vector<Case> cases = {
      {PopupType::Cheat, [] { return CheatRequest{}; }, 0},
      {PopupType::Settings, [] { return SettingsRequest{}; }, 0},
      {PopupType::OfflineProduction,
       [&] {
         return OfflineProductionRequest{gains, engine::TimeSpan::FromSeconds(3600)};
       },
       40},
      {PopupType::DroneRewards,
       [&] {
         return DroneRewardsRequest{reward, nullptr};
       },
       40},
      {PopupType::Anomaly, [] { return AnomalyRequest{1}; }, 0},
      {PopupType::Artifact, [] { return ArtifactRequest{}; }, 0},
      {PopupType::Shop, [] { return ShopRequest{}; }, 0},
      {PopupType::ArtifactBought, [] { return ArtifactBoughtRequest{}; }, 0},
      {PopupType::FastForward, [&] { return FastForwardRequest{gains}; }, 40},
      {PopupType::Dome, [] { return DomeRequest{}; }, 0},
      {PopupType::ServerMessage, [&] { return ServerMessageRequest{&message}; }, 0, 2},
      {PopupType::Planet3, [] { return Planet3Request{}; }, 0},
  };
  // The debug popup opens for debug users only (refused otherwise, see the settings and debug tests).
  ASSERT_NE(NetworkManager::Instance(), nullptr);
  ASSERT_NE(NetworkManager::Instance()->GetLoginResponse(), nullptr);
  NetworkManager::Instance()->GetLoginResponse()->user->debugMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::EnumName(c.type)));
    const PopupRow* row = RowOf(c.type);
    ASSERT_NE(row, nullptr);
    PopupController* popup = row->popup(*realPopups);
    const int64_t before = wallet->GetResource(ResourceType::IronOre);
    hidden.clear();
    realPopups->Request(c.request());
    ASSERT_EQ(realPopups->GetCurrentPopup(), c.type);
    EXPECT_TRUE(popup->gameObject()->activeSelf());
    EXPECT_TRUE(realPopups->DarkPlane->activeSelf());
    engine::Transform* close = popup->transform()->Find("CloseButton");
    ASSERT_NE(close, nullptr);
    PressAt(close->gameObject());
    for (int i = 0; i < c.replyFrames; ++i) Step();
    EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
    EXPECT_FALSE(realPopups->IsPopupShowing());
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    EXPECT_FALSE(realPopups->DarkPlane->activeSelf());
    EXPECT_EQ(hidden, std::vector<PopupType>{c.type});
    EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), before + c.credited);
  }
}

}  // namespace
}  // namespace korvel

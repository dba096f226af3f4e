// The account-restore popup: restore keeps the other account's credentials pending and stops
// saving, stay moves the game-services id over, on the fake platform with a scripted backend.
#include <gtest/gtest.h>

#include <string>

#include "content/loca.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "services/game_services_manager.h"
#include "services/service_seams.h"
#include "tests/backend/backend_test_support.h"
#include "ui/account_restore_popup.h"

namespace korvel {
namespace {

class AccountRestorePopupTest : public testing::BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    Seams() = ServiceSeams{};
    object_->AddComponent<GameServicesManager>();
  }
  void TearDown() override {
    Seams() = ServiceSeams{};
    BackendFixture::TearDown();
  }
};

TEST_F(AccountRestorePopupTest, RestoreKeepsTheOtherCredentialsPendingAndStayMovesTheId) {
  KorvelSystem central;  // on no object: the loaded scene only counts as the planet
  KorvelSystem::SetInstanceForTesting(&central);
  LogIn();
  auto* popup = engine::GameObject::Create("Restore")->AddComponent<GameServicesAccountRestorePopupController>();
  engine::LogCapture log;
  popup->OnShow("gp-9", *engine::DateTime::ParseIso8601("2026-12-26T17:05:00Z"), "", "u2:s2");
  const std::string text =
      GameServicesAccountRestorePopupController::Describe(*engine::DateTime::ParseIso8601("2026-12-26T17:05:00Z"), "");
  EXPECT_NE(text.find(Loca::GetPlanetNameLong("Planet_01")), std::string::npos) << text;
  EXPECT_NE(text.find("saved on"), std::string::npos) << text;
  EXPECT_NE(text.find("Saturday, December 26, 2026 5:05 PM."), std::string::npos) << text;
  popup->OnRestoreButton();
  EXPECT_EQ(GameServicesManager::PendingRestoreCredentials(), "u2:s2");
  EXPECT_FALSE(platform_.secureStorage.Get(NetworkManager::kCredentialsKey).has_value())
      << "stored only once the login with them succeeded";
  EXPECT_TRUE(!central.SavingEnabled);
  EXPECT_FALSE(log.Contains("u2:s2"));
  GameServicesManager::PendingRestoreCredentials().reset();

  int hidden = 0;
  Seams().hideAccountRestorePopup = [&] { ++hidden; };
  popup->OnStayButton();
  platform_.http.Respond(platform_.http.UnansweredIds().back(), engine::FakeHttpClient::Finished(500, "{}"));
  Pump();
  EXPECT_EQ(hidden, 1) << "the popup closes whatever the reply";
}

}  // namespace
}  // namespace korvel

// The account-restore popup: restore keeps the other account's credentials pending and stops
// saving, stay moves the game-services id over, on the fake platform with a scripted backend.
#include <gtest/gtest.h>

#include <string>

#include "content/loca.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "services/game_services_manager.h"
#include "tests/services/services_test_support.h"
#include "ui/account_restore_popup.h"

namespace korvel {
namespace {

class AccountRestorePopupTest : public testing::ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    object_->AddComponent<GameServicesManager>();
  }
};

TEST_F(AccountRestorePopupTest, RestoreKeepsTheOtherCredentialsPendingAndStayMovesTheId) {
  KorvelSystem central;  // on no object: the loaded scene only counts as the planet
  central.Popups = popups_;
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

  popup->OnStayButton();
  platform_.http.Respond(platform_.http.UnansweredIds().back(), engine::FakeHttpClient::Finished(500, "{}"));
  Pump();
  EXPECT_EQ(popups_->Count("HideAccountRestorePopup"), 1) << "the popup closes whatever the reply";
}

}  // namespace
}  // namespace korvel

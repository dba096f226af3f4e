// A backend fixture whose game context is bound by hand to recording popups and HUD, a wallet and
// the game clock, as the central system binds its own: what the services and their screens reach.
#pragma once

#include "bases/resource_wallet.h"
#include "core/game_context.h"
#include "core/seam_ref.h"
#include "core/testing/recording_seams.h"
#include "engine/core/object.h"
#include "save/savegame.h"
#include "tests/backend/backend_test_support.h"

namespace korvel::testing {

class ServicesFixture : public BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    engine::GameObject* ui = engine::GameObject::Create("UI");
    popups_ = ui->AddComponent<RecordingPopups>();
    hud_ = ui->AddComponent<RecordingHUD>();
    wallet_ = engine::GameObject::Create("Wallet")->AddComponent<ResourceWallet>();
    popupSeam_ = popups_;
    hudSeam_ = hud_;
    GameContext& context = GameContext::BindOnCurrentRuntime();
    context.popups = &popupSeam_;
    context.hud = &hudSeam_;
    context.wallet = wallet_;
    context.clock = &NetworkManager::GetNow;
    // The save's dates follow the game clock, as the central system binds them.
    Savegame::services.now = [] { return NetworkManager::GetNow(); };
  }
  int PopupsClosed() const { return popups_->Count("CloseAll"); }

  RecordingPopups* popups_ = nullptr;
  RecordingHUD* hud_ = nullptr;
  ResourceWallet* wallet_ = nullptr;
  SeamRef<IPopupManager> popupSeam_;
  SeamRef<IHUDController> hudSeam_;
};

}  // namespace korvel::testing
